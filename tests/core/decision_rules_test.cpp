/*
 * Tests reading rule files, evaluating each draw against the rules, summarising the rules,
 * converting learner listings and loading rules. As written in these tests, a rule line gives its
 * condition count, then attribute index, operator and value for each condition, then the class '+'
 * or '-'. A line with zero conditions is the default rule, and reading stops there.
 * evaluateDecision(rules, slots, index) decides whether the value just drawn at site index is
 * kept; several tests compare it with firstConditionEvaluation, a reference evaluator kept in this
 * file. loadRules converts a listing with convertRules, reads the result with readDecisionRules
 * and keeps the previous rules on any failure.
 */
#include "rules/decision_rules.h"
#include "rules/rule_conversion.h"

#include "engine_fixtures.h"

#include <cmath>
#include <initializer_list>
#include <utility>


namespace {

using DecisionRulesTest = EngineTest;

// Parses the text from its own scratch folder. A failed read is reported as a test failure that
// includes the text, and whatever was read is still returned.
std::vector<DecisionRule> rulesFrom(const std::string& text)
{
    WorkingFolder scratch;
    writeText("rules.txt", text);
    std::vector<DecisionRule> rules;
    EXPECT_TRUE(readDecisionRules("rules.txt", rules)) << text;
    return rules;
}

// A listing printed by the learner, kept among the test fixtures and used by both the conversion
// test and the loading test.
const std::string LISTING = std::string(SOURCE_DIR) + "/tests/fixtures/jrip_listing.txt";

// Slots with the given (index, value) pairs drawn, every other one missing.
AttributeSlots slotsWith(std::initializer_list<std::pair<int, float>> drawn)
{
    AttributeSlots slots(true);
    for (const auto& [index, value] : drawn)
        slots[index] = value;
    return slots;
}

// The evaluation that the completion search replaced: a rule speaks only at
// the site of its first condition, and the last rule decides all else.
bool firstConditionEvaluation(const std::vector<DecisionRule>& rules,
                              const AttributeSlots& slots, int index)
{
    // Like evaluateDecision, the reference accepts everything when there are no rules.
    if (rules.empty())
        return true;
    // The bound r + 1 leaves out the last rule, the default, which only decides after the loop.
    for (size_t r = 0; r + 1 < rules.size(); ++r) {
        const DecisionRule& rule = rules[r];
        // A rule is only consulted at the site named by its first condition; elsewhere it is
        // skipped entirely.
        if (rule.sets.empty() || rule.sets[0].att != index)
            continue;
        bool holds = true;
        for (const DecisionSet& set : rule.sets) {
            // A missing slot becomes NaN, so every comparison on it is false and the condition
            // fails.
            const float x = slots.has(set.att) ? slots[set.att] : NAN;
            const std::string& o = set.op;
            // Only these five operators can hold. Any other operator, such as '=', makes the
            // condition fail.
            holds = holds && ((o == ">=" && x >= set.val) || (o == "<=" && x <= set.val)
                              || (o == "==" && x == set.val) || (o == ">" && x > set.val)
                              || (o == "<" && x < set.val));
        }
        // The first rule that holds decides through its label.
        if (holds)
            return rule.classLabel == '+';
    }
    return rules.back().classLabel == '+';
}

}  // namespace

TEST_F(DecisionRulesTest, FirstApplyingRuleThatHoldsDecidesElseTheLast)
{
    // With pair, slot 0 at 4.9 and slot 1 at 2 at site 1, the first rule fails because 4.9 > 0.5;
    // the second holds because 2 >= 2 and 4.9 < 5, so '-' rejects.
    const auto simple = rulesFrom("1 0 <= 0.5 +\n0 -\n");
    const auto pair = rulesFrom("1 0 <= 0.5 +\n2 1 >= 2 0 < 5 -\n0 +\n");
    const auto equalSign = rulesFrom("1 0 = 0.5 +\n1 0 == 0.25 +\n0 -\n");
    // A file whose only rule is the default, with no trailing newline.
    const auto defaultOnly = rulesFrom("0 +");
    struct Case {
        const char* what;
        const std::vector<DecisionRule>& rules;
        float slot0, slot1;
        int index;
        bool accepted;
    } cases[] = {
        {"0.3 for att0", simple, 0.3f, 0, 0, true},
        {"0.5 for att0", simple, 0.5f, 0, 0, true},
        {"0.7 for att0", simple, 0.7f, 0, 0, false},
        {"att1 falls to the default", simple, 0.7f, 0, 1, false},
        {"att1 >= 2 and att0 < 5", pair, 4.9f, 2, 1, false},
        {"att1 < 2", pair, 4.9f, 1.9f, 1, true},
        {"att0 not < 5", pair, 5, 2, 1, true},
        {"att0 accepted by the first rule", pair, 0.1f, 3, 0, true},
        {"att0 accepted by the default", pair, 9, 3, 0, true},
        {"'=' never holds", equalSign, 0.5f, 0, 0, false},
        {"'==' is exact", equalSign, 0.25f, 0, 0, true},
        {"default only", defaultOnly, 0, 0, 7, true},
    };
    for (const Case& c : cases) {
        // Slots 0 and 1 both hold values in every case; only index changes which site is being
        // decided.
        AttributeSlots slots(true);
        slots[0] = c.slot0;
        slots[1] = c.slot1;
        EXPECT_EQ(evaluateDecision(c.rules, slots, c.index), c.accepted) << c.what;
    }
}

TEST_F(DecisionRulesTest, EmptyRulesAcceptAndMissingSlotsFailTheirCondition)
{
    EXPECT_TRUE(evaluateDecision({}, AttributeSlots(true), 0));
    const auto rules = rulesFrom("1 25 <= 100 -\n1 -3 <= 100 -\n1 0 <= 100 -\n0 +\n");
    // Rules about slots 25 and -3 are only asked for those sites and never read them.
    EXPECT_TRUE(evaluateDecision(rules, AttributeSlots(true), 25));
    EXPECT_TRUE(evaluateDecision(rules, AttributeSlots(true), -3));
    // Rules 1 and 2 name slots 25 and -3 and rule 3 names slot 0; with no slots none of them can
    // hold, so the default '+' accepts.
    EXPECT_TRUE(evaluateDecision(rules, AttributeSlots(false), 0)) << "no slots at all";
    EXPECT_FALSE(evaluateDecision(rulesFrom("1 0 <= 100 +\n0 -\n"), AttributeSlots(false), 0))
        << "no slots: no condition holds, the default decides";
    EXPECT_FALSE(evaluateDecision(rules, AttributeSlots(true), 0)) << "-10000 <= 100";
}

// A draw is kept when some values of the sites not drawn yet still make the
// rules say '+'.
TEST_F(DecisionRulesTest, DecidesByWhatTheRulesCouldStillSay)
{
    // Learned for "narrow (att0 <= 15) and low (att1 <= 15)".
    const auto narrowAndLow = rulesFrom("2 1 <= 10.6327 0 <= 14.949 +\n0 -\n");
    // Any att1 <= 3 is also <= 5, so the '-' rule above always fires first and the '+' rule can
    // never decide.
    const auto shadowed = rulesFrom("1 1 <= 5 -\n1 1 <= 3 +\n0 -\n");
    // Whatever att1 is drawn, one of the two '-' rules holds; only while att1 is missing does the
    // default '+' remain.
    const auto anyValueRejects = rulesFrom("1 1 <= 5 -\n1 1 > 5 -\n0 +\n");
    const auto exclusive = rulesFrom("2 1 <= 2 1 >= 3 +\n0 -\n");
    const auto exact = rulesFrom("1 1 == 0.25 +\n0 -\n");
    const auto neighbours = rulesFrom("2 1 > 1 1 < 1.0000001 +\n0 -\n");  // the next float after 1
    const auto nearly = rulesFrom("2 1 > 1 1 < 1.0000003 +\n0 -\n");
    const auto noSuchSlot = rulesFrom("1 25 <= 5 +\n0 -\n");
    struct Case {
        const char* what;
        const std::vector<DecisionRule>& rules;
        AttributeSlots slots;
        int index;
        bool accepted;
    } cases[] = {
        {"narrow: a low att1 can still follow", narrowAndLow, slotsWith({{0, 14}}), 0, true},
        {"too wide: no att1 helps", narrowAndLow, slotsWith({{0, 16}}), 0, false},
        {"low after narrow", narrowAndLow, slotsWith({{0, 14}, {1, 10}}), 1, true},
        {"high after narrow", narrowAndLow, slotsWith({{0, 14}, {1, 11}}), 1, false},
        {"low first, att0 still open", narrowAndLow, slotsWith({{1, 10}}), 1, true},
        {"high first", narrowAndLow, slotsWith({{1, 11}}), 1, false},
        {"a site no rule reads is free", narrowAndLow, slotsWith({{5, 3}}), 5, true},
        {"...until an inherited value rules '+' out", narrowAndLow, slotsWith({{0, 16}, {5, 3}}), 5, false},
        {"a '+' rule that an earlier '-' rule shadows", shadowed, slotsWith({{0, 1}}), 0, false},
        {"att1 may never be drawn: no condition holds on '?'", anyValueRejects, slotsWith({{0, 1}}), 0, true},
        {"once drawn, every att1 is rejected", anyValueRejects, slotsWith({{1, 2}}), 1, false},
        {"conditions that exclude each other", exclusive, slotsWith({{0, 1}}), 0, false},
        {"the exact value of '==' is tried", exact, slotsWith({{0, 1}}), 0, true},
        {"no float lies between neighbours", neighbours, slotsWith({{0, 1}}), 0, false},
        {"a float lies between", nearly, slotsWith({{0, 1}}), 0, true},
        {"a slot the component lacks never holds a value", noSuchSlot, slotsWith({{0, 1}}), 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(evaluateDecision(c.rules, c.slots, c.index), c.accepted) << c.what;
}

// On rule lists about one site, wherever the first-condition evaluation lets
// a draw through sooner or later, both give the same answer for every value;
// where it rejects every value, it redraws for ever, and the new one accepts.
TEST_F(DecisionRulesTest, AgreesWithTheFirstConditionEvaluationWhereverItsRedrawsEnd)
{
    const char* lists[] = {
        "1 0 <= 0.5 +\n0 -\n",
        "1 0 <= 0.5 -\n0 +\n",
        "1 0 > 0.75 -\n1 0 >= 0.25 +\n0 -\n",
        "2 0 >= 0.2 0 < 0.4 +\n1 0 == 0.9 +\n0 -\n",
        "1 0 < 0.3 -\n1 0 > 0.6 -\n0 +\n",
        "1 0 = 0.5 +\n0 +\n",
        "0 +\n",
    };
    // The 21 draws run 0, 0.05, ... 1.
    std::vector<float> draws;  // every threshold above is one of them
    for (int k = 0; k <= 20; ++k)
        draws.push_back(static_cast<float>(k) / 20.0f);
    int agreed = 0, mended = 0;
    for (const char* list : lists) {
        const auto rules = rulesFrom(list);
        // Slot 0 when site 1 draws: not drawn yet, or a value that site 0 kept.
        std::vector<float> kept = {MISSING_ATTRIBUTE};
        for (float x : draws)
            if (firstConditionEvaluation(rules, slotsWith({{0, x}}), 0))
                kept.push_back(x);
        for (int site : {0, 1}) {
            // At site 0, slot 0 is the site itself, so it starts out missing.
            for (float slot0 : site == 0 ? std::vector<float>{MISSING_ATTRIBUTE} : kept) {
                AttributeSlots slots = slotsWith({{0, slot0}});
                bool ends = false;
                for (float x : draws) {
                    slots[site] = x;
                    // ends is true when the reference accepts at least one draw, so its redrawing
                    // stops. For example, with the list "1 0 <= 0.5 +\n0 -" at site 1, no rule's
                    // first condition is att1, so the default '-' rejects every draw; the new
                    // evaluation must accept them all.
                    ends = ends || firstConditionEvaluation(rules, slots, site);
                }
                for (float x : draws) {
                    slots[site] = x;
                    const bool accepted = evaluateDecision(rules, slots, site);
                    if (ends)
                        EXPECT_EQ(accepted, firstConditionEvaluation(rules, slots, site))
                            << list << "site " << site << ", slot 0 " << slot0 << ", draw " << x;
                    else
                        EXPECT_TRUE(accepted) << list << "site " << site << ", slot 0 " << slot0;
                    (ends ? agreed : mended) += 1;
                }
            }
        }
    }
    // Both branches must have been exercised, so neither check is vacuous.
    EXPECT_GT(agreed, 0);
    EXPECT_GT(mended, 0);
}

// A hand-made list that no learner prints: 40 rules, each escaped through
// att1 or att2 without closing the other escapes, before a '+' rule that
// never holds: 2^40 ways to try. The search gives up after a bounded number
// of steps and lets the draw through.
TEST_F(DecisionRulesTest, AHugeSearchEndsAndAccepts)
{
    std::string text;
    for (int r = 0; r < 40; ++r) {
        const std::string t = std::to_string(100 - r);
        // The thresholds fall from 100 to 61. Each '-' rule fires when both att1 and att2 reach
        // its threshold, so escaping it means keeping att1 or att2 below it: two choices per rule.
        text += "2 1 >= " + t + " 2 >= " + t + " -\n";
    }
    // The '+' rule needs att0 <= 1 and att0 >= 2 at once, so it never holds and every path through
    // the 40 choices fails.
    text += "2 0 <= 1 0 >= 2 +\n0 -\n";
    EXPECT_TRUE(evaluateDecision(rulesFrom(text), slotsWith({{0, 0.5f}}), 0));
    // takeSearchLimitHits returns the hits since its last call and resets the count, hence 1 and
    // then 0.
    EXPECT_EQ(takeSearchLimitHits(), 1);
    EXPECT_EQ(takeSearchLimitHits(), 0);
}

// The sites listed are the attributes that any condition names, each once and in increasing order;
// a list that can never say '+' gets "rejecting every draw".
TEST_F(DecisionRulesTest, SwitchingOnSaysWhichRulesAreInForce)
{
    struct Case {
        std::vector<DecisionRule> rules;
        const char* line;
    } cases[] = {
        {{}, "Decision rules on: no rules loaded, every draw is kept"},
        {rulesFrom("0 +\n"), "Decision rules on: 1 rule in force, about no site"},
        {rulesFrom("0 -\n"), "Decision rules on: 1 rule in force, about no site, rejecting every draw"},
        {rulesFrom("2 2 <= 14.9 0 >= 0.3 +\n1 1 <= -1 +\n1 0 > 3 -\n0 -\n"),
         "Decision rules on: 4 rules in force, about att0, att1, att2"},
        {rulesFrom("2 1 <= 2 1 >= 3 +\n0 -\n"),
         "Decision rules on: 2 rules in force, about att1, rejecting every draw"},
        {rulesFrom("1 25 <= 5 +\n0 -\n"),
         "Decision rules on: 2 rules in force, about att25, rejecting every draw"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decisionRulesSummary(c.rules), c.line);

    // toggleDecisionRules flips the flag it is given. It prints the summary for these rules when
    // switching on and nothing when switching off.
    decisionRules = rulesFrom("1 3 <= 0.5 +\n0 -\n");
    ::testing::internal::CaptureStdout();
    toggleDecisionRules(decisionRulesEnabled);
    EXPECT_TRUE(decisionRulesEnabled);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Decision rules on: 2 rules in force, about att3\n");
    ::testing::internal::CaptureStdout();
    toggleDecisionRules(decisionRulesEnabled);
    EXPECT_FALSE(decisionRulesEnabled);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << "switching off prints nothing";
}

TEST_F(DecisionRulesTest, ReadingStopsAtTheDefaultRuleOrFailsOnAMalformedFile)
{
    // The rule after the default is never read, so two rules come back.
    const auto rules = rulesFrom("2 3 <= 12.5 0 >= 1.2 +\n0 -\n1 0 > 2 +\n");
    ASSERT_EQ(rules.size(), 2u);
    ASSERT_EQ(rules[0].sets.size(), 2u);
    EXPECT_EQ(rules[0].sets[1].att, 0);
    EXPECT_EQ(rules[0].sets[1].op, ">=");
    EXPECT_FLOAT_EQ(rules[0].sets[1].val, 1.2f);
    EXPECT_EQ(rules[0].classLabel, '+');
    EXPECT_EQ(rules[1].classLabel, '-');

    WorkingFolder scratch;
    std::vector<DecisionRule> read;
    EXPECT_FALSE(readDecisionRules("missing.txt", read));
    // In order, these are rejected: an empty file, a missing default rule, a line cut short, a
    // condition count larger than the conditions given, a non-numeric attribute, a non-numeric
    // value, a class other than '+' or '-', and text with no rules.
    for (const char* text : {"", "1 0 <= 0.5 +\n", "1 0 <= 0.5", "2 0 <= 0.5 +\n0 -\n",
                             "1 x <= 0.5 +\n0 -\n", "1 0 <= half +\n0 -\n", "0 ?\n", "junk"}) {
        writeText("bad.txt", text);
        EXPECT_FALSE(readDecisionRules("bad.txt", read)) << text;
    }
}

TEST_F(DecisionRulesTest, ConvertsARealLearnerListing)
{
    WorkingFolder scratch;
    EXPECT_EQ(convertRules(LISTING, "temp.txt"), ConversionResult::Converted);
    // Each learner condition becomes attribute, operator and value; the class becomes '+' or '-',
    // and the default rule becomes "0 -".
    EXPECT_EQ(fileText("temp.txt"), "2 2 <= 14.9753 0 >= 0.300604 +\n1 1 <= -1.01495 +\n0 -\n");
}

TEST_F(DecisionRulesTest, ConversionCasesAndFaults)
{
    struct Case {
        const char* what;
        const char* listing;
        ConversionResult result;
        const char* output;  // the rule file afterwards
    } cases[] = {
        {"default rule alone", "JRIP rules:\n===\n\n => class=- (12.0/0.0)\n\nNumber of Rules : 1\n",
         ConversionResult::Converted, "0 -\n"},
        {"the line after the marker is skipped",
         "junk\r\nJRIP rules:\r\n(att0 <= 1) => class=+ (1.0/0.0)\r\n"
         "(att1 > 2) and\n(att0 >= -0.5) => class=+ (3.0/1.0)\n => class=- (9.0/0.0)\nNumber\n",
         ConversionResult::Converted, "2 1 > 2 0 >= -0.5 +\n0 -\n"},
        {"no marker", "(att0 <= 1) => class=+ (1.0/0.0)\nNumber\n", ConversionResult::NoRules, "old"},
        {"no rule before Number", "JRIP rules:\n===\nNumber of Rules : 0\n", ConversionResult::NoRules, "old"},
        {"cut short", "JRIP rules:\n===\n(att0 <= 1) => class=+ (1.0/0.0)\n", ConversionResult::Malformed, "old"},
        {"cut inside a condition", "JRIP rules:\n===\n(att0 <=", ConversionResult::Malformed, "old"},
        {"short condition word", "JRIP rules:\n===\n(at <= 1) => class=+ (1/0)\nNumber\n",
         ConversionResult::Malformed, "old"},
        {"short class word", "JRIP rules:\n===\n => + (1/0)\nNumber\n", ConversionResult::Malformed, "old"},
        {"empty file", "", ConversionResult::NoRules, "old"},
    };
    WorkingFolder scratch;
    for (const Case& c : cases) {
        writeText("listing.txt", c.listing);
        // On any result other than Converted, temp.txt must still read "old".
        writeText("temp.txt", "old");
        EXPECT_EQ(convertRules("listing.txt", "temp.txt"), c.result) << c.what;
        EXPECT_EQ(fileText("temp.txt"), c.output) << c.what;
    }
    EXPECT_EQ(convertRules("missing.txt", "temp.txt"), ConversionResult::InputNotFound);
}

TEST_F(DecisionRulesTest, LoadRulesReplacesTheRulesOrKeepsThePreviousOnes)
{
    WorkingFolder scratch;
    // Places are given for sites 0 and 2 only, so att1 is reported as not a random choice.
    numberedSitePlaces = {{0, "town.grammar:1:20 rand(8, 16)"}, {2, "town.grammar:3:4 choice of facade (0.7, 0.3)"}};
    ::testing::internal::CaptureStdout();
    loadRules(LISTING);
    // loadRules prints each rule in words, with '+' as good and '-' as bad, and then one line for
    // each of att0, att1 and att2.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Opening " + LISTING + "\n"
              "Loaded 3 rules:\n"
              "  good when att2 is at most 14.9753 and att0 is at least 0.300604\n"
              "  good when att1 is at most -1.01495\n"
              "  otherwise bad\n"
              "att0: town.grammar:1:20 rand(8, 16)\n"
              "att1: not a random choice of the grammars loaded\n"
              "att2: town.grammar:3:4 choice of facade (0.7, 0.3)\n");
    ASSERT_EQ(decisionRules.size(), 3u);
    EXPECT_EQ(decisionRules[1].sets[0].att, 1);
    // The converted rules of the good load, compared after each failed load below.
    const std::string good = fileText("temp.txt");

    struct Case {
        const char* listing;
        const char* line;
    } cases[] = {
        {"no rules here\n", "No rules found in listing.txt: previous rules kept\n"},
        {"JRIP rules:\n===\n(att0 <= 1) => class=+ (1.0/0.0)\n",
         "Rules in listing.txt are cut short or malformed: previous rules kept\n"},
        // Converts, but the rule file would hold no default rule.
        {"JRIP rules:\n===\n(att0 <= 1) => class=+ (1.0/0.0)\nNumber\n",
         "Malformed rules in listing.txt: previous rules kept\n"},
    };
    for (const Case& c : cases) {
        writeText("listing.txt", c.listing);
        ::testing::internal::CaptureStdout();
        loadRules("listing.txt");
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), std::string("Opening listing.txt\n") + c.line);
        EXPECT_EQ(decisionRules.size(), 3u);
        // After every failure both the rules in memory and temp.txt still match the good load.
        EXPECT_EQ(fileText("temp.txt"), good);
    }
    ::testing::internal::CaptureStdout();
    loadRules("missing.txt");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Opening missing.txt\nCannot open missing.txt: previous rules kept\n");
    EXPECT_EQ(decisionRules.size(), 3u);
}
