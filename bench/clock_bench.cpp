#include <benchmark/benchmark.h>

#include "runtime/clock.h"

namespace {

// Every log line and every deadline reads the clock.
void BM_LiveClockNow(benchmark::State& state) {
    ombrix::LiveClock clock;
    for (auto _ : state) {
        benchmark::DoNotOptimize(clock.now());
    }
}
BENCHMARK(BM_LiveClockNow);

}  // namespace
