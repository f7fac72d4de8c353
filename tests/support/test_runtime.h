// The runtime of the tests: virtual time, deterministic queues and a fresh home folder.
//
// - The clock is a `VirtualClock` that starts at 2026-01-15 09:00:00 UTC and moves only when the test
//   says so (`advance`, `advanceTo`).
// - Queue jobs run on the test thread: a job submitted to any serial queue joins the main loop's posted
//   work, so queue jobs and main-loop work run in the order they were submitted. Parallel maps run their
//   calls one after another in input order.
// - Nothing runs until the test drives the loop: `runUntilIdle()` runs posted work, queue jobs and timers
//   due now until nothing is left; `advance(d)` moves the clock from one timer deadline to the next,
//   firing each timer at its own instant, and settles the loop at every step.
// - `home()` is a fresh temporary folder, removed with the runtime.
//
// The runtime installs itself on construction (the test thread becomes the main thread) and goes away
// with the test: queue jobs not yet run and timers not yet due are dropped, and unfinished tasks are
// destroyed without resuming.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "runtime/clock.h"
#include "runtime/main_loop.h"
#include "runtime/runtime.h"
#include "runtime/task.h"
#include "support/temp_dir.h"

namespace ombrix::testing {

struct TestQueueSink;

class TestRuntime final : public Runtime {
public:
    // 2026-01-15 09:00:00 UTC.
    static constexpr Date kStartDate = Date::fromTimeIntervalSince1970(1'768'467'600);

    TestRuntime();
    ~TestRuntime() override;
    TestRuntime(const TestRuntime&) = delete;
    TestRuntime& operator=(const TestRuntime&) = delete;

    VirtualClock& clock() override { return clock_; }
    MainLoop& mainLoop() override { return mainLoop_; }
    std::unique_ptr<QueueExecutor> makeQueueExecutor(const std::string& name) override;
    bool runsQueuesOnMainThread() const override { return true; }
    TaskRegistry& tasks() override { return tasks_; }

    // Runs posted work, queue jobs and timers due now until none is left. A loop that never settles (work
    // that keeps posting itself) fails the test instead of hanging it.
    void runUntilIdle();
    // Moves the clock forward by `duration`, firing every timer due on the way at its own instant.
    void advance(Duration duration);
    // Moves the clock forward to `instant` in the same way (never backwards).
    void advanceTo(Instant instant);

    Instant now() const { return clock_.now(); }
    Date date() const { return clock_.date(); }
    const std::filesystem::path& home() const { return home_.path(); }

private:
    VirtualClock clock_;
    MainLoop mainLoop_;
    TaskRegistry tasks_;
    std::shared_ptr<TestQueueSink> queueSink_;
    TempDir home_;
};

// A gtest fixture with one test runtime per test.
class RuntimeTest : public ::testing::Test {
protected:
    TestRuntime& runtime() { return runtime_; }

    void runUntilIdle() { runtime_.runUntilIdle(); }
    void advance(Duration duration) { runtime_.advance(duration); }
    Instant now() const { return runtime_.now(); }

private:
    TestRuntime runtime_;
};

}  // namespace ombrix::testing
