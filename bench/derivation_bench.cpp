// Derivation speed on the shipped townhouse grammar (run from the repository
// root): one building on the start lot, and the 6 by 6 city, as keys ' ' and
// 'c' derive them but without the console lines. Reported as components
// finished per second; learning on (the default) unless the name says off.
#include "bench/bench_support.h"
#include "engine/commands.h"
#include "engine/derivation.h"
#include "engine/engine_state.h"
#include "engine/operations.h"
#include "engine/random.h"
#include "engine/rule_statistics.h"
#include "grammar/loader.h"

#include <benchmark/benchmark.h>

namespace {

bool loadTownhouse(benchmark::State& state)
{
    static bool loaded = false;
    if (!loaded) {
        QuietStdout quiet;
        fillOperationTable();
        loadGrammar("grammars/townhouse.grammar");
        loaded = loadedGrammar.ruleCount > 0;
    }
    if (!loaded)
        state.SkipWithError("run from the repository root: grammars/townhouse.grammar not loaded");
    return loaded;
}

void reportRate(benchmark::State& state, long components)
{
    state.counters["components"] =
        benchmark::Counter(static_cast<double>(components) / state.iterations());
    state.counters["components/s"] =
        benchmark::Counter(static_cast<double>(components), benchmark::Counter::kIsRate);
}

// One building on the start lot per iteration, from seed 1.
void deriveBuildings(benchmark::State& state)
{
    seedRandom(1);
    long components = 0;
    for (auto _ : state) {
        const std::vector<BuildingComponent> final = derive(loadedGrammar, makeLot(0, 0, 0));
        components += static_cast<long>(final.size());
    }
    reportRate(state, components);
}

void BM_DeriveBuilding(benchmark::State& state)
{
    if (!loadTownhouse(state))
        return;
    learningEnabled = state.range(0) != 0;
    deriveBuildings(state);
    learningEnabled = true;
}
BENCHMARK(BM_DeriveBuilding)->ArgName("learning")->Arg(1)->Arg(0);

// One building with the rule statistics off (the default: the derivation
// only tests a null pointer) and on (as the window keeps them).
void BM_DeriveBuildingStatistics(benchmark::State& state)
{
    if (!loadTownhouse(state))
        return;
    RuleStatistics statistics;
    if (state.range(0) != 0) {
        statistics.start(loadedGrammar, "grammars/townhouse.grammar", "building");
        ruleStatistics = &statistics;
    }
    deriveBuildings(state);
    ruleStatistics = nullptr;
}
BENCHMARK(BM_DeriveBuildingStatistics)->ArgName("statistics")->Arg(0)->Arg(1);

void BM_DeriveCity(benchmark::State& state)
{
    if (!loadTownhouse(state))
        return;
    seedRandom(1);
    long components = 0;
    std::vector<Building> city;
    for (auto _ : state) {
        city.clear();
        for (int i = 0; i < cityGridSize; ++i)
            for (int j = 0; j < cityGridSize; ++j) {
                city.emplace_back(derive(loadedGrammar,
                                         makeLot((i - 2) * LOT_SPACING, 0, (j - 2) * LOT_SPACING)));
                components += static_cast<long>(city.back().components.size());
            }
    }
    reportRate(state, components);
}
BENCHMARK(BM_DeriveCity)->Unit(benchmark::kMillisecond);

}  // namespace
