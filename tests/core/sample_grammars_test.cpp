// The grammars shipped in grammars/ load, and the richer one exercises the
// whole language with only the textures the renderer makes.
#include "session/commands.h"
#include "engine/derivation.h"
#include "engine/engine_state.h"
#include "engine/operations.h"
#include "engine/random.h"
#include "session/grammar_file.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// What a grammar uses, gathered by usageOf over every rule. operations holds ids from actions and
// from calls nested in their parameters or in requirements, so a rand inside a Size argument
// counts. stochastic is set only for a rule with two or more alternatives whose first has a
// probability above zero.
struct Usage {
    std::set<int> operations;          // ids of actions and of call operands
    std::set<std::string> textures;    // first parameter of every Texture
    // How many parameters each Texture action had; the townhouse must show exactly the counts 1
    // and 2.
    std::set<int> textureParamCounts;
    bool relativeSize = false, absoluteSize = false, requirement = false, stochastic = false;
};

// Declared ahead because the two walkers recurse into each other: a call's parameters are
// expressions, and an expression's tokens may hold calls.
void noteExpression(const Expression& e, Usage& usage);

void noteCall(const OperationCall& call, Usage& usage)
{
    usage.operations.insert(call.ID);
    for (int i = 0; i < call.NumParams; ++i)
        noteExpression(call.params[i], usage);
}

void noteExpression(const Expression& e, Usage& usage)
{
    // Only tokens that hold a call add anything; numbers and names are passed over.
    for (int i = 0; i < e.count; ++i)
        if (e.tokens[i].call)
            noteCall(*e.tokens[i].call, usage);
}

Usage usageOf(const Grammar& g)
{
    Usage usage;
    for (int r = 0; r < g.ruleCount; ++r) {
        const GrammarRule& rule = g.rules[r];
        usage.requirement |= rule.requirement.count > 0;
        noteExpression(rule.requirement, usage);
        const ActionListSet& set = *rule.actionLists;
        usage.stochastic |= set.listCount >= 2 && set.lists[0].probability > 0;
        for (int l = 0; l < set.listCount; ++l)
            for (int a = 0; a < set.lists[l].actionCount; ++a) {
                const Action& action = set.lists[l].actions[a];
                // The action is walked as a call, so its own id and any calls in its parameters
                // both land in operations.
                noteCall(action, usage);
                if (action.ID == OP_TEXTURE) {
                    usage.textures.insert(firstName(action.params[0]));
                    usage.textureParamCounts.insert(action.NumParams);
                }
                // Each of Size's first three parameters sets one flag: a relative one such as 1^
                // sets relativeSize, and any other sets absoluteSize.
                if (action.ID == OP_SIZE)
                    for (int p = 0; p < 3; ++p)
                        (isRelative(action.params[p]) ? usage.relativeSize : usage.absoluteSize) = true;
            }
    }
    return usage;
}

// Loads a grammar with its printed output captured and fails the test if that output reports a
// parse error. The ASSERT returns only from this helper, so the calling test goes on.
void loadQuietly(const std::string& path)
{
    testing::internal::CaptureStdout();
    loadGrammar(path);
    std::string output = testing::internal::GetCapturedStdout();
    ASSERT_EQ(output.find("Error in parsing"), std::string::npos) << output;
}

// The townhouse uses every operation its digests were pinned with; the
// later words have samples of their own.
TEST(SampleGrammars, TownhouseUsesTheWholeLanguage)
{
    // Reset so that after loading, the count holds only this grammar's attribute sites, which the
    // check against ATTRIBUTE_SLOTS needs.
    attributeCount = 0;
    loadQuietly(SOURCE_DIR "/grammars/townhouse.grammar");
    ASSERT_GT(loadedGrammar.ruleCount, 0);
    const Usage usage = usageOf(loadedGrammar);
    for (int id = 0; id <= OP_ASSIGN; ++id)
        EXPECT_TRUE(usage.operations.count(id)) << "operation " << id << " unused";
    // Any texture the grammar names must be one of these six; a failure prints the unknown name.
    const std::set<std::string> madeByRenderer = {"brick.bmp", "door.bmp", "window.bmp",
                                                  "roof.bmp", "plaster.bmp", "stone.bmp"};
    for (const std::string& texture : usage.textures)
        EXPECT_TRUE(madeByRenderer.count(texture)) << texture;
    EXPECT_EQ(usage.textureParamCounts, (std::set<int>{1, 2}));
    EXPECT_TRUE(usage.relativeSize && usage.absoluteSize);
    EXPECT_TRUE(usage.requirement);
    EXPECT_TRUE(usage.stochastic);
    // Every attribute site fits a component's learning slots.
    EXPECT_LE(attributeCount, ATTRIBUTE_SLOTS);
    // Leaves no grammar loaded for the tests that follow.
    clearGrammar();
}

TEST(SampleGrammars, NewerSamplesUseTheLaterWords)
{
    std::set<int> operations;
    // Operations are pooled across the three samples, so RepeatFit and Roof need to appear in only
    // one of them.
    for (const char* name : {"hiphouse", "shops", "tower"}) {
        loadQuietly(std::string(SOURCE_DIR "/grammars/") + name + ".grammar");
        ASSERT_GT(loadedGrammar.ruleCount, 0) << name;
        const Usage usage = usageOf(loadedGrammar);
        operations.insert(usage.operations.begin(), usage.operations.end());
    }
    EXPECT_TRUE(operations.count(OP_REPEAT_FIT));
    EXPECT_TRUE(operations.count(OP_ROOF));
    clearGrammar();
}

TEST(SampleGrammars, TownhouseGrowsAFewHundredFinishedBoxes)
{
    loadQuietly(SOURCE_DIR "/grammars/townhouse.grammar");
    // For each of five seeds, the derivation must print nothing and give 250 to 600 components,
    // exactly one door, and no component left under another symbol.
    for (unsigned seed = 1; seed <= 5; ++seed) {
        seedRandom(seed);
        testing::internal::CaptureStdout();
        const std::vector<BuildingComponent> parts = derive(loadedGrammar, makeLot(0, 0, 0));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "seed " << seed;
        EXPECT_GE(parts.size(), 250u) << "seed " << seed;
        EXPECT_LE(parts.size(), 600u) << "seed " << seed;
        int doors = 0, unfinished = 0;
        for (const BuildingComponent& c : parts) {
            doors += c.texture == "door.bmp";
            // Only textured boxes and Comp's top face are left.
            unfinished += c.symbol != "terminal" && c.symbol != "finished";
        }
        EXPECT_EQ(doors, 1) << "seed " << seed;
        EXPECT_EQ(unfinished, 0) << "seed " << seed;
    }
    EXPECT_TRUE(scopeStack.empty());  // every [ has its ]
    clearGrammar();
}

TEST(SampleGrammars, FacadeCityHasItsFixedSize)
{
    loadQuietly(SOURCE_DIR "/grammars/facade.grammar");
    const std::vector<BuildingComponent> parts = derive(loadedGrammar, makeLot(0, 0, 0));
    EXPECT_EQ(parts.size(), 1601u);  // 4 sides of 10 floors of 8 bays of 5, and the roof
    int windows = 0;
    for (const BuildingComponent& c : parts)
        windows += c.texture == "window.bmp";
    // 320 is 4 × 10 × 8, one window for each bay.
    EXPECT_EQ(windows, 320);
    testing::internal::CaptureStdout();
    generateCity();
    testing::internal::GetCapturedStdout();
    size_t total = 0;
    for (const Building& b : buildings)
        total += b.components.size();
    // 57636 equals 36 × 1601, the single building's count for each of 36 lots.
    EXPECT_EQ(total, 57636u);
    // The generated buildings are global; clearing them keeps them out of later tests.
    buildings.clear();
    clearGrammar();
}

}  // namespace
