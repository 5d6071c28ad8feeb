// The learning loop end to end with the real rule learner: label generated
// buildings by their height, learn rules from out.arff, load them back and
// see later generations keep to the preference.
#include "engine/commands.h"
#include "grammar/loader.h"
#include "rules/rule_conversion.h"

#include "engine_fixtures.h"

#include <cstdlib>
#include <string>

namespace {

constexpr float PREFERRED_HEIGHT = 19.6f;  // "+" at most this high: about 60 % of rand(4, 30)

// The height of the shown building: the extent of its side faces.
float shownHeight()
{
    float height = 0;
    for (const BuildingComponent& c : buildings.at(0).components)
        if (c.symbol == "terminal" && c.size[1] > height)
            height = c.size[1];
    return height;
}

// Share of `count` generated buildings that keep to the preference.
double keptShare(int count)
{
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        generateBuilding();
        kept += shownHeight() <= PREFERRED_HEIGHT;
    }
    return static_cast<double>(kept) / count;
}

}  // namespace

using LearningLoopTest = EngineTest;

TEST_F(LearningLoopTest, LearnedRulesSteerLaterBuildings)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "runs once, in the plain build";
#endif
    WorkingFolder scratch;
    attributeCount = 0;
    ::testing::internal::CaptureStdout();
    loadGrammar(std::string(SOURCE_DIR) + "/tests/fixtures/learning.grammar");
    keyCommand('n', 0, 0);
    seedRandom(2024);
    for (int i = 0; i < 300; ++i) {
        keyCommand(' ', 0, 0);
        keyCommand(shownHeight() <= PREFERRED_HEIGHT ? '+' : '-', 0, 0);
    }
    const double before = keptShare(500);
    const std::string learner = std::string("java -cp ") + JRIP_TEST_JAR
                              + " weka.classifiers.rules.JRip -no-cv -t out.arff > jrip.txt 2>&1";
    ASSERT_EQ(std::system(learner.c_str()), 0) << "the rule learner did not run";
    loadRules("jrip.txt");
    decisionRulesEnabled = true;
    const double after = keptShare(500);
    const std::string output = ::testing::internal::GetCapturedStdout();

    EXPECT_EQ(output.find("previous rules kept"), std::string::npos) << output;
    EXPECT_GE(decisionRules.size(), 2u);
    EXPECT_GT(before, 0.5);
    EXPECT_LT(before, 0.7);
    EXPECT_GT(after, 0.95) << "before " << before;
}
