// Rule statistics: counts of a small grammar worked out by hand, for a
// building and a city, and counting that changes nothing in the derivation.
#include "session/commands.h"
#include "engine/derivation.h"
#include "engine/rule_statistics.h"
#include "session/grammar_file.h"
#include "engine_fixtures.h"

#include <string>
#include <vector>

namespace {

// The lot splits into bay, bay and gap. Each bay is tiled along z into 20 / 5
// = 4 tiles (rule 2) and also makes one post (rule 6, which applies to the
// same bays). Every tile draws, and a draw in [0, 1] always falls below 2:
// the first alternative, 8 times. The gap is resized in place and, being
// rewritten, vanishes. Nothing makes "unused".
const char* const HAND_GRAMMAR =
    "1: lot -> Subdiv(X, 1^, 1^, 1^) { bay | bay | gap }\n"
    "2: bay -> Repeat(Z, 5) { tile }\n"
    "3: tile -> Texture(a.bmp) : 2 -> Replace(never) : 1\n"
    "4: gap -> Size(1^, 3, 1^)\n"
    "5: unused -> Size(1, 1, 1)\n"
    "6: bay -> Size(1^, 1^, 1^) { post }\n"
    "end\n";

class RuleStatisticsTest : public EngineTest {
protected:
    RuleStatistics statistics;

    void SetUp() override
    {
        EngineTest::SetUp();
        ruleStatistics = &statistics;
    }
    // EngineTest::TearDown runs SetUp again: stop counting after it.
    void TearDown() override
    {
        EngineTest::TearDown();
        ruleStatistics = nullptr;
    }

    static std::string quietly(char key)
    {
        testing::internal::CaptureStdout();
        keyCommand(key, 0, 0);
        return testing::internal::GetCapturedStdout();
    }

    std::string printed() const
    {
        testing::internal::CaptureStdout();
        printRuleStatistics(statistics);
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(RuleStatisticsTest, CountsWorkedOutByHand)
{
    EXPECT_EQ(printed(), "No rule statistics: nothing has been generated yet\n");
    TempFile file(HAND_GRAMMAR);
    testing::internal::CaptureStdout();
    loadGrammar(file.path());
    testing::internal::GetCapturedStdout();
    const std::string& f = file.path();

    quietly(' ');
    EXPECT_EQ(printed(), "Rule statistics of the last building (10 components):\n"
                             + f + ":1: lot: applied 1 time\n"
                             + f + ":2: bay: applied 2 times\n"
                             + f + ":3: tile: applied 8 times; alternatives chosen 8, 0 times\n"
                             + f + ":4: gap: applied 1 time\n"
                             + f + ":5: unused: never applied\n"
                             + f + ":6: bay: applied 2 times\n"
                             "Finished components by the symbol whose rule made them:\n"
                             "  bay gave 2: post 2\n"
                             "  tile gave 8: terminal 8\n");

    // A city counts all 36 lots, and only the last generation.
    quietly('c');
    EXPECT_EQ(printed(), "Rule statistics of the last city of 36 lots (360 components):\n"
                             + f + ":1: lot: applied 36 times\n"
                             + f + ":2: bay: applied 72 times\n"
                             + f + ":3: tile: applied 288 times; alternatives chosen 288, 0 times\n"
                             + f + ":4: gap: applied 36 times\n"
                             + f + ":5: unused: never applied\n"
                             + f + ":6: bay: applied 72 times\n"
                             "Finished components by the symbol whose rule made them:\n"
                             "  bay gave 72: post 72\n"
                             "  tile gave 288: terminal 288\n");

    // The graphics card is not counted: say so rather than show old counts.
    beginGeneration(BUILDING_GENERATION, false);
    EXPECT_EQ(printed(), "No rule statistics: the last generation ran on the graphics card\n");
}

// The rule's one draw r = g / 32767 picks alternative 1 below 0.5,
// alternative 2 from 0.5 to below 0.7, and nothing from 0.7 on.
TEST_F(RuleStatisticsTest, DrawsThatChooseNothingAreCounted)
{
    TempFile file("1: lot -> Size(1, 1, 1) { a } : 0.5 -> Size(2, 2, 2) { b } : 0.2\nend\n");
    testing::internal::CaptureStdout();
    loadGrammar(file.path());
    testing::internal::GetCapturedStdout();
    const std::string rule = file.path() + ":1: lot: applied 1 time; alternatives chosen ";
    const struct {
        int g;  // 100 / 32767 = 0.003, 20000 / 32767 = 0.61, 30000 / 32767 = 0.92
        std::string line;
    } draws[] = {
        {100, rule + "1, 0 times\n"},
        {20000, rule + "0, 1 times\n"},
        {30000, rule + "0, 0 times, none 1 time (the shape was deleted)\n"},
    };
    for (const auto& draw : draws) {
        seedGiving(draw.g);
        quietly(' ');
        EXPECT_NE(printed().find(draw.line), std::string::npos) << draw.g << "\n" << printed();
    }
}

TEST_F(RuleStatisticsTest, CountingChangesNothing)
{
    testing::internal::CaptureStdout();
    loadGrammar(SOURCE_DIR "/grammars/townhouse.grammar");
    testing::internal::GetCapturedStdout();
    auto building = [] {
        seedRandom(4);
        std::vector<std::string> lines;
        for (const BuildingComponent& c : derive(loadedGrammar, makeLot(0, 0, 0)))
            lines.push_back(c.symbol + " " + c.texture + " " + std::to_string(c.position[0]) + " "
                            + std::to_string(c.position[1]) + " " + std::to_string(c.size[1]));
        return lines;
    };
    ruleStatistics = nullptr;
    const std::vector<std::string> plain = building();
    ruleStatistics = &statistics;
    statistics.start(loadedGrammar, "townhouse", "building");
    EXPECT_EQ(building(), plain);
    long finished = 0;
    for (const auto& [maker, bySymbol] : statistics.finished)
        for (const auto& [symbol, count] : bySymbol)
            finished += count;
    EXPECT_EQ(finished, static_cast<long>(plain.size()));
}

}  // namespace
