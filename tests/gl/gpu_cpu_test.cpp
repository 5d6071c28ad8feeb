#include "tests/gl/gpu_fixture.h"

#include "scene/component_mesh.h"
#include "engine/operations.h"
#include "session/grammar_file.h"
#include "tests/expression_cases.h"

// The two paths agree on every box when the derivation is deterministic and
// ends within the graphics card's pass count. Order differs (depth first on
// the processor, pass by pass on the card), so boxes are matched as sets.
class GrammarFiles : public GpuCommands {
protected:
    void SetUp() override
    {
        GpuCommands::SetUp();
    }

    void TearDown() override { quiet([] { clearGrammar(); }); }

    template <class F>
    static std::string quiet(F f)
    {
        testing::internal::CaptureStdout();
        f();
        return testing::internal::GetCapturedStdout();
    }

    static void loadFile(const fs::path& path)
    {
        quiet([&] { loadGrammar(path.string()); });
    }
};

static bool near(const float* a, const float* b)
{
    for (int k = 0; k < 3; k++)
        if (!(std::fabs(a[k] - b[k]) <= 1e-4f))
            return false;
    return true;
}

// Every processor box has its own card box within 1e-4, with the same
// texture and mesh, and none is left over.
static ::testing::AssertionResult sameBoxes(const std::vector<BuildingComponent>& cpu,
                                           const std::vector<BuildingComponent>& gpu)
{
    std::vector<bool> used(gpu.size(), false);
    for (const BuildingComponent& c : cpu) {
        bool found = false;
        for (size_t i = 0; i < gpu.size() && !found; i++) {
            const BuildingComponent& g = gpu[i];
            if (!used[i] && near(c.position, g.position) && near(c.size, g.size) &&
                near(c.rotation, g.rotation) && c.texture == g.texture && c.mesh == g.mesh &&
                c.shape == g.shape && c.symbol == g.symbol)
                used[i] = found = true;
        }
        if (!found)
            return ::testing::AssertionFailure() << "no card box for " << boxes({c})[0];
    }
    if (cpu.size() != gpu.size())
        return ::testing::AssertionFailure()
               << cpu.size() << " boxes on the processor, " << gpu.size() << " on the card";
    return ::testing::AssertionSuccess();
}

TEST_F(GrammarFiles, DeterministicGrammarsBuildTheSameBoxesOnBothPaths)
{
    for (const char* name : {"tests/gl/grammars/facade.grammar", "tests/gl/grammars/turned.grammar",
                             "tests/gl/grammars/turned_faces.grammar",
                             "tests/gl/grammars/wings.grammar", "tests/gl/grammars/words.grammar",
                             "tests/gl/grammars/own_turns.grammar",
                             "grammars/hiphouse.grammar", "grammars/shops.grammar", "grammars/tower.grammar"}) {
        SCOPED_TRACE(name);
        loadFile(fs::path(SOURCE_DIR) / name);
        ASSERT_GT(loadedGrammar.ruleCount, 0);
        press(' ');
        ASSERT_EQ(buildings.size(), 1u);
        std::vector<BuildingComponent> cpu = buildings[0].components;
        EXPECT_EQ(press('5'), "Generating the shader\n\n\n");
        press('s');
        ASSERT_EQ(buildings.size(), 1u);
        EXPECT_TRUE(sameBoxes(cpu, buildings[0].components));
    }
}

// Parts that do not fit are scaled to fit alike on both paths: none is
// negative, and each starts where the one before it ends.
TEST_F(GrammarFiles, OverfullSplitsFitTheirScopeOnBothPaths)
{
    loadFile(fs::path(SOURCE_DIR) / "tests/gl/grammars/overfull.grammar");
    press(' ');
    ASSERT_EQ(buildings.size(), 1u);
    const std::vector<BuildingComponent> cpu = buildings[0].components;
    EXPECT_EQ(cpu.size(), 2u + 2 * 5 + 1 + 3);
    press('5');
    press('s');
    ASSERT_EQ(buildings.size(), 1u);
    const std::vector<BuildingComponent> gpu = buildings[0].components;
    EXPECT_TRUE(sameBoxes(cpu, gpu));
    for (const BuildingComponent& c : gpu)
        for (int k = 0; k < 3; k++)
            EXPECT_GE(c.size[k], 0.0f) << boxes({c})[0];
}

// Model on the card gives the component the asset the processor gives it,
// read at the grammar's load from the working folder's assets/.
TEST_F(GrammarFiles, AssetsAreCarriedAlikeOnBothPaths)
{
    fs::copy(fs::path(SOURCE_DIR) / "assets", "assets");
    loadFile(fs::path(SOURCE_DIR) / "tests/gl/grammars/assets.grammar");
    press(' ');
    ASSERT_EQ(buildings.size(), 1u);
    const std::vector<BuildingComponent> cpu = buildings[0].components;
    size_t carried = 0;
    for (const BuildingComponent& c : cpu)
        carried += c.mesh != NO_MESH;
    EXPECT_EQ(carried, 1 + 2 * (4 + 3)) << "a chimney and a window a bay";
    press('5');
    press('s');
    ASSERT_EQ(buildings.size(), 1u);
    EXPECT_TRUE(sameBoxes(cpu, buildings[0].components));
    fs::remove_all("assets");
}

TEST_F(GrammarFiles, EverySampleGrammarCompilesAndLinks)
{
    int samples = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(SOURCE_DIR) / "grammars")) {
        if (entry.path().extension() != ".grammar")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        loadFile(entry.path());
        EXPECT_GT(loadedGrammar.ruleCount, 0);
        EXPECT_EQ(press('5'), "Generating the shader\n\n\n");
        GLint linked = 0;
        glGetProgramiv(feedbackProgram->getId(), GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);
        samples++;
    }
    EXPECT_GE(samples, 2);
}

TEST_F(GrammarFiles, BenchmarkKeysAverageFiftyRunsOfEachPath)
{
    loadFile(fs::path(SOURCE_DIR) / "tests/gl/grammars/facade.grammar");
    press('5');
    for (char key : {'8', '9'}) {
        SCOPED_TRACE(key);
        std::vector<std::string> out = lines(press(key));
        ASSERT_GE(out.size(), 2u);
        EXPECT_EQ(out[out.size() - 2], "Average components: 23");
        EXPECT_EQ(out.back().rfind("Average times: ", 0), 0u) << out.back();
    }
}

TEST_F(GrammarFiles, CityGivesOneBuildingPerLotWithItsOwnComponents)
{
    loadFile(fs::path(SOURCE_DIR) / "tests/gl/grammars/facade.grammar");
    press('5');
    std::vector<std::string> out = lines(press('g'));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[2].rfind("Generated components: 828 in ", 0), 0u) << out[2];
    ASSERT_EQ(buildings.size(), 36u);
    for (int lot = 0; lot < 36; lot++) {
        ASSERT_EQ(buildings[lot].components.size(), 23u) << "lot " << lot;
        // The roof, turned -90 degrees about x, lies over its own lot: (x, -z - 10, 8).
        auto top = std::find_if(buildings[lot].components.begin(), buildings[lot].components.end(),
                                [](const BuildingComponent& c) { return c.texture == "roof.bmp"; });
        ASSERT_NE(top, buildings[lot].components.end());
        EXPECT_FLOAT_EQ(top->position[0], float(lot % 6) * 30) << "lot " << lot;
        EXPECT_FLOAT_EQ(top->position[1], -float(lot / 6) * 30 - 10) << "lot " << lot;
        EXPECT_FLOAT_EQ(top->position[2], 8.0f) << "lot " << lot;
    }
}

// Each expression sizes one slice of the lot on both paths: slice k of a
// Subdiv along z is made Size(EXPRESSION, 1, 1) wide.
TEST_F(GrammarFiles, OperatorsAndFunctionsGiveTheHandValuesOnBothPaths)
{
    const size_t count = sizeof EXPRESSION_CASES / sizeof EXPRESSION_CASES[0];
    const size_t perGrammar = 8;
    for (size_t first = 0; first < count; first += perGrammar) {
        const size_t n = std::min(perGrammar, count - first);
        std::string text = "1: lot -> Subdiv(Z";
        for (size_t k = 0; k < n; ++k)
            text += ", 1";
        text += ") {";
        for (size_t k = 0; k < n; ++k)
            text += (k ? " | e" : " e") + std::to_string(k);
        text += " }\n";
        for (size_t k = 0; k < n; ++k)
            text += std::to_string(k + 2) + ": e" + std::to_string(k) + " -> Size("
                + EXPRESSION_CASES[first + k].text + ", 1, 1) { done }\n";
        TempFile file(text + "end\n");
        loadFile(file.path());
        ASSERT_EQ(loadedGrammar.ruleCount, int(n) + 1) << text;
        press(' ');
        std::vector<BuildingComponent> cpu = buildings.at(0).components;
        ASSERT_EQ(press('5'), "Generating the shader\n\n\n") << text;
        press('s');
        std::vector<BuildingComponent> gpu = buildings.at(0).components;
        for (const auto* path : {&cpu, &gpu}) {
            ASSERT_EQ(path->size(), n);
            for (const BuildingComponent& c : *path) {
                const ExpressionCase& e = EXPRESSION_CASES[first + size_t(std::lround(c.position[2]))];
                EXPECT_TRUE(closeTo(c.size[0], e.value))
                    << e.text << " gives " << c.size[0] << (path == &cpu ? " on the processor" : " on the card");
            }
        }
    }
}

// noise() reads one field on both paths: the field of the generator's seed
// as the run starts, so that the same seed gives the same sizes.
TEST_F(GrammarFiles, NoiseReadsTheSameFieldOnBothPaths)
{
    TempFile file("1: lot -> Repeat(X, 2) { a }\n"
                  "2: a -> Size(1 + noise(Scope.px / 3 + 0.3, 0.6, 0.2), 1 + noise(Scope.px / 7, 0.4), 1) { done }\n"
                  "end\n");
    loadFile(file.path());
    seedRandom(4321);
    press(' ');
    const std::vector<BuildingComponent> cpu = buildings.at(0).components;
    ASSERT_EQ(cpu.size(), 10u);
    float spread = 0;
    for (const BuildingComponent& c : cpu)
        spread = std::max(spread, std::fabs(c.size[0] - cpu[0].size[0]));
    EXPECT_GT(spread, 0.05f) << "the field varies along the row";
    press('5');
    seedRandom(4321);
    press('s');
    EXPECT_TRUE(sameBoxes(cpu, buildings.at(0).components));
}

// A grammar with rule parameters or occluded() is derived on the processor
// by the card's keys, after one line that says why; the shader still builds.
TEST_F(GrammarFiles, WordsTheCardCannotDeriveAreDerivedOnTheProcessor)
{
    loadFile(fs::path(SOURCE_DIR) / "tests/gl/grammars/processor_words.grammar");
    ASSERT_GT(loadedGrammar.ruleCount, 0);
    press(' ');
    const std::vector<BuildingComponent> cpu = buildings.at(0).components;
    EXPECT_EQ(press('5'), "The graphics card cannot derive the parameters of 'bay' (line 4): keys s and g derive "
                          "this grammar on the processor\nGenerating the shader\n\n\n");
    const std::string said = press('s');
    EXPECT_EQ(said.substr(0, said.find('\n') + 1),
              "The graphics card cannot derive the parameters of 'bay' (line 4): the building is derived on the "
              "processor\n");
    ASSERT_EQ(buildings.size(), 1u);
    EXPECT_TRUE(sameBoxes(cpu, buildings[0].components));
}
