// The benchmark program: every file of bench/ registers its benchmarks, each
// beside a NAME_baseline doing the same work the plain way.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
