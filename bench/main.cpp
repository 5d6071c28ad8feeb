// The one main() of marrowick_bench; benchmarks live in their own files.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
