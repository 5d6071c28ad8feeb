// The learning loop end to end with the real rule learner: label generated
// buildings by a taste, learn rules from out.arff, load them back and see
// later generations keep to the taste.
#include "session/commands.h"
#include "session/grammar_file.h"
#include "rules/decision_rules.h"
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

bool lowEnough()
{
    return shownHeight() <= PREFERRED_HEIGHT;
}

// At least 17 high and faced in brick.
bool tallBrick()
{
    bool brick = false;
    for (const BuildingComponent& c : buildings.at(0).components)
        brick = brick || c.texture == "brick.bmp";
    return brick && shownHeight() >= 17;
}

// Generate and label `count` buildings by the taste.
void label(int count, bool (*taste)())
{
    for (int i = 0; i < count; ++i) {
        keyCommand(' ', 0, 0);
        keyCommand(taste() ? '+' : '-', 0, 0);
    }
}

// Share of `count` generated buildings that keep to the taste.
double keptShare(int count, bool (*taste)())
{
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        generateBuilding();
        kept += taste();
    }
    return static_cast<double>(kept) / count;
}

struct LoopRun {
    double before = 0, after = 0;  // shares keeping to the taste, without and with the rules
    std::string output;            // the console meanwhile
};

// In the current directory: load the fixture grammar, start out.arff, label
// `labels` buildings by the taste, run the rule learner, load its rules,
// switch them on as the window's button does, and measure both shares.
LoopRun runLearningLoop(const char* grammar, bool (*taste)(), int labels, int trials)
{
    LoopRun run;
    attributeCount = 0;
    ::testing::internal::CaptureStdout();
    loadGrammar(std::string(SOURCE_DIR) + "/tests/fixtures/" + grammar);
    keyCommand('n', 0, 0);
    seedRandom(2024);
    label(labels, taste);
    run.before = keptShare(trials, taste);
    const std::string learner = std::string("java -cp ") + JRIP_TEST_JAR
                              + " weka.classifiers.rules.JRip -no-cv -t out.arff > jrip.txt 2>&1";
    EXPECT_EQ(std::system(learner.c_str()), 0) << "the rule learner did not run";
    loadRules("jrip.txt");
    toggleDecisionRules(decisionRulesEnabled);
    run.after = keptShare(trials, taste);
    run.output = ::testing::internal::GetCapturedStdout();
    return run;
}

}  // namespace

using LearningLoopTest = EngineTest;

TEST_F(LearningLoopTest, LearnedRulesSteerLaterBuildings)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "runs once, in the plain build";
#endif
    WorkingFolder scratch;
    const LoopRun run = runLearningLoop("learning.grammar", lowEnough, 300, 500);

    EXPECT_EQ(run.output.find("previous rules kept"), std::string::npos) << run.output;
    EXPECT_GE(decisionRules.size(), 2u);
    EXPECT_GT(run.before, 0.5);
    EXPECT_LT(run.before, 0.7);
    EXPECT_GT(run.after, 0.95) << "before " << run.before;
}

// A taste that spans two random choices made on different shapes: the height
// drawn at the lot, and the facing chosen at the mass, which inherits the
// height. Rules learned from 30 labelled buildings hold at both draws, and no
// draw runs into the redraw limit.
TEST_F(LearningLoopTest, LearnsATasteSpanningTwoChoices)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "runs once, in the plain build";
#endif
    WorkingFolder scratch;
    const LoopRun run = runLearningLoop("two_sites.grammar", tallBrick, 30, 200);

    EXPECT_NE(run.output.find(", about att0, att1\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Decision rules rejected every redraw"), std::string::npos)
        << run.output;
    EXPECT_LT(run.before, 0.4);
    EXPECT_GE(run.after, 0.9) << "before " << run.before;
}
