// What the words of the language cost in derivation speed: the facade city
// of key 'c' (6 by 6 lots, one thread), derived from grammars/facade.grammar
// as shipped and from variants whose hot rules (every tile, wall and
// window) also use one of the words: turns about the shape's own axes, the
// functions, rule parameters, and occluded(). Reported as components
// finished per second; compare each variant with "shipped". Then one lot of
// 10,000 shapes that each ask occluded(), for the spatial index.
#include "bench/bench_support.h"
#include "engine/city.h"
#include "engine/derivation.h"
#include "engine/engine_state.h"
#include "engine/random.h"
#include "session/commands.h"
#include "session/grammar_file.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

const char* const SHIPPED = "1: lot -> Size(20, 30, 20) { mass }\n"
                            "2: mass -> Comp(sidefaces) { facade }\n"
                            "3: facade -> Repeat(Y, 3) { floor }\n"
                            "4: floor -> Repeat(X, 2.5) { tile }\n";

const struct Variant {
    const char* name;
    const char* rules;  // after SHIPPED's four
} VARIANTS[] = {
    {"shipped", "5: tile -> Subdiv(X, 1^, 1.2, 1^) { wall | windowcol | wall }\n"
                "6: windowcol -> Subdiv(Y, 0.9, 1.5, 1^) { wall | window | wall }\n"
                "7: wall -> Texture(plaster.bmp, 1)\n"
                "8: window -> Texture(window.bmp)\n"},
    {"Rotate", "5: tile -> Rotate(Z, 1) Rotate(Z, -1) Subdiv(X, 1^, 1.2, 1^) { wall | windowcol | wall }\n"
               "6: windowcol -> Subdiv(Y, 0.9, 1.5, 1^) { wall | window | wall }\n"
               "7: wall -> Rotate(X, 0.5) Texture(plaster.bmp, 1)\n"
               "8: window -> Rotate(Y, 0.5) Texture(window.bmp)\n"},
    {"functions", "5: tile -> Subdiv(X, 1^, 1.2 + atan2(log(2), exp(1)) / 1000, 1^) { wall | windowcol | wall }\n"
                  "6: windowcol -> Subdiv(Y, 0.9, 1.5, 1^) { wall | window | wall }\n"
                  "7: wall -> Translate(0, 0, noise(Scope.px, Scope.py, Scope.pz) / 1000) Texture(plaster.bmp, 1)\n"
                  "8: window -> Translate(0, 0, randn(0, 0.001)) Texture(window.bmp)\n"},
    {"parameters", "5: tile -> Subdiv(X, 1^, 1.2, 1^) { wall(1) | windowcol(1.5) | wall(1) }\n"
                   "6: windowcol(h) -> Subdiv(Y, 0.9, h, 1^) { wall(2) | window(h) | wall(2) }\n"
                   "7: wall(k) -> Texture(plaster.bmp, k)\n"
                   "8: window(h) -> Size(1^, h, 1^) Texture(window.bmp)\n"},
    {"occluded", "5: tile -> Subdiv(X, 1^, 1.2, 1^) { wall | windowcol | wall }\n"
                 "6: windowcol -> Subdiv(Y, 0.9, 1.5, 1^) { wall | window | wall }\n"
                 "7: wall -> Texture(plaster.bmp, 1)\n"
                 "8: window : occluded() = 0 -> Texture(window.bmp)\n"},
};

bool loadText(benchmark::State& state, const std::string& text)
{
    const std::string path = "build/language_words_bench.grammar";
    std::ofstream(path) << text << "end\n";
    {
        QuietStdout quiet;
        loadGrammar(path);
    }
    std::remove(path.c_str());
    if (loadedGrammar.ruleCount == 0)
        state.SkipWithError("run from the repository root, with build/ there: the grammar did not load");
    return loadedGrammar.ruleCount > 0;
}

void BM_FacadeCityWith(benchmark::State& state, const Variant& variant)
{
    if (!loadText(state, std::string(SHIPPED) + variant.rules))
        return;
    const CityGrid grid{cityGridSize, cityGridSize};
    long components = 0;
    for (auto _ : state)
        deriveLots(loadedGrammar, 1, defaultDerivationState(), LotSequence{grid}, 1,
                   [&](Building& building) { components += static_cast<long>(building.components.size()); });
    state.counters["components/s"] = benchmark::Counter(static_cast<double>(components), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(BM_FacadeCityWith, shipped, VARIANTS[0])->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_FacadeCityWith, Rotate, VARIANTS[1])->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_FacadeCityWith, functions, VARIANTS[2])->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_FacadeCityWith, parameters, VARIANTS[3])->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_FacadeCityWith, occluded, VARIANTS[4])->Unit(benchmark::kMillisecond)->UseRealTime();

// One lot of N shapes in a 3-D grid of overlapping boxes, each asking
// occluded() once: the index keeps the time per shape about level as N grows.
void BM_OccludedLot(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    const std::string text = "1: lot -> Size(" + std::to_string(side) + ", " + std::to_string(side) +
                             ", 10) Repeat(X, 1) { column }\n"
                             "2: column -> Repeat(Y, 1) { cell }\n"
                             "3: cell -> Size(1.5, 1.5, 1^) Repeat(Z, 1) { box }\n"
                             "4: box : occluded() = 2 -> Replace(hidden)\n";
    if (!loadText(state, text))
        return;
    long components = 0;
    for (auto _ : state)
        components += static_cast<long>(derive(loadedGrammar, makeLot(0, 0, 0)).size());
    state.counters["shapes/s"] = benchmark::Counter(static_cast<double>(components), benchmark::Counter::kIsRate);
    state.counters["shapes"] = benchmark::Counter(static_cast<double>(components) / state.iterations());
}
BENCHMARK(BM_OccludedLot)->ArgName("side")->Arg(10)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
