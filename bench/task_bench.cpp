#include <benchmark/benchmark.h>

#include "runtime/live_runtime.h"
#include "runtime/main_loop.h"
#include "runtime/task.h"

namespace {

using namespace ombrix;

Task<int> trivialChild() {
    co_return 1;
}

Task<void> switchOnce(int& sum) {
    sum += co_await trivialChild();
    co_await sleepFor(Duration(0));
}

// One task switch as services do it: spawn, await a child that finishes at once, yield through a
// zero-length sleep, and finish.
void BM_TaskSpawnAwaitChildAndYield(benchmark::State& state) {
    LiveRuntime runtime;
    MainLoop& loop = runtime.mainLoop();
    int sum = 0;
    for (auto _ : state) {
        TaskHandle handle = spawn(switchOnce(sum));
        while (!handle.isFinished()) {
            loop.runDue();
        }
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_TaskSpawnAwaitChildAndYield);

// Posting a job to the main loop and running it: how results come back from queues.
void BM_MainLoopPostAndRun(benchmark::State& state) {
    LiveRuntime runtime;
    MainLoop& loop = runtime.mainLoop();
    int64_t ran = 0;
    const auto batch = state.range(0);
    for (auto _ : state) {
        for (int64_t i = 0; i < batch; ++i) {
            loop.post([&ran] { ++ran; });
        }
        loop.runDue();
    }
    state.SetItemsProcessed(state.iterations() * batch);
    benchmark::DoNotOptimize(ran);
}
BENCHMARK(BM_MainLoopPostAndRun)->Arg(1)->Arg(8)->Arg(64);

}  // namespace
