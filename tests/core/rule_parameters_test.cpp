// Rule parameters: name(parameters) -> ..., made as { name(arguments) }.
#include "engine/derivation.h"
#include "engine_fixtures.h"

#include <string>
#include <vector>

using RuleParameters = EngineTest;

namespace {

std::vector<BuildingComponent> grow(const std::string& text)
{
    Parsed p(text);
    EXPECT_EQ(p.status, PARSE_OK) << text << "\n" << p.output;
    return p.status == PARSE_OK ? derive(p.grammar, makeLot(0, 0, 0)) : std::vector<BuildingComponent>();
}

std::vector<std::vector<float>> sizes(const std::vector<BuildingComponent>& made)
{
    std::vector<std::vector<float>> all;
    for (const BuildingComponent& c : made)
        all.push_back({c.size[0], c.size[1], c.size[2]});
    return all;
}

}  // namespace

// Each shape reads the values its own call gave, in its rule's actions and
// requirement; a sibling's call, or a grammar variable of the same name,
// changes nothing. The arguments are read in the scope of the shape whose
// rule makes the call, once, before the operation runs.
TEST_F(RuleParameters, EachShapeReadsTheValuesOfItsOwnCall)
{
    const std::vector<BuildingComponent> made = grow(
        "1: lot -> Assign(w, 99) Subdiv(X, 1^, 1^) { window(1.2, 1.5) | window(Scope.sx / 10, 0.5) }\n"
        "2: window(w, h) : w > 1.5 -> Size(w, h, 0.1) Replace(wide)\n"
        "3: window(w, h) : w < 1.5 -> Size(w, h, 0.1) { pane(w / 2) }\n"
        "4: pane(w) -> Size(w, w + 1, 1^) Texture(glass.bmp)\n"
        "5: wide -> Size(w, 1^, 1^) Texture(wall.bmp)\n"
        "end\n");
    // The last made is derived first: window(2, 0.5) before window(1.2, 1.5).
    EXPECT_EQ(sizes(made), (std::vector<std::vector<float>>{{99, 0.5f, 0.1f}, {0.6f, 1.6f, 0.1f}}));
}

// A call evaluates its arguments once per action: the tiles of a Repeat
// share one draw, and every kind of operation that names shapes passes them.
TEST_F(RuleParameters, EveryOperationThatNamesShapesPassesTheValues)
{
    const std::vector<BuildingComponent> made = grow(
        "1: lot -> Size(10, 4, 10) [ Repeat(X, 5) { tile(rand(1, 2)) } ] [ RepeatFit(Z, 5) { tile(3) } ]\n"
        "          [ Size(1^, 1^, 1^) { tile(4) } ] Roof(gable, 30) { tile(5) }\n"
        "2: tile(d) -> Size(d, 1^, 1^) Texture(wall.bmp)\n"
        "end\n");
    ASSERT_EQ(made.size(), 6u);
    EXPECT_EQ(made[0].size[0], 5.0f);  // the roof, derived first
    EXPECT_EQ(made[1].size[0], 4.0f);
    EXPECT_EQ(made[2].size[0], 3.0f);
    EXPECT_EQ(made[3].size[0], 3.0f);
    EXPECT_GE(made[4].size[0], 1.0f);
    EXPECT_LE(made[4].size[0], 2.0f);
    EXPECT_EQ(made[4].size[0], made[5].size[0]) << "one draw for every tile";
}

// Rules with parameters and plain rules of other shapes mix; a parameter
// named like an axis is still read as the axis where a word stands.
TEST_F(RuleParameters, ParametersStandBesideWordsAndPlainRules)
{
    const std::vector<BuildingComponent> made = grow(
        "1: lot -> Size(6, 3, 1) { row(3, 1) }\n"
        "2: row(X, gap) -> Subdiv(X, X, gap, 1^) { cell | empty | cell }\n"
        "3: cell -> Texture(wall.bmp)\n"
        "end\n");
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].position[0], 4.0f);
    EXPECT_EQ(made[0].size[0], 2.0f);
    EXPECT_EQ(made[1].size[0], 3.0f);
}
