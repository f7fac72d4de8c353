/*
 * Checks that a ResumeOnce lets exactly one of several concurrent resume calls through. waitFor
 * suspends a task and leaves the wrapper in a shared slot. Four threads then race to resume it,
 * and the task's value must come from the single winner.
 */
#include "hiding/resume_once.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "runtime/task.h"
#include "support/test_runtime.h"

namespace ombrix {
namespace {
namespace resume_once_test {

// The lambda runs while the task suspends and stores a ResumeOnce around the continuation in the
// shared slot. The test reaches the continuation only through that slot.
Task<int> waitFor(std::shared_ptr<std::shared_ptr<ResumeOnce<int>>> slot) {
    co_return co_await withContinuation<int>(
        [&slot](Continuation<int> c) { *slot = std::make_shared<ResumeOnce<int>>(std::move(c)); });
}

class ResumeOnceTest : public testing::RuntimeTest {};

TEST_F(ResumeOnceTest, TheFirstResumeWinsAndTheOthersLearnTheyLost) {
    auto slot = std::make_shared<std::shared_ptr<ResumeOnce<int>>>();
    std::optional<int> value;
    spawn(waitFor(slot), [&](int v) { value = v; });
    // Running to idle drives the task to its suspension point, so the slot is filled before any
    // racer starts.
    runUntilIdle();
    ASSERT_TRUE(*slot);

    std::atomic<int> wins{0};
    std::vector<std::thread> racers;
    for (int i = 1; i <= 4; ++i) {
        // Each racer offers its own value, 1 to 4, and counts a win when resume returns true.
        racers.emplace_back([&, i] { wins += (*slot)->resume(i) ? 1 : 0; });
    }
    for (auto& t : racers) {
        t.join();
    }
    EXPECT_EQ(wins.load(), 1);
    EXPECT_FALSE((*slot)->resume(9));
    runUntilIdle();
    ASSERT_TRUE(value);
    // Whichever racer won supplied the value, so only its range can be checked.
    EXPECT_GE(*value, 1);
    EXPECT_LE(*value, 4);
}

}  // namespace resume_once_test
}  // namespace
}  // namespace ombrix
