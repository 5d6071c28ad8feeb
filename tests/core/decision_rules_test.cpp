#include "rules/decision_rules.h"
#include "rules/rule_conversion.h"

#include "engine_fixtures.h"


namespace {

using DecisionRulesTest = EngineTest;

std::vector<DecisionRule> rulesFrom(const std::string& text)
{
    WorkingFolder scratch;
    writeText("rules.txt", text);
    std::vector<DecisionRule> rules;
    EXPECT_TRUE(readDecisionRules("rules.txt", rules)) << text;
    return rules;
}

const std::string LISTING = std::string(SOURCE_DIR) + "/tests/fixtures/jrip_listing.txt";

}  // namespace

TEST_F(DecisionRulesTest, FirstApplyingRuleThatHoldsDecidesElseTheLast)
{
    const auto simple = rulesFrom("1 0 <= 0.5 +\n0 -\n");
    const auto pair = rulesFrom("1 0 <= 0.5 +\n2 1 >= 2 0 < 5 -\n0 +\n");
    const auto equalSign = rulesFrom("1 0 = 0.5 +\n1 0 == 0.25 +\n0 -\n");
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
        {"att1 falls to the default", simple, 0.3f, 0, 1, false},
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
    EXPECT_TRUE(evaluateDecision(rules, AttributeSlots(false), 0)) << "no slots at all";
    EXPECT_FALSE(evaluateDecision(rules, AttributeSlots(true), 0)) << "-10000 <= 100";
}

TEST_F(DecisionRulesTest, ReadingStopsAtTheDefaultRuleOrFailsOnAMalformedFile)
{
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
        writeText("temp.txt", "old");
        EXPECT_EQ(convertRules("listing.txt", "temp.txt"), c.result) << c.what;
        EXPECT_EQ(fileText("temp.txt"), c.output) << c.what;
    }
    EXPECT_EQ(convertRules("missing.txt", "temp.txt"), ConversionResult::InputNotFound);
}

TEST_F(DecisionRulesTest, LoadRulesReplacesTheRulesOrKeepsThePreviousOnes)
{
    WorkingFolder scratch;
    ::testing::internal::CaptureStdout();
    loadRules(LISTING);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Opening " + LISTING + "\n");
    ASSERT_EQ(decisionRules.size(), 3u);
    EXPECT_EQ(decisionRules[1].sets[0].att, 1);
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
        EXPECT_EQ(fileText("temp.txt"), good);
    }
    ::testing::internal::CaptureStdout();
    loadRules("missing.txt");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Opening missing.txt\nCannot open missing.txt: previous rules kept\n");
    EXPECT_EQ(decisionRules.size(), 3u);
}
