#include <benchmark/benchmark.h>

#include "dtesk/version.h"

// Keeps the benchmark build alive until the library's own benchmarks arrive.
static void BM_Version(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(DTeskRawFileVersion());
}
BENCHMARK(BM_Version);
