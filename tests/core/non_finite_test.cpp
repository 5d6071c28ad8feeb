// Numbers that are not numbers: draws, sizes, positions and angles made
// infinite or NaN by a grammar (1 / 0, 0 / 0, overflow). They never crash,
// keep the building's bounds finite, and reach out.arff only as "?".
#include "session/commands.h"
#include "session/grammar_file.h"
#include "engine_fixtures.h"

#include <cmath>

namespace {

class NonFinite : public EngineTest {
protected:
    std::string press(char key)
    {
        ::testing::internal::CaptureStdout();
        keyCommand(key, 0, 0);
        return ::testing::internal::GetCapturedStdout();
    }
    void TearDown() override
    {
        clearGrammar();
        forgetGrammarFile();
        EngineTest::TearDown();
    }
    void load(const std::string& text)
    {
        writeText("g.grammar", text);
        ::testing::internal::CaptureStdout();
        loadGrammar("g.grammar");
        const std::string out = ::testing::internal::GetCapturedStdout();
        ASSERT_GT(loadedGrammar.ruleCount, 0) << out;
    }
};

struct Case {
    const char* name;
    std::string grammar;
};

// Each grammar draws once per component at the first attribute site, and
// the draw, or what it sets, is not finite.
const Case cases[] = {
    {"draw bound 1 / 0", "1: lot -> Size(rand(1, 1 / 0), 3, 4) { box } end"},
    {"draw bound 0 / 0", "1: lot -> Size(3, rand(0 / 0, 1), 4) { box } end"},
    {"overflowing bound", "1: lot -> Size(3, 4, rand(" + std::string(38, '9') + " * 10, 1)) { box } end"},
    {"constant beyond float", "1: lot -> Translate(rand(1" + std::string(39, '0') + ", 2), 0, 0) Replace(box) end"},
    {"angle", "1: lot -> RY(rand(1 / 0, 2 / 0)) Replace(box) end"},
    {"subdivision", "1: lot -> Subdiv(X, rand(1, 1 / 0), 1^) { a | b } end"},
};

TEST_F(NonFinite, NeverReachTheLearningFileNorTheBounds)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkingFolder folder;
        attributeCount = 0;
        load(c.grammar);
        press(' ');
        ASSERT_EQ(buildings.size(), 1u);
        const Building& building = buildings[0];
        ASSERT_FALSE(building.components.empty());
        for (float bound : building.bounds)
            EXPECT_TRUE(std::isfinite(bound));

        press('n');
        const std::string said = press('+');
        const std::string file = fileText("out.arff");
        EXPECT_EQ(file.find("inf"), std::string::npos) << file;
        EXPECT_EQ(file.find("nan"), std::string::npos) << file;
        // The building's comment and one row per component, each whole; said
        // once for the labelling.
        const std::string data = file.substr(file.find("@data\n% building\n") + 17);
        const size_t rows = building.components.size();
        EXPECT_EQ(std::count(data.begin(), data.end(), '\n'), long(rows));
        EXPECT_EQ(said, std::to_string(rows) + " drawn values are not finite numbers: written to out.arff as missing (?)\n" +
                            std::to_string(rows) + (rows == 1 ? " row" : " rows") + " labelled good in out.arff\n");
    }
}

TEST_F(NonFinite, FiniteComponentsKeepTheBoundsOfTheOthers)
{
    BuildingComponent good = makeLot(1, 2, 3), far = makeLot(0, 0, 0), turned = makeLot(0, 0, 0);
    far.position[0] = 3e38f;
    far.size[0] = 3e38f;  // the far corner overflows
    turned.rotation[1] = std::nanf("");
    const Building building({good, far, turned});
    const float expected[6] = {1, 2, 3, 21, 2, 23};
    for (int k = 0; k < 6; ++k)
        EXPECT_FLOAT_EQ(building.bounds[k], expected[k]) << k;
    EXPECT_TRUE(isFinite(good));
    EXPECT_FALSE(isFinite(far));
    EXPECT_FALSE(isFinite(turned));
}

}  // namespace
