#include <benchmark/benchmark.h>

#include <string>

#include "runtime/clock.h"
#include "runtime/log.h"
#include "runtime/virtual_runtime.h"

namespace {
namespace clock_bench {

// Every log line and every deadline reads the clock.
void BM_LiveClockNow(benchmark::State& state) {
    ombrix::LiveClock clock;
    for (auto _ : state) {
        benchmark::DoNotOptimize(clock.now());
    }
}
BENCHMARK(BM_LiveClockNow);

// A line below the log's minimum level, as every debug line of a quiet program: the level check alone,
// with nothing formatted.
void BM_LogLineBelowTheMinimumLevel(benchmark::State& state) {
    ombrix::VirtualRuntime runtime;
    runtime.logStore().setMinimumLevel(ombrix::LogLevel::info);
    const ombrix::Logger logger(std::string(ombrix::kLogSubsystem), "bench");
    for (auto _ : state) {
        logger.debug("item {} moved to {}", 42, 3.5);
    }
}
BENCHMARK(BM_LogLineBelowTheMinimumLevel);

// A line that is formatted and stored (below the standard-error threshold, so not printed).
void BM_LogLineStored(benchmark::State& state) {
    ombrix::VirtualRuntime runtime;
    const ombrix::Logger logger(std::string(ombrix::kLogSubsystem), "bench");
    for (auto _ : state) {
        logger.info("item {} moved to {}", 42, 3.5);
    }
}
BENCHMARK(BM_LogLineStored);

}  // namespace clock_bench
}  // namespace
