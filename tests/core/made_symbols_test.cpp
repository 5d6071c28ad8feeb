// What the grammar's reasoning believes an action makes is what the engine's
// operations push: the check's "never applies", the lot-carry analysis and
// the shader generator all read madeSymbols, so an operation that pushed a
// symbol it does not list would let a city depend on the thread count.
#include "grammar/made_symbols.h"

#include "engine/lot_carry.h"
#include "grammar/walk.h"
#include "engine_fixtures.h"

#include <set>

namespace {

std::set<std::string> namesOf(const std::vector<MadeSymbol>& made)
{
    std::set<std::string> names;
    for (const MadeSymbol& symbol : made)
        names.insert(symbol.name);
    return names;
}

// The symbols of what the action pushes when run on a box of some size.
std::set<std::string> pushedBy(const Action& action)
{
    BuildingComponent comp = box(1, 2, 3, 4, 3, 2, "A");
    std::vector<BuildingComponent> active;
    applyAction(action, comp, active);
    std::set<std::string> pushed;
    for (const BuildingComponent& c : active)
        if (!c.symbol.empty())
            pushed.insert(c.symbol.str());
    return pushed;
}

}  // namespace

// Each operation, in each way it can be written, makes exactly what the
// table says.
TEST_F(EngineTest, EveryOperationMakesWhatItsTableRowSays)
{
    const struct {
        const char* action;
        std::set<std::string> made;
    } cases[] = {
        {"Comp(sidefaces) { wall }", {"wall", "finished"}},
        {"Comp(sidefaces) { empty }", {"empty", "finished"}},
        {"Comp(front: a, side: empty, top: t)", {"a", "t"}},
        {"Comp(side: b | c | d | e)", {"b", "c", "d", "e"}},
        {"Comp(nowhere) { a }", {}},
        {"Subdiv(X, 1^, 1, 1^) { a | empty | b }", {"a", "b"}},
        {"Size(1, 1, 1) { s }", {"s"}},
        {"Size(1, 1, 1)", {}},
        {"Repeat(X, 1) { empty }", {"empty"}},
        {"RepeatFit(Y, 1) { tile }", {"tile"}},
        {"Roof(gable, 30)", {"finished"}},
        {"Roof(hip, 30, 1) { roof }", {"roof"}},
        {"Roof(hip, 30) { empty }", {}},
        {"Replace(other)", {"other"}},
        {"Replace(empty)", {}},
        {"Texture(brick.bmp)", {"terminal"}},
        {"Model(window.obj)", {"terminal"}},
        {"Model()", {}},
        {"[ Translate(1, 2, 3) RX(3) RY(4) RZ(5) Assign(n, 2) ]", {}},
    };
    for (const auto& c : cases) {
        Parsed parsed(std::string("1: lot -> ") + c.action + "\nend\n");
        ASSERT_EQ(parsed.status, PARSE_OK) << c.action << parsed.output;
        std::set<std::string> made, pushed;
        forEachAction(parsed.grammar, [&](const GrammarRule&, const Action& action) {
            const std::set<std::string> m = namesOf(madeSymbols(action)), p = pushedBy(action);
            made.insert(m.begin(), m.end());
            pushed.insert(p.begin(), p.end());
        });
        EXPECT_EQ(made, c.made) << c.action;
        EXPECT_EQ(pushed, c.made) << c.action;
    }
}

// Whatever the grammars under test write, no action pushes a symbol its
// row leaves out.
TEST_F(EngineTest, NoActionOfAnyTestGrammarMakesASymbolItsRowLeavesOut)
{
    for (const std::filesystem::path& file : everyGrammarFile()) {
        Parsed parsed(readText(file));
        if (parsed.status != PARSE_OK)
            continue;
        forEachAction(parsed.grammar, [&](const GrammarRule&, const Action& action) {
            const std::set<std::string> made = namesOf(madeSymbols(action));
            for (const std::string& symbol : pushedBy(action))
                EXPECT_TRUE(made.count(symbol)) << file << ":" << action.at.line << ":" << action.at.column
                                                << " pushes '" << symbol << "'";
        });
    }
}
