// A city written to a file end to end, as generate --grid 20x20 -o city.glb
// makes it: the 400 lots of the townhouse grammar derived and handed to the
// .glb writer as they come, both on 1 and on 2 threads. The
// file goes to a folder under /tmp, replaced every iteration. Run from the
// repository root (grammars/, textures/).
#include "bench/bench_support.h"
#include "engine/city.h"
#include "engine/engine_state.h"
#include "engine/operations.h"
#include "engine/random.h"
#include "export/scene_writer.h"
#include "session/grammar_file.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr int GRID = 20;

void BM_WriteCityGlb(benchmark::State& state)
{
    {
        QuietStdout quiet;
        loadGrammar("grammars/townhouse.grammar");
    }
    if (loadedGrammar.ruleCount == 0) {
        state.SkipWithError("run from the repository root: grammars/townhouse.grammar not loaded");
        return;
    }
    char folder[] = "/tmp/marrowick_bench_XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("cannot make a folder under /tmp");
        return;
    }
    const std::string path = std::string(folder) + "/city.glb";
    const int threads = static_cast<int>(state.range(0));
    unsigned long long bytes = 0;
    long components = 0;
    for (auto _ : state) {
        seedRandom(7);
        std::unique_ptr<SceneWriter> writer = makeSceneWriter(ExportFormat::Glb, threads);
        std::string error;
        QuietStdout quiet;
        if (!writer->begin(path, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        deriveLots(loadedGrammar, drawCitySeed(), defaultDerivationState(), LotSequence{{GRID, GRID}}, threads,
                   [&](Building& building) { writer->addLot(std::move(building)); });
        if (!writer->finish(error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        bytes += writer->bytes();
        components += static_cast<long>(writer->components());
    }
    unlink(path.c_str());
    rmdir(folder);
    state.counters["components"] = benchmark::Counter(static_cast<double>(components) / state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_WriteCityGlb)->ArgName("threads")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
