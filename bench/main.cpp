// The one main() of marrowick_bench; benchmarks live in their own files.
#include "base/memory_reuse.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    keepFreedMemoryForReuse();  // as the program does
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
