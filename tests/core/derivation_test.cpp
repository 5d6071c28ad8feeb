/*
 * Tests the derivation engine on small grammars built in code with TestGrammar and on the shipped
 * townhouse grammar. They check which rules fire and in what order, how weighted alternatives and
 * decision rules pick, how limits stop a grammar that never ends, and how ignored faults are
 * reported once at the end. EngineTest resets the process-wide engine state before and after each
 * test, so changes to decisionRules or derivationLimits made here do not leak into the next test.
 * Calling deriveStep until the active list is empty must give the same components as one derive
 * call.
 */
#include "engine/derivation.h"

#include "engine/expression.h"
#include "engine_fixtures.h"
#include "session/grammar_file.h"

#include <string>
#include <vector>

using DerivationTest = EngineTest;

namespace {

// Builds a one-argument OP_REPLACE action from the bare name; the tests below show that the
// component then carries that symbol.
Action replace(const char* symbol)
{
    return action(OP_REPLACE, {expr({var(symbol)})});
}

// Puts a space after each symbol, so an empty list gives "" and a single lot gives "lot ", which
// keeps expected strings unambiguous.
std::string symbols(const std::vector<BuildingComponent>& components)
{
    std::string s;
    for (const BuildingComponent& c : components)
        s += c.symbol + " ";
    return s;
}

}  // namespace

TEST_F(DerivationTest, EmptyGrammarReturnsTheAxiom)
{
    TestGrammar b;
    // With no rules the axiom comes back unchanged: a lot 20 wide with a y size of 0.
    const auto final = derive(*b.grammar, makeLot(0, 0, 0));
    ASSERT_EQ(final.size(), 1u);
    EXPECT_EQ(final[0].symbol, "lot");
    EXPECT_FLOAT_EQ(final[0].size[0], 20);
    EXPECT_FLOAT_EQ(final[0].size[1], 0);
}

TEST_F(DerivationTest, DepthFirstWithEveryMatchingRuleApplied)
{
    TestGrammar b;
    // lot -> Size(5, 5, 5): in place, seen by the next rule's requirement.
    b.rule("lot").then({action(OP_SIZE, {value(5), value(5), value(5)})});
    // The requirement Scope.sx = 5 holds only because the Size of the first rule has already
    // changed this same component.
    b.rule("lot", expr({var("Scope.sx"), num(5), op('=')}))
        .then({action(OP_SUBDIV, {name("X"), expr({rel(1)}), expr({rel(1)})}, {"a", "b"})});
    b.rule("lot").then({replace("c")});
    b.rule("b").then({replace("b2")});
    b.rule("zzz").then({replace("never")});
    const auto final = derive(*b.grammar, makeLot(0, 0, 0));
    // Pushed: a, b (second rule), c (third rule); c is rewritten first.
    EXPECT_EQ(symbols(final), "c b2 a ");
    // c was rewritten from the lot after Size, so it keeps the 5-wide scope.
    EXPECT_FLOAT_EQ(final[0].size[0], 5);
    // b is the second of two equal halves of a 5-wide scope, so it starts at 2.5.
    EXPECT_FLOAT_EQ(final[1].position[0], 2.5f);
}

TEST_F(DerivationTest, RequirementMustBeGreaterThanZero)
{
    TestGrammar b;
    // The requirement is an expression in postfix order, Scope.sx 10 >, and it matches only when
    // the result is above zero. At width 10 the result is 0, so lot has no rule and is returned as
    // it is.
    b.rule("lot", expr({var("Scope.sx"), num(10), op('>')})).then({replace("wide")});
    struct Case {
        float width;
        const char* expected;
    } cases[] = {{20, "wide "}, {10, "lot "}, {10.5f, "wide "}};
    for (const Case& c : cases)
        EXPECT_EQ(symbols(derive(*b.grammar, box(0, 0, 0, c.width, 1, 1, "lot"))), c.expected)
            << c.width;
}

TEST_F(DerivationTest, StochasticChoiceComparesStrictlyWithCumulativeProbabilities)
{
    TestGrammar b;
    // The alternatives carry cumulative bounds 0.3 and 1.0, and the third argument is the
    // attribute site that stores the draw. A draw of 0.3000275 is not below 0.3, so the second
    // alternative runs.
    b.rule("lot").then({replace("first")}, 0.3f, 2).then({replace("second")}, 1.0f);
    // The bounds add up to only 0.6, so a draw of 0.6 or more picks no alternative and the axiom
    // is dropped.
    b.rule("short").then({replace("first")}, 0.3f, 3).then({replace("second")}, 0.6f);
    struct Case {
        const char* axiom;
        int g;       // the generator's value
        float draw;  // g / 32767
        const char* expected;
    } cases[] = {
        {"lot", 0, 0, "first "},
        {"lot", 9830, 0.2999969f, "first "},
        {"lot", 9831, 0.3000275f, "second "},
        {"lot", 32766, 0.9999695f, "second "},
        {"lot", 32767, 1, ""},  // not below 1.0: nothing, and lot vanishes
        {"short", 19660, 0.5999939f, "second "},
        {"short", 19661, 0.6000244f, ""},  // at or above the sum of 0.6
    };
    for (const Case& c : cases) {
        // Reseeds so that the first nextRandom() returns g, which makes the draw g / 32767.
        seedGiving(c.g);
        const auto final = derive(*b.grammar, box(0, 0, 0, 1, 1, 1, c.axiom));
        EXPECT_EQ(symbols(final), c.expected) << c.axiom << " g=" << c.g;
        if (!final.empty()) {
            // The site is the third argument of the first alternative in each rule.
            const int site = std::string(c.axiom) == "lot" ? 2 : 3;
            EXPECT_FLOAT_EQ(final[0].attributes[site], c.draw) << "the draw is inherited";
        }
    }
}

TEST_F(DerivationTest, RuleWithoutProbabilitiesRunsItsFirstAlternativeAndDrawsNothing)
{
    TestGrammar b;
    b.rule("lot").then({replace("first")}).then({replace("second")}, 0.5f);
    seedRandom(8);
    const int next = nextRandom();
    seedRandom(8);
    EXPECT_EQ(symbols(derive(*b.grammar, makeLot(0, 0, 0))), "first ");
    // The generator was seeded with 8 again, so getting the first draw here shows that derive took
    // no draw.
    EXPECT_EQ(nextRandom(), next);
}

TEST_F(DerivationTest, DecisionRulesSteerTheChoiceOfAlternative)
{
    TestGrammar b;
    // The draw is stored at site 0. A draw below 0.5 falls to the catch-all '-' rule and is drawn
    // again, so only high is accepted; 50 runs make a chance pass unlikely.
    b.rule("lot").then({replace("low")}, 0.5f, 0).then({replace("high")}, 1.0f);
    decisionRules = {DecisionRule{{DecisionSet{0, ">=", 0.5f}}, '+'}, DecisionRule{{}, '-'}};
    decisionRulesEnabled = true;
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(symbols(derive(*b.grammar, makeLot(0, 0, 0))), "high ");
}

TEST_F(DerivationTest, GuardsStopARunawayGrammarWithOneLine)
{
    struct Case {
        const char* what;
        long rewrites;
        std::size_t components;
        std::vector<Action> actions;
        std::size_t kept;
        const char* line;
    } cases[] = {
        {"endless rewriting", 1000, 1000000, {replace("lot")}, 0,
         "Derivation stopped after 1000 rewrites: the grammar does not terminate\n"},
        {"endless growth", 5000000, 100, {replace("lot"), replace("done")}, 98,
         "Derivation stopped at 100 components: the grammar does not terminate\n"},
        {"endless tiling", 5000000, 100,
         {action(OP_REPEAT, {name("X"), value(1e-7f)}, {"tile"})}, 0,
         "Derivation stopped at 100 components: the grammar does not terminate\n"},
    };
    for (const Case& c : cases) {
        TestGrammar b;
        b.rule("lot").then(c.actions);
        // Small limits make the guard trip quickly, and the fixture restores the limits
        // afterwards.
        derivationLimits.rewrites = c.rewrites;
        derivationLimits.components = c.components;
        ::testing::internal::CaptureStdout();
        const auto final = derive(*b.grammar, makeLot(0, 0, 0));
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.line) << c.what;
        EXPECT_EQ(final.size(), c.kept) << c.what;
        // The next derivation starts afresh, also when driven step by step.
        std::vector<BuildingComponent> active = {makeLot(0, 0, 0)}, stepped;
        ::testing::internal::CaptureStdout();
        // The stepped run must print the same single line, so no guard count is carried over from
        // the derive call above.
        while (!active.empty())
            deriveStep(*b.grammar, active, stepped);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.line) << c.what;
        EXPECT_EQ(stepped.size(), c.kept) << c.what;
    }
}

TEST_F(DerivationTest, IgnoredFaultsAreReportedOnceWhenTheDerivationEnds)
{
    TestGrammar b;
    // The unmatched pop is ignored. Each of the two a's draws at site 1, and the rule list rejects
    // every draw, which makes 2 rejected draws.
    b.rule("lot").then({action(OP_POP, {}), replace("a"), replace("a")});
    b.rule("a").then({replace("b")}, 0.5f, 1).then({replace("b")}, 1.0f);
    // The fixed parts, 15 + 15 = 30, exceed the 20-wide lot. This is counted once per b, so twice.
    b.rule("b").then({action(OP_SUBDIV, {name("X"), value(15), expr({rel(1)}), value(15)}, {"c", "d", "c"})});
    decisionRules = {DecisionRule{{}, '-'}};
    decisionRulesEnabled = true;
    ::testing::internal::CaptureStdout();
    // Each of the two b's splits into c, d, c, which gives 6 components.
    EXPECT_EQ(derive(*b.grammar, makeLot(0, 0, 0)).size(), 6u);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Decision rules rejected every redraw at 2 draws: the last values were kept\n"
              "Pop without a matching push ignored 1 times\n"
              "Subdiv's fixed parts were larger than the scope 2 times: they were scaled to fit and the "
              "relative parts left empty\n");
}

// A hand-made rule list whose search for a '+' would take 2^40 steps: the
// search accepts at its bound, and the derivation says so once, with the
// number of draws it let through.
TEST_F(DerivationTest, TheRuleSearchBoundIsReportedOnceWhenTheDerivationEnds)
{
    TestGrammar b;
    b.rule("lot").then({replace("a"), replace("a")});
    b.rule("a").then({replace("b")}, 0.5f, 0).then({replace("c")}, 1.0f);
    for (int r = 0; r < 40; ++r) {
        const float t = 100.0f - r;
        decisionRules.push_back(DecisionRule{{DecisionSet{1, ">=", t}, DecisionSet{2, ">=", t}}, '-'});
    }
    // No value is both at most 1 and at least 2, so this '+' can never match and the search has to
    // run to its bound.
    decisionRules.push_back(DecisionRule{{DecisionSet{0, "<=", 1}, DecisionSet{0, ">=", 2}}, '+'});
    decisionRules.push_back(DecisionRule{{}, '-'});
    decisionRulesEnabled = true;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(derive(*b.grammar, makeLot(0, 0, 0)).size(), 2u);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Decision rules could not decide within 10000 steps at 2 draws: those draws were kept\n");
    ::testing::internal::CaptureStdout();
    // A second derivation prints the same line, so the count starts afresh.
    derive(*b.grammar, makeLot(0, 0, 0));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Decision rules could not decide within 10000 steps at 2 draws: those draws were kept\n")
        << "counted afresh for every derivation";
}

TEST_F(DerivationTest, StepsDriveTheSameDerivation)
{
    TestGrammar b;
    b.rule("lot").then({action(OP_SUBDIV, {name("X"), expr({rel(1)}), expr({rel(1)})}, {"a", "b"})});
    b.rule("a").then({replace("c")}, 0.5f, 0).then({replace("d")}, 1.0f);
    seedRandom(4);
    const auto whole = derive(*b.grammar, makeLot(0, 0, 0));
    seedRandom(4);
    std::vector<BuildingComponent> active = {makeLot(0, 0, 0)}, final;
    int steps = 0;
    while (!active.empty()) {
        deriveStep(*b.grammar, active, final);
        ++steps;
    }
    // One step per component taken from the active list: lot, a, b, and the c or d that a became.
    EXPECT_EQ(steps, 4);
    EXPECT_EQ(symbols(final), symbols(whole));
    // After the last step no component is left marked as the current one.
    EXPECT_EQ(currentComponent, nullptr);
}

TEST_F(DerivationTest, ShippedTownhouseDerivesAFullBuildingReproducibly)
{
    ::testing::internal::CaptureStdout();
    loadGrammar(std::string(SOURCE_DIR) + "/grammars/townhouse.grammar");
    ::testing::internal::GetCapturedStdout();
    // Loading prints nothing that is checked, so the rule count is the proof that the grammar
    // loaded.
    ASSERT_GT(loadedGrammar.ruleCount, 0);
    seedRandom(77);
    const auto first = derive(loadedGrammar, makeLot(0, 0, 0));
    seedRandom(77);
    const auto second = derive(loadedGrammar, makeLot(0, 0, 0));
    EXPECT_GT(first.size(), 200u);
    ASSERT_EQ(symbols(first), symbols(second));
    // Exact equality rather than a near comparison: the same seed must reproduce every coordinate
    // bit for bit.
    for (std::size_t i = 0; i < first.size(); ++i)
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(first[i].position[k], second[i].position[k]);
            EXPECT_EQ(first[i].size[k], second[i].size[k]);
        }
    for (const BuildingComponent& c : first)
        EXPECT_TRUE(c.symbol == "terminal" || c.symbol == "finished") << c.symbol;
    EXPECT_TRUE(scopeStack.empty()) << "the grammar balances its pushes and pops";
}
