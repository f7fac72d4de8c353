// The runtime of headless runs and tests: virtual time, a hand-driven main loop, queue jobs on the main
// thread.
//
// A headless run or a test must give the same result every time, whatever the machine's speed, so nothing
// in it waits in real time:
// - The clock is a `VirtualClock` starting at a fixed date (2026-01-15 09:00:00 UTC) that moves only
//   through `advance` and `advanceTo`.
// - A job submitted to any serial queue joins the main loop's posted work, so queue jobs and main-loop
//   work run on the main thread in the order they were submitted.
// - `runUntilIdle()` runs posted work and the timers due now until nothing is left; `advance(d)` moves
//   the clock from one timer deadline to the next, firing each timer at its own instant and settling the
//   loop at every step.
// - Time spent inside a blocking call (`spend`) moves the clock at once, and parallel maps keep one lane
//   of time per worker, as runtime.h describes. Work run during `advance` may spend time past the instant
//   asked for; the clock then stays where that work left it (it never goes back).
// - Random bytes come from a generator seeded with `kRandomSeed` when the runtime is made, so the UUIDs
//   of a run follow the same sequence every time.
//
// Constructed on the main thread, it installs itself as the current runtime (that thread becomes the
// main thread) and resigns when destroyed: queue jobs not yet run and timers not yet due are dropped,
// and unfinished tasks are destroyed without resuming. Main thread only, except queue submissions.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>

#include "runtime/clock.h"
#include "runtime/main_loop.h"
#include "runtime/runtime.h"
#include "runtime/task_registry.h"

namespace ombrix {

class VirtualRuntime : public Runtime {
public:
    // 2026-01-15 09:00:00 UTC.
    static constexpr Date kStartDate = Date::fromTimeIntervalSince1970(1'768'467'600);
    static constexpr std::uint64_t kRandomSeed = 0x0B5E55ED;

    VirtualRuntime();
    ~VirtualRuntime() override;
    VirtualRuntime(const VirtualRuntime&) = delete;
    VirtualRuntime& operator=(const VirtualRuntime&) = delete;

    VirtualClock& clock() override { return clock_; }
    MainLoop& mainLoop() override { return mainLoop_; }
    std::unique_ptr<QueueExecutor> makeQueueExecutor(const std::string& name) override;
    bool runsQueuesOnMainThread() const override { return true; }
    TaskRegistry& tasks() override { return tasks_; }
    // Moves the clock ahead at once, or, inside a lane, adds to the lane's time.
    void spend(Duration duration) override;
    // Every call on the calling thread, in index order, each in its lane's time.
    void runInLanes(size_t count, size_t lanes, const std::function<void(size_t)>& body) override;
    // In a lane of its own whose time is dropped afterwards.
    void runApart(const std::function<void()>& body) override;
    // The next bytes of the seeded generator.
    void fillRandom(std::span<std::uint8_t> bytes) override;

    // Runs posted work, queue jobs and timers due now until none is left. False when the loop did not
    // settle (work that keeps posting itself): it gives up rather than hang the run.
    bool runUntilIdle();
    // Moves the clock forward by `duration`, firing every timer due on the way at its own instant.
    bool advance(Duration duration);
    // The same up to `instant` (never backwards).
    bool advanceTo(Instant instant);

    Instant now() const { return clock_.now(); }
    Date date() const { return clock_.date(); }

private:
    VirtualClock clock_;
    MainLoop mainLoop_;
    TaskRegistry tasks_;
    std::mutex randomMutex_;
    std::mt19937_64 random_{kRandomSeed};
};

}  // namespace ombrix
