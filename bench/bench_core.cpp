#include <benchmark/benchmark.h>
#include "perft.h"
#include "plain_perft.h"
static void BM_Perft7(benchmark::State& s){ for (auto _ : s) benchmark::DoNotOptimize(wixa::PerftFromStart(7)); }
BENCHMARK(BM_Perft7)->Unit(benchmark::kMillisecond);
