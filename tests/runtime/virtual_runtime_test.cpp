#include "runtime/virtual_runtime.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/main_thread.h"
#include "runtime/serial_queue.h"

namespace ombrix {
namespace {
namespace virtual_runtime_test {

TEST(VirtualRuntimeTest, AdvanceFiresEachTimerAtItsOwnInstant) {
    VirtualRuntime runtime;
    const Instant start = runtime.now();
    std::vector<Duration> firedAt;
    auto record = [&] { firedAt.push_back(runtime.now() - start); };
    runtime.mainLoop().schedule(seconds(0.25), record);
    runtime.mainLoop().schedule(seconds(2), record);
    runtime.mainLoop().schedule(seconds(5), record);

    EXPECT_TRUE(runtime.advance(seconds(3)));
    EXPECT_EQ(firedAt, (std::vector<Duration>{seconds(0.25), seconds(2)}));
    EXPECT_EQ(runtime.now() - start, seconds(3));
}

TEST(VirtualRuntimeTest, QueueJobsRunOnTheMainThreadInSubmissionOrder) {
    VirtualRuntime runtime;
    SerialQueue queue("com.velmorn.ombrix.test");
    std::vector<int> order;
    bool onMain = true;
    queue.async([&] {
        onMain = onMain && isMainThread();
        order.push_back(1);
    });
    runtime.mainLoop().post([&] { order.push_back(2); });
    queue.async([&] { order.push_back(3); });
    EXPECT_TRUE(order.empty());
    EXPECT_TRUE(runtime.runUntilIdle());
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(onMain);
}

// A blocking call spends 5 s while timers wait at 1 s, 3 s and 7 s, from the main thread and from a
// serial queue (which under test runs on the main thread too). The call returns with the clock 5 s on and
// nothing ran inside it; the timers that fell due meanwhile fire right after it, late, in deadline order;
// the later timer keeps its own instant.
TEST(VirtualRuntimeTest, TimersDueDuringASpendFireAfterTheCallInDeadlineOrder) {
    for (bool onQueue : {false, true}) {
        SCOPED_TRACE(onQueue ? "spent in a queue job" : "spent on the main thread");
        VirtualRuntime runtime;
        SerialQueue queue("com.velmorn.ombrix.scanner");
        const Instant start = runtime.now();
        std::vector<std::pair<std::string, double>> events;
        auto record = [&](std::string what) {
            events.emplace_back(std::move(what), toSeconds(runtime.now() - start));
        };
        for (int at : {1, 3, 7}) {
            runtime.mainLoop().schedule(seconds(at),
                                        [&record, at] { record("timer " + std::to_string(at)); });
        }
        auto call = [&] {
            record("call begins");
            Runtime::current().spend(seconds(5));
            record("call returns");
        };
        if (onQueue) {
            queue.async(call);
        } else {
            runtime.mainLoop().post(call);
        }
        EXPECT_TRUE(runtime.runUntilIdle());
        EXPECT_EQ(events, (std::vector<std::pair<std::string, double>>{
                              {"call begins", 0}, {"call returns", 5}, {"timer 1", 5}, {"timer 3", 5}}));
        EXPECT_TRUE(runtime.advance(seconds(2)));
        EXPECT_EQ(events.back(), (std::pair<std::string, double>{"timer 7", 7}));
    }
}

TEST(VirtualRuntimeTest, SpendOutsideAnyMapAdvancesTheClockAndNothingForNonPositiveDurations) {
    VirtualRuntime runtime;
    const Instant start = runtime.now();
    const Date startDate = runtime.date();
    runtime.spend(milliseconds(250));
    runtime.spend(Duration(0));
    runtime.spend(seconds(-1));
    EXPECT_EQ(runtime.now() - start, milliseconds(250));
    EXPECT_EQ(runtime.date() - startDate, milliseconds(250));
}

TEST(VirtualRuntimeTest, WorkThatNeverSettlesEndsTheWaitInsteadOfHanging) {
    VirtualRuntime runtime;
    std::function<void()> again = [&] { runtime.mainLoop().post(again); };
    runtime.mainLoop().post(again);
    EXPECT_FALSE(runtime.runUntilIdle());
}

}  // namespace virtual_runtime_test
}  // namespace
}  // namespace ombrix
