#include "runtime/virtual_runtime.h"

#include <vector>

#include <gtest/gtest.h>

#include "runtime/main_thread.h"
#include "runtime/serial_queue.h"

namespace ombrix {
namespace {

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

TEST(VirtualRuntimeTest, WorkThatNeverSettlesEndsTheWaitInsteadOfHanging) {
    VirtualRuntime runtime;
    std::function<void()> again = [&] { runtime.mainLoop().post(again); };
    runtime.mainLoop().post(again);
    EXPECT_FALSE(runtime.runUntilIdle());
}

}  // namespace
}  // namespace ombrix
