// Derivation speed and memory on the shipped grammars (run from the
// repository root): one townhouse on the start lot, and the 6 by 6 cities of
// the facade and townhouse grammars as key 'c' makes them, all lots held, on
// 1 and 2 threads (wall time), and key 'c' itself on the facade city.
// Reported as components finished per second and, for the cities, the peak
// of heap bytes held while the city is derived (all its buildings kept, as
// the window keeps them) per finished component.
#include "bench/bench_support.h"
#include "bench/heap_counter.h"
#include "engine/city.h"
#include "session/commands.h"
#include "engine/derivation.h"
#include "engine/engine_state.h"
#include "engine/operations.h"
#include "engine/random.h"
#include "engine/rule_statistics.h"
#include "session/grammar_file.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

bool load(benchmark::State& state, const std::string& name)
{
    {
        QuietStdout quiet;
        loadGrammar("grammars/" + name + ".grammar");
    }
    if (loadedGrammar.ruleCount == 0)
        state.SkipWithError(("run from the repository root: grammars/" + name + ".grammar not loaded").c_str());
    return loadedGrammar.ruleCount > 0;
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
    if (!load(state, "townhouse"))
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
    if (!load(state, "townhouse"))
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

// The city of key 'c' into city, which is emptied first, its lots derived
// on threads threads as key 'c' derives them; its component count.
long deriveCity(std::vector<Building>& city, int threads)
{
    city.clear();
    const CityGrid grid{cityGridSize, cityGridSize};
    city.reserve(grid.lots());
    long components = 0;
    deriveLots(loadedGrammar, 1, defaultDerivationState(), LotSequence{grid}, threads, [&](Building& building) {
        components += static_cast<long>(building.components.size());
        city.push_back(std::move(building));
    });
    return components;
}

void BM_DeriveCity(benchmark::State& state, const std::string& grammar)
{
    if (!load(state, grammar))
        return;
    const int threads = static_cast<int>(state.range(0));
    std::vector<Building> city;
    // Memory: one city derived from nothing held.
    const std::size_t before = heap::live();
    heap::resetPeak();
    const long finished = deriveCity(city, threads);
    const double bytes = static_cast<double>(heap::peak() - before) / finished;

    long components = 0;
    for (auto _ : state)
        components += deriveCity(city, threads);
    reportRate(state, components);
    state.counters["bytes/component"] = benchmark::Counter(bytes);
}
BENCHMARK_CAPTURE(BM_DeriveCity, facade, std::string("facade"))
    ->ArgName("threads")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_DeriveCity, townhouse, std::string("townhouse"))
    ->ArgName("threads")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Key 'c' in the window on the facade city, console lines and all, with the
// window's --threads.
void BM_KeyC(benchmark::State& state)
{
    if (!load(state, "facade"))
        return;
    lotThreads = static_cast<int>(state.range(0));
    seedRandom(1);
    for (auto _ : state) {
        QuietStdout quiet;
        keyCommand('c', 0, 0);
    }
    lotThreads = 1;
    buildings.clear();
}
BENCHMARK(BM_KeyC)->ArgName("threads")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
