#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "runtime/live_runtime.h"
#include "runtime/main_loop.h"
#include "runtime/parallel_map.h"
#include "runtime/task.h"
#include "runtime/virtual_runtime.h"

namespace {
namespace task_bench {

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

// One turn that fires `count` due timers, as a loop that fell behind (a long apply, a sleep of the Mac)
// does when it catches up. Scheduling them is counted too; it is the same for every turn.
void BM_MainLoopFireDueTimers(benchmark::State& state) {
    VirtualRuntime runtime;
    MainLoop& loop = runtime.mainLoop();
    int64_t fired = 0;
    const auto count = state.range(0);
    for (auto _ : state) {
        for (int64_t i = 0; i < count; ++i) {
            loop.scheduleAt(runtime.now(), [&fired] { ++fired; });
        }
        loop.runDue();
    }
    state.SetItemsProcessed(state.iterations() * count);
    benchmark::DoNotOptimize(fired);
}
BENCHMARK(BM_MainLoopFireDueTimers)->Arg(10)->Arg(100)->Arg(1000);

// The same, where each timer schedules a follow-up whose deadline has already passed: the follow-ups sort
// before the timers still due in this turn, and wait for the next.
void BM_MainLoopFireDueTimersSchedulingOverdueOnes(benchmark::State& state) {
    VirtualRuntime runtime;
    MainLoop& loop = runtime.mainLoop();
    int64_t fired = 0;
    const auto count = state.range(0);
    const Instant overdue = runtime.now() - Duration(1);
    for (auto _ : state) {
        for (int64_t i = 0; i < count; ++i) {
            loop.scheduleAt(runtime.now(), [&loop, &fired, overdue] {
                ++fired;
                loop.scheduleAt(overdue, [&fired] { ++fired; });
            });
        }
        loop.runDue();
        loop.runDue();
    }
    state.SetItemsProcessed(state.iterations() * count * 2);
    benchmark::DoNotOptimize(fired);
}
BENCHMARK(BM_MainLoopFireDueTimersSchedulingOverdueOnes)->Arg(10)->Arg(100)->Arg(1000);

// A live fan-out on eight lanes, as the scanner reads its apps: what the lanes themselves cost, with
// calls that do next to nothing.
void BM_ParallelMapOnLiveLanes(benchmark::State& state) {
    LiveRuntime runtime;
    std::vector<int64_t> inputs(static_cast<size_t>(state.range(0)));
    for (size_t i = 0; i < inputs.size(); ++i) {
        inputs[i] = static_cast<int64_t>(i);
    }
    for (auto _ : state) {
        auto results = parallelMapBlocking(inputs, 8, [](const int64_t& value) { return value * value; });
        benchmark::DoNotOptimize(results.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParallelMapOnLiveLanes)->Arg(8)->Arg(64)->Arg(512)->UseRealTime();

}  // namespace task_bench
}  // namespace
