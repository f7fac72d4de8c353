// The runtime of the tests: the virtual runtime of headless runs plus a fresh home folder.
//
// - The clock is a `VirtualClock` that starts at 2026-01-15 09:00:00 UTC and moves only when the test
//   says so (`advance`, `advanceTo`).
// - Queue jobs run on the test thread in the order they were submitted, interleaved with main-loop work;
//   parallel maps run their calls one after another in input order.
// - Time spent inside a blocking call (`Runtime::spend`) moves the clock at once; timers that fall due
//   meanwhile fire right after the work that spent it. In a parallel map each lane spends its own time
//   and the map takes as long as its longest lane (runtime.h states the whole policy).
// - Nothing runs until the test drives the loop: `runUntilIdle()` runs posted work, queue jobs and timers
//   due now until nothing is left; `advance(d)` moves the clock from one timer deadline to the next,
//   firing each timer at its own instant, and settles the loop at every step. A loop that never settles
//   fails the test instead of hanging it.
// - `home()` is a fresh temporary folder, removed with the runtime.
//
// The runtime installs itself on construction (the test thread becomes the main thread) and goes away
// with the test: queue jobs not yet run and timers not yet due are dropped, and unfinished tasks are
// destroyed without resuming.
#pragma once

#include <filesystem>

#include <gtest/gtest.h>

#include "runtime/virtual_runtime.h"
#include "support/temp_dir.h"

namespace ombrix::testing {

class TestRuntime final : public VirtualRuntime {
public:
    void runUntilIdle() {
        if (!VirtualRuntime::runUntilIdle()) {
            ADD_FAILURE() << "the main loop did not settle";
        }
    }
    void advance(Duration duration) {
        if (!VirtualRuntime::advance(duration)) {
            ADD_FAILURE() << "the main loop did not settle";
        }
    }
    void advanceTo(Instant instant) {
        if (!VirtualRuntime::advanceTo(instant)) {
            ADD_FAILURE() << "the main loop did not settle";
        }
    }

    const std::filesystem::path& home() const { return home_.path(); }

private:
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
