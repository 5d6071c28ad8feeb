// The graphics-card commands under test: a temporary working folder with
// copies of the repository's shaders (so the checkout's generated shader is
// left alone), the record buffers, the installed keys, and helpers to load
// grammars, press keys and compare the boxes of components.
#pragma once

#include "session/commands.h"
#include "engine/engine_state.h"
#include "engine/random.h"
#include "gpu/feedback.h"
#include "gpu/gpu_runs.h"
#include "session/gpu_commands.h"
#include "gl/transform_feedback.h"
#include "gpu/shader_generator.h"
#include "gl/gl_wrappers.h"
#include "tests/gl/gl_context.h"
#include "tests/temp_file.h"
#include "tests/test_grammar.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;

// Runs the GPU commands in a temporary working folder holding copies of the
// repository's shaders, so the generated shader of the checkout stays as it is.
class GpuCommands : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!haveGlContext())
            return;
        workFolder = std::make_unique<WorkingFolder>();
        fs::create_directory("shaders");
        for (const char* name : {"geombasis.txt", "pass.vert", "pass.frag"})
            fs::copy_file(fs::path(SOURCE_DIR) / "shaders" / name, fs::path("shaders") / name);
        static bool resourcesMade = false;  // once per process, as the window does
        if (!resourcesMade)
            createFeedbackResources();
        resourcesMade = true;
        installGpuCommands();
    }

    static void TearDownTestSuite() { workFolder.reset(); }

    void SetUp() override
    {
        REQUIRE_GL_CONTEXT();
        seedRandom(1);
        releaseFeedbackProgram();  // every test starts before key '5'
        buildings.clear();
    }

    // Loads the grammar as the program's grammar; released by the fixture.
    void load(TestGrammar& grammar)
    {
        loadedGrammar = *grammar.grammar;
        loadedGrammar.ruleCount = grammar.grammar->ruleCount;
    }

    void TearDown() override { loadedGrammar = Grammar{}; }

    static std::string press(char key)
    {
        testing::internal::CaptureStdout();
        keyCommand(key, 0, 0);
        return testing::internal::GetCapturedStdout();
    }

    static inline std::unique_ptr<WorkingFolder> workFolder;
};

// A component's box, rounded to 1e-4, for comparisons that ignore order.
struct Box {
    std::vector<float> position, size, rotation;
    std::string texture;
    bool operator==(const Box& o) const
    {
        return position == o.position && size == o.size && rotation == o.rotation &&
               texture == o.texture;
    }
    bool operator<(const Box& o) const
    {
        return std::tie(position, size, rotation, texture) <
               std::tie(o.position, o.size, o.rotation, o.texture);
    }
};

inline std::ostream& operator<<(std::ostream& out, const Box& b)
{
    auto triple = [&](const std::vector<float>& v) { out << "(" << v[0] << ", " << v[1] << ", " << v[2] << ")"; };
    triple(b.position);
    triple(b.size);
    triple(b.rotation);
    return out << " '" << b.texture << "'";
}

inline std::vector<float> rounded(const float* v)
{
    std::vector<float> out;
    for (int k = 0; k < 3; k++)
        out.push_back(std::round(v[k] * 1e4f) / 1e4f + 0.0f);  // + 0 folds -0 into 0
    return out;
}

inline std::vector<Box> boxes(const std::vector<BuildingComponent>& components)
{
    std::vector<Box> out;
    for (const BuildingComponent& c : components)
        out.push_back({rounded(c.position), rounded(c.size), rounded(c.rotation), c.texture});
    std::sort(out.begin(), out.end());
    return out;
}

inline std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        out.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return out;
}

