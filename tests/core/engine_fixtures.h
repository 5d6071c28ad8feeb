// Helpers for engine tests: a fresh engine state, boxes, and a generator
// seeded to a chosen draw.
#pragma once

#include "session/commands.h"
#include "session/gallery.h"
#include "engine/engine_state.h"
#include "session/grammar_watch.h"
#include "engine/operations.h"
#include "engine/random.h"
#include "engine/rule_statistics.h"
#include "session/view_state.h"
#include "grammar/check.h"
#include "session/grammar_file.h"
#include "rules/decision_rules.h"
#include "tests/temp_file.h"
#include "tests/test_grammar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

inline BuildingComponent box(float px, float py, float pz, float sx, float sy, float sz,
                             const char* symbol = "A")
{
    BuildingComponent c(learningEnabled);
    c.symbol = symbol;
    const float p[3] = {px, py, pz}, s[3] = {sx, sy, sz};
    for (int k = 0; k < 3; ++k) {
        c.position[k] = p[k];
        c.size[k] = s[k];
    }
    return c;
}

// Loads the grammar text as the window loads a file, quietly; a test that
// needs it loaded asserts on the rule count.
inline void loadGrammarText(const std::string& text)
{
    const TempFile file(text);
    testing::internal::CaptureStdout();
    loadGrammar(file.path());
    testing::internal::GetCapturedStdout();
}

inline std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every grammar file of the samples and the tests, which also seed the
// grammar fuzz target, in a fixed order.
inline std::vector<std::filesystem::path> everyGrammarFile()
{
    std::vector<std::filesystem::path> files;
    for (const char* folder : {"grammars", "tests"})
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(std::filesystem::path(SOURCE_DIR) / folder))
            if (entry.path().extension() == ".grammar")
                files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// A seed whose first draw of nextRandom() is g.
inline unsigned seedGiving(int g)
{
    for (unsigned seed = 0;; ++seed) {
        seedRandom(seed);
        if (nextRandom() == g) {
            seedRandom(seed);
            return seed;
        }
    }
}

// The engine's process-wide state as at start-up, with the generator
// seeded; restored afterwards for the next test.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        startEngine(12345);
        decisionRules.clear();
        takeSearchLimitHits();
        buildings.clear();
        clearGrammar();
        forgetGrammarFile();
        attributeCount = 0;
        numberedSitePlaces.clear();
        lastGeneration = GenerationRecord{};
        checkAfterLoad = nullptr;
        setReloadOnSave(false);
        texturesOn = lightsOn = linesOn = true;
        glowOn = zoomMode = false;
        resetView();
        unframeView();
        gallery = Gallery();
        lastMouseX = lastMouseY = 0;
    }
    // Not the virtual SetUp: a fixture's own SetUp (a stand-in on PATH, say)
    // must not run again after its TearDown has undone it.
    void TearDown() override { EngineTest::SetUp(); }
};
