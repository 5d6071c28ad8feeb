// Shared by the fuzz targets: quiet console and engine state that each input
// starts from afresh, so that a finding replays alone.
#pragma once

#include "engine/engine_state.h"
#include "engine/operations.h"
#include "engine/random.h"
#include "tests/temp_file.h"

#include <cstdio>
#include <filesystem>

// The program's console lines would drown libFuzzer's report (on stderr).
inline void silenceConsole()
{
    static const bool silenced = std::freopen("/dev/null", "w", stdout) != nullptr;
    (void)silenced;
}

// The state a derivation reads and leaves behind, as at start-up; guards
// lowered so that every input derives within a few milliseconds.
inline void resetEngine()
{
    startEngine(1);
    derivationLimits.rewrites = 2000;
    derivationLimits.components = 2000;
    derivationLimits.scopeStack = 100;
    buildings.clear();
    attributeCount = 0;
}

// A folder of the process for the files a target writes, removed at exit.
// It holds textures/ with small images under the names the sample grammars
// use (and one that is no image), so that texture reading and copying run.
inline const TempFolder& fuzzFolder()
{
    static const TempFolder folder;
    static const bool filled = [] {
        const std::filesystem::path seeds = std::filesystem::path(MARROWICK_ROOT) / "tests/fuzz/seeds/texture";
        const std::filesystem::path textures = folder.path() / "textures";
        std::filesystem::create_directory(textures);
        for (const char* name : {"brick.bmp", "door.bmp", "plaster.bmp", "roof.bmp", "stone.bmp", "window.bmp"})
            std::filesystem::copy_file(seeds / "gradient.bmp", textures / name);
        std::filesystem::copy_file(seeds / "alpha.png", textures / "glass.png");
        writeText((textures / "broken.bmp").string(), "not an image\n");
        return true;
    }();
    (void)filled;
    return folder;
}

// The working folder moved into folder while the object lives.
class WorkingFolderOf {
public:
    explicit WorkingFolderOf(const TempFolder& folder) : previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder.path());
    }
    ~WorkingFolderOf() { std::filesystem::current_path(previous); }
    WorkingFolderOf(const WorkingFolderOf&) = delete;
    WorkingFolderOf& operator=(const WorkingFolderOf&) = delete;

private:
    std::filesystem::path previous;
};
