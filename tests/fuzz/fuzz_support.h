// Shared by the fuzz targets: quiet console and engine state that each input
// starts from afresh, so that a finding replays alone.
#pragma once

#include "engine/engine_state.h"
#include "engine/operations.h"
#include "engine/random.h"

#include <cstdio>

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
    static const bool filled = (fillOperationTable(), true);
    (void)filled;
    derivationLimits.rewrites = 2000;
    derivationLimits.components = 2000;
    derivationLimits.scopeStack = 100;
    ScopeVariables.clear();
    scopeStack.clear();
    buildings.clear();
    currentComponent = nullptr;
    learningEnabled = true;
    decisionRulesEnabled = false;
    attributeCount = 0;
    seedRandom(1);
}
