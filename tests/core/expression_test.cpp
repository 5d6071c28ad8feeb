/*
 * Checks the postfix expression evaluator: token lists built with num, var, rel and op helpers, or
 * parsed from grammar text through Parsed, are run by evaluate and compared with hand values.
 * Comparisons give 1 for true and -1 for false. Unset variables read 0 and are inserted into
 * ScopeVariables. Relative parameters are summed apart from absolute ones. rand and randn sites
 * draw from the seeded generator and record into currentComponent's attribute slots while learning
 * is on. Under decision rules they redraw within one shared budget. Each test sets the globals it
 * needs (currentComponent, learningEnabled, decisionRules) before evaluating.
 */
#include "engine/expression.h"

#include "engine/noise.h"
#include "grammar/diagnostics.h"
#include "grammar/site_places.h"

#include "engine_fixtures.h"
#include "tests/expression_cases.h"

#include <algorithm>
#include <cmath>
#include <limits>

using ExpressionTest = EngineTest;

TEST_F(ExpressionTest, PostfixArithmeticAndComparisons)
{
    // NaN makes every ordered comparison and "=" false (-1) and "!" true (1); the "=" cases show a
    // tolerance that counts 1 and 1.00005 as equal but not 1 and 1.0002.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        Expression e;
        float expected;
    } cases[] = {
        {"2 3 -", expr({num(2), num(3), op('-')}), -1.0f},
        {"6 3 /", expr({num(6), num(3), op('/')}), 2.0f},
        {"2 3 x * + (x unset)", expr({num(2), num(3), var("x"), op('*'), op('+')}), 2.0f},
        {"1 2 <", expr({num(1), num(2), op('<')}), 1.0f},
        {"2 2 >", expr({num(2), num(2), op('>')}), -1.0f},
        {"1 1.00005 =", expr({num(1), num(1.00005f), op('=')}), 1.0f},
        {"1 1.0002 =", expr({num(1), num(1.0002f), op('=')}), -1.0f},
        {"1 1.00005 !", expr({num(1), num(1.00005f), op('!')}), -1.0f},
        {"1 1.0002 !", expr({num(1), num(1.0002f), op('!')}), 1.0f},
        {"NaN 1 >", expr({num(nan), num(1), op('>')}), -1.0f},
        {"NaN 1 <", expr({num(nan), num(1), op('<')}), -1.0f},
        {"NaN NaN =", expr({num(nan), num(nan), op('=')}), -1.0f},
        {"NaN 1 !", expr({num(nan), num(1), op('!')}), 1.0f},
        {"2^ 1 + (not relative)", expr({rel(2), num(1), op('+')}), 3.0f},
        {"1 2 < 3 < groups left", expr({num(1), num(2), op('<'), num(3), op('<')}), 1.0f},
        // Damaged expressions the parser never builds read 0.0 for what is missing.
        {"empty", expr({}), 0.0f},
        {"lone operator", expr({op('+')}), 0.0f},
        {"operator with one operand", expr({num(4), op('-')}), -4.0f},
    };
    // The case's text is streamed into the failure message so a mismatch names its expression.
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(evaluate(c.e), c.expected) << c.what;
}

TEST_F(ExpressionTest, DivisionByZeroGivesInfinity)
{
    // Float division follows IEEE rules here: 1 / 0 yields infinity rather than an error or 0.
    EXPECT_TRUE(std::isinf(evaluate(expr({num(1), num(0), op('/')}))));
}

TEST_F(ExpressionTest, UnsetVariableReadsZeroAndIsInserted)
{
    // Reading an unset name both returns 0 and creates the entry, so a later assignment through
    // ScopeVariables is seen by the next evaluation: 7.5 * 2 = 15.
    EXPECT_EQ(evaluate(name("height")), 0.0f);
    ASSERT_EQ(ScopeVariables.count("height"), 1u);
    EXPECT_EQ(ScopeVariables["height"], 0.0f);
    ScopeVariables["height"] = 7.5f;
    EXPECT_EQ(evaluate(expr({var("height"), num(2), op('*')})), 15.0f);
}

TEST_F(ExpressionTest, RelativeHelpersSplitParameters)
{
    // params[2] is a lone 1^ and so relative; params[3] adds to a 3^ and is not. sumRelative gives
    // 1 from params[2] alone. sumAbsolute gives 6: 2 from params[1] plus 4 from params[3], where
    // 3^ reads as a plain 3 inside arithmetic, as in the "2^ 1 +" case.
    const Expression params[4] = {name("X"), value(2), expr({rel(1)}),
                                   expr({rel(3), num(1), op('+')})};
    EXPECT_TRUE(isRelative(params[2]));
    EXPECT_FALSE(isRelative(params[3]));
    EXPECT_EQ(relativeValue(params[2]), 1.0f);
    EXPECT_EQ(relativeValue(expr({})), 0.0f);
    EXPECT_EQ(sumRelative(defaultDerivationState(), params, 4, 1), 1.0f);
    EXPECT_EQ(sumAbsolute(defaultDerivationState(), params, 4, 1), 6.0f);
}

TEST_F(ExpressionTest, RandFollowsTheFormulaAtBothEndsOfTheGenerator)
{
    // g is the generator value seedGiving arranges for the next draw. The result runs from low at
    // g = 0 to high at g = RANDOM_MAX, so reversed bounds 3, 1 give 3 and 1, and equal bounds give
    // 5 whatever g is.
    struct Case {
        int g;
        float low, high, expected;
    } cases[] = {
        {0, 2, 6, 2.0f},
        {RANDOM_MAX, 2, 6, 6.0f},
        {RANDOM_MAX, 3, 1, 1.0f},  // the bounds are not ordered
        {0, 3, 1, 3.0f},
        {1234, 5, 5, 5.0f},
    };
    for (const Case& c : cases) {
        // randCall's third argument is the attribute slot the draw is recorded into; each
        // expression it builds is freed with releaseExpression.
        Expression e = expr({randCall(c.low, c.high, 0)});
        seedGiving(c.g);
        EXPECT_FLOAT_EQ(evaluate(e), c.expected) << "g=" << c.g;
        releaseExpression(e);
    }
}

// randn(mean, sd) draws around its mean with its spread, and is a random
// site as rand is: numbered where it ends, among the rands, recorded into
// its slot and quoted as written.
TEST_F(ExpressionTest, RandnIsANormalDrawAtARandomSite)
{
    // Resetting attributeCount makes this grammar's rand sites number from 0. Sites are numbered
    // where their text ends: rand(0, 1) is 0, randn(10, 2) is 1, the inner rand(1, 2) is 2 and the
    // enclosing randn is 3.
    attributeCount = 0;
    const std::string text = "1: a -> Size(rand(0, 1), randn(10, 2), randn(rand(1, 2), 0)) end";
    Parsed p(text);
    ASSERT_EQ(p.status, PARSE_OK);
    const Action& size = p.action(0, 0, 0);
    ASSERT_EQ(size.params[1].tokens[0].kind, Call);
    const OperationCall& normal = *size.params[1].tokens[0].call;
    EXPECT_TRUE(normal.normal);
    EXPECT_EQ(std::vector<int>({size.params[0].tokens[0].call->attributeIndex, normal.attributeIndex,
                                size.params[2].tokens[0].call->attributeIndex}),
              std::vector<int>({0, 1, 3}))
        << "the rand inside the last randn ends first";
    std::vector<std::string> quoted;
    // attributeSites quotes each site's source text in index order, so the inner rand comes before
    // the randn that holds it.
    for (const AttributeSite& site : attributeSites(p.grammar, sourceLines(text)))
        quoted.push_back(site.text);
    EXPECT_EQ(quoted, std::vector<std::string>({"rand(0, 1)", "randn(10, 2)", "rand(1, 2)", "randn(rand(1, 2), 0)"}));

    // A component made with learning on has slots, and each evaluation of randn(10, 2) writes its
    // draw into slot 1.
    BuildingComponent comp(true);
    currentComponent = &comp;
    double sum = 0, squares = 0;
    const int draws = 20000;
    for (int k = 0; k < draws; ++k) {
        const float v = evaluate(size.params[1]);
        ASSERT_TRUE(std::isfinite(v));
        EXPECT_EQ(comp.attributes[1], v);
        sum += v;
        squares += double(v) * v;
    }
    // The spread is the population form sqrt(E[v²] - mean²). With 20000 draws the mean's standard
    // error is about 2 / sqrt(20000) ≈ 0.014, so the 0.05 tolerance is roughly 3.5 of them.
    const double mean = sum / draws, sd = std::sqrt(squares / draws - mean * mean);
    EXPECT_NEAR(mean, 10.0, 0.05);
    EXPECT_NEAR(sd, 2.0, 0.05);
    // randn(rand(1, 2), 0) has no spread, so it returns its mean, itself a draw between 1 and 2.
    const float mean2 = evaluate(size.params[2]);
    EXPECT_TRUE(mean2 >= 1.0f && mean2 <= 2.0f) << "a spread of 0 gives the mean: " << mean2;
}

// noise is a smooth field in -1 to 1, 0 on the lattice, one field per seed.
TEST_F(ExpressionTest, NoiseIsSmoothBoundedAndSeeded)
{
    // 4000 points along a slanted line are checked for range, for determinism with seed 7, and for
    // difference from seed 8. The slope is taken by a forward difference with step 1e-3.
    float largest = 0, steepest = 0;
    int differ = 0;
    for (int i = 0; i < 4000; ++i) {
        const float x = -40.0f + 0.0237f * i, y = 3.3f - 0.0111f * i, z = 0.0173f * i;
        const float v = gradientNoise(7, x, y, z);
        ASSERT_TRUE(v >= -1.0f && v <= 1.0f) << v;
        largest = std::max(largest, std::fabs(v));
        steepest = std::max(steepest, std::fabs(gradientNoise(7, x + 1e-3f, y, z) - v) / 1e-3f);
        differ += gradientNoise(8, x, y, z) != v;
        EXPECT_EQ(gradientNoise(7, x, y, z), v);
    }
    EXPECT_GT(largest, 0.4f) << "the field varies";
    EXPECT_LT(steepest, 5.0f) << "and is smooth";
    EXPECT_GT(differ, 3900) << "another seed is another field";
    // An integer lattice point gives exactly 0, even with a large z.
    EXPECT_EQ(gradientNoise(7, 3, -4, 70000.0f), 0.0f);
    // The field repeats in z with period NOISE_PERIOD, checked here at one point.
    EXPECT_EQ(gradientNoise(7, 0.25f, 0.5f, 0.75f), gradientNoise(7, 0.25f, 0.5f, 0.75f + NOISE_PERIOD));
    // Non-finite input, infinite or NaN, yields NaN.
    EXPECT_TRUE(std::isnan(gradientNoise(7, std::numeric_limits<float>::infinity(), 0, 0)));
    EXPECT_TRUE(std::isnan(gradientNoise(7, 0, std::nanf(""), 0)));
}

TEST_F(ExpressionTest, RandRecordsIntoCurrentComponentOnlyWhileLearning)
{
    // Only slot 3 is written; slot 2 stays MISSING_ATTRIBUTE.
    Expression e = expr({randCall(0, 10, 3)});
    BuildingComponent comp(true);
    currentComponent = &comp;
    const float v = evaluate(e);
    EXPECT_EQ(comp.attributes[3], v);
    EXPECT_EQ(comp.attributes[2], MISSING_ATTRIBUTE);

    // The copy owns its own attribute storage, so a draw recorded into it leaves comp's slot 3 as
    // it was.
    BuildingComponent copy = comp;
    currentComponent = &copy;
    evaluate(e);
    EXPECT_EQ(comp.attributes[3], v) << "a copy records into its own slots";

    // With learning off the draw is still made but the copy's slot keeps its earlier value.
    learningEnabled = false;
    const float before = copy.attributes[3];
    evaluate(e);
    EXPECT_EQ(copy.attributes[3], before);
    releaseExpression(e);
}

TEST_F(ExpressionTest, RandBeyondTheSlotsOrWithoutComponentRecordsNothing)
{
    // Slot ATTRIBUTE_SLOTS is one past the last, so the draw is recorded nowhere and every slot
    // stays missing.
    Expression beyond = expr({randCall(0, 1, ATTRIBUTE_SLOTS)});
    BuildingComponent comp(true);
    currentComponent = &comp;
    evaluate(beyond);
    for (int i = 0; i < ATTRIBUTE_SLOTS; ++i)
        EXPECT_EQ(comp.attributes[i], MISSING_ATTRIBUTE);

    // A component built with learning off has an empty attributes vector, and evaluation does not
    // grow it.
    BuildingComponent noSlots(false);  // made while learning is off: no slots at all
    Expression inside = expr({randCall(0, 1, 0)});
    currentComponent = &noSlots;
    evaluate(inside);
    EXPECT_TRUE(noSlots.attributes.empty());
    currentComponent = nullptr;  // between derivations: the draw is made, kept nowhere
    // With no component the draw still comes from the generator: seeding for 32767 gives the upper
    // bound 1 of rand(0, 1).
    seedGiving(32767);
    EXPECT_EQ(evaluate(inside), 1.0f);
    releaseExpression(beyond);
    releaseExpression(inside);
}

TEST_F(ExpressionTest, DecisionRulesRedrawUntilAccepted)
{
    // The first rule accepts a draw whose attribute 0 is at most 2; the second has no sets and
    // rejects the rest. Each of the 200 results is therefore a redrawn value in [0, 2], recorded
    // in slot 0.
    decisionRules = {DecisionRule{{DecisionSet{0, "<=", 2.0f}}, '+'}, DecisionRule{{}, '-'}};
    decisionRulesEnabled = true;
    Expression e = expr({randCall(0, 10, 0)});
    BuildingComponent comp(true);
    currentComponent = &comp;
    for (int i = 0; i < 200; ++i) {
        const float v = evaluate(e);
        EXPECT_LE(v, 2.0f);
        EXPECT_EQ(comp.attributes[0], v);
    }
    // takeRedrawLimitHits reads and clears the counter; the later test expects 1 on each pass of
    // its loop, which only holds if it is cleared.
    EXPECT_EQ(takeRedrawLimitHits(), 0);
    releaseExpression(e);
}

TEST_F(ExpressionTest, RedrawLoopIsBoundedWhenNoDrawCanPass)
{
    // No draw can pass, so each evaluation exhausts the redraw budget once. It does so with
    // learning on and off alike, and still returns a value in range.
    decisionRules = {DecisionRule{{}, '-'}};  // rejects everything
    decisionRulesEnabled = true;
    BuildingComponent comp(true);
    currentComponent = &comp;
    Expression e = expr({randCall(0, 10, 0)});
    for (bool learning : {true, false}) {
        learningEnabled = learning;
        const float v = evaluate(e);
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 10.0f);
        EXPECT_EQ(takeRedrawLimitHits(), 1) << "learning " << learning;
    }
    releaseExpression(e);
}

TEST_F(ExpressionTest, NestedRandsShareOneRedrawBudget)
{
    decisionRules = {DecisionRule{{}, '-'}};
    decisionRulesEnabled = true;
    BuildingComponent comp(true);
    currentComponent = &comp;
    // rand(rand(rand(rand(0, 1), 1), 1), 1): redraws multiplied per level
    // would take 1001^4 draws.
    ExprToken inner = randCall(0, 1, 0);
    for (int level = 1; level < 4; ++level) {
        ExprToken outer = randCall(0, 1, level);
        outer.call->params[0] = expr({inner});
        inner = outer;
    }
    Expression e = expr({inner});
    seedRandom(1);
    const float v = evaluate(e);
    EXPECT_GE(v, 0.0f);
    EXPECT_LE(v, 1.0f);
    // The innermost spends the budget; each enclosing draw then gives up at once.
    EXPECT_EQ(takeRedrawLimitHits(), 4);
    releaseExpression(e);
}

TEST_F(ExpressionTest, CallOtherThanRandIsZeroAndDrawsNothing)
{
    // Changing the call's ID to OP_SIZE makes the call read 0. Reseeding with 5 before and after
    // taking one value shows that evaluation did not advance the generator.
    Expression e = expr({randCall(1, 2, 0)});
    e.tokens[0].call->ID = OP_SIZE;
    seedRandom(5);
    const int next = nextRandom();
    seedRandom(5);
    EXPECT_EQ(evaluate(e), 0.0f);
    EXPECT_EQ(nextRandom(), next);
    releaseExpression(e);
}

TEST_F(ExpressionTest, OperatorsAndFunctionsGiveTheirHandValues)
{
    // Publishing a default scope on a lot at 0, 0, 0 gives the cases' scope variables fixed
    // values.
    publishScope(defaultDerivationState(), makeLot(0, 0, 0));
    for (const ExpressionCase& c : EXPRESSION_CASES) {
        // Each case's text becomes the first parameter of Size in a one-rule grammar.
        Parsed p(std::string("1: a -> Size(") + c.text + ") end");
        ASSERT_EQ(p.status, PARSE_OK) << c.text;
        const float value = evaluate(p.action(0, 0, 0).params[0]);
        EXPECT_TRUE(closeTo(value, c.value)) << c.text << " gives " << value << ", not " << c.value;
    }
}

TEST_F(ExpressionTest, RequirementsCombineWithAndOrNot)
{
    // A requirement holds above 0: "!" of NaN holds, "&&" and "||" of NaN do not.
    const struct {
        const char* requirement;
        float x;
        bool holds;
    } cases[] = {
        {"x > 1 && x < 3", 2, true}, {"x > 1 && x < 3", 3, false}, {"x < 1 || x > 3", 4, true},
        {"x < 1 || x > 3", 2, false}, {"!(x = 2)", 2, false}, {"!(x = 2)", 5, true},
        {"!x", std::nanf(""), true}, {"x && 1", std::nanf(""), false}, {"x || -1", std::nanf(""), false},
    };
    for (const auto& c : cases) {
        // The requirement sits between the rule's ':' and its '->'.
        Parsed p(std::string("1: a : ") + c.requirement + " -> Size end");
        ASSERT_EQ(p.status, PARSE_OK) << c.requirement;
        // x is set before evaluating, and a requirement holds when its value is above 0.
        ScopeVariables["x"] = c.x;
        EXPECT_EQ(evaluate(p.grammar.rules[0].requirement) > 0.0f, c.holds) << c.requirement << " x=" << c.x;
    }
}
