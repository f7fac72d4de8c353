#include "runtime/main_loop.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/test_runtime.h"

namespace ombrix {
namespace {
namespace main_loop_test {

using testing::RuntimeTest;

class MainLoopTest : public RuntimeTest {
protected:
    MainLoop& loop() { return runtime().mainLoop(); }
    // Seconds since the test began, for readable expectations.
    double elapsed() const { return toSeconds(now() - start_); }

    Instant start_ = now();
    std::vector<std::string> log_;
};

TEST_F(MainLoopTest, PostedWorkRunsInOrderAndWorkPostedByWorkRunsAfter) {
    loop().post([&] {
        log_.push_back("a");
        loop().post([&] { log_.push_back("c"); });
    });
    loop().post([&] { log_.push_back("b"); });
    EXPECT_TRUE(log_.empty());  // nothing runs until the loop is driven

    EXPECT_TRUE(loop().runDue());
    EXPECT_EQ(log_, (std::vector<std::string>{"a", "b"}));  // "c" waits for the next turn
    runUntilIdle();
    EXPECT_EQ(log_, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_FALSE(loop().runDue());
}

TEST_F(MainLoopTest, TimerFiresAtItsDeadlineAndNotBefore) {
    TimerHandle timer = loop().schedule(seconds(2), [&] { log_.push_back("fired"); });
    EXPECT_TRUE(timer.isActive());
    advance(milliseconds(1999));
    EXPECT_TRUE(log_.empty());
    advance(milliseconds(1));
    EXPECT_EQ(log_.size(), 1u);
    EXPECT_FALSE(timer.isActive());
}

TEST_F(MainLoopTest, TimersDueAtTheSameInstantFireInTheOrderScheduled) {
    Instant deadline = now() + seconds(1);
    loop().scheduleAt(deadline, [&] { log_.push_back("first"); });
    loop().schedule(milliseconds(500), [&] { log_.push_back("earlier"); });
    loop().scheduleAt(deadline, [&] { log_.push_back("second"); });
    loop().schedule(seconds(1), [&] { log_.push_back("third"); });
    advance(seconds(5));
    EXPECT_EQ(log_, (std::vector<std::string>{"earlier", "first", "second", "third"}));
}

TEST_F(MainLoopTest, AdvanceFiresEachTimerAtItsOwnInstant) {
    std::vector<double> firedAt;
    loop().schedule(seconds(1), [&] {
        firedAt.push_back(elapsed());
        // A timer scheduled by a timer counts from that timer's instant, not from the end of the advance.
        loop().schedule(seconds(2), [&] { firedAt.push_back(elapsed()); });
    });
    advance(seconds(10));
    EXPECT_EQ(firedAt, (std::vector<double>{1.0, 3.0}));
    EXPECT_DOUBLE_EQ(elapsed(), 10.0);
}

TEST_F(MainLoopTest, RepeatingTimerFiresAtEachIntervalUntilCancelled) {
    std::vector<double> firedAt;
    TimerHandle timer = loop().scheduleRepeating(seconds(1), [&] { firedAt.push_back(elapsed()); });
    advance(milliseconds(3500));
    EXPECT_EQ(firedAt, (std::vector<double>{1.0, 2.0, 3.0}));
    EXPECT_TRUE(timer.isActive());

    timer.cancel();
    EXPECT_FALSE(timer.isActive());
    advance(seconds(5));
    EXPECT_EQ(firedAt.size(), 3u);
    EXPECT_FALSE(loop().nextDeadline().has_value());
}

TEST_F(MainLoopTest, RepeatingTimerCanCancelItselfWhileItRuns) {
    int fired = 0;
    TimerHandle timer;
    timer = loop().scheduleRepeating(seconds(1), [&] {
        if (++fired == 2) {
            timer.cancel();
        }
    });
    advance(seconds(10));
    EXPECT_EQ(fired, 2);
}

TEST_F(MainLoopTest, CancellingAFiredOrCancelledTimerIsHarmless) {
    int fired = 0;
    TimerHandle timer = loop().schedule(seconds(1), [&] { ++fired; });
    advance(seconds(1));
    timer.cancel();
    timer.cancel();
    TimerHandle never = loop().schedule(seconds(1), [&] { ++fired; });
    never.cancel();
    never.cancel();
    TimerHandle().cancel();
    advance(seconds(5));
    EXPECT_EQ(fired, 1);
}

TEST_F(MainLoopTest, NextDeadlineIsNowWithWorkAndSkipsCancelledTimers) {
    EXPECT_FALSE(loop().nextDeadline().has_value());
    TimerHandle soon = loop().schedule(seconds(1), [] {});
    loop().schedule(seconds(3), [] {});
    EXPECT_EQ(loop().nextDeadline(), now() + seconds(1));
    soon.cancel();
    EXPECT_EQ(loop().nextDeadline(), now() + seconds(3));
    loop().post([] {});
    EXPECT_EQ(loop().nextDeadline(), now());
}

TEST_F(MainLoopTest, LiveTimersCountsOnlyTimersThatWillStillFire) {
    const size_t before = loop().liveTimers();
    TimerHandle oneShot = loop().schedule(seconds(1), [] {});
    TimerHandle repeating = loop().scheduleRepeating(seconds(1), [] {});
    TimerHandle cancelled = loop().schedule(seconds(5), [] {});
    cancelled.cancel();
    EXPECT_EQ(loop().liveTimers(), before + 2);
    advance(seconds(2));  // the one-shot fired, the repeating one goes on
    EXPECT_EQ(loop().liveTimers(), before + 1);
    repeating.cancel();
    EXPECT_EQ(loop().liveTimers(), before);
}

TEST_F(MainLoopTest, WakeHandlerHearsNewWorkAndEarlierDeadlinesOnly) {
    int wakes = 0;
    loop().setWakeHandler([&] { ++wakes; });
    loop().schedule(seconds(5), [] {});
    EXPECT_EQ(wakes, 1);
    loop().schedule(seconds(9), [] {});  // later than the earliest: nothing to tell
    EXPECT_EQ(wakes, 1);
    loop().schedule(seconds(2), [] {});
    EXPECT_EQ(wakes, 2);
    loop().post([] {});
    loop().post([] {});  // the loop already has work waiting
    EXPECT_EQ(wakes, 3);
    loop().setWakeHandler(nullptr);
}

TEST(MainLoopCadenceTest, RepeatingTimerThatFellBehindSkipsMissedTicks) {
    VirtualClock clock(testing::TestRuntime::kStartDate);
    MainLoop loop(clock);
    Instant start = clock.now();
    int fired = 0;
    loop.scheduleRepeating(seconds(1), [&] { ++fired; });
    clock.advance(milliseconds(3500));  // the loop did not run for three and a half intervals
    loop.runDue();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(loop.nextDeadline(), start + seconds(4));
}

// Timers that fell due while the loop did not run fire in one turn, in deadline order; within the turn
// a timer may cancel a later one or itself, and what it schedules waits for the next turn, even when due.
TEST(MainLoopCadenceTest, OneTurnFiresTheTimersDueAtItsStartInOrder) {
    VirtualClock clock(testing::TestRuntime::kStartDate);
    MainLoop loop(clock);
    const Instant start = clock.now();
    std::vector<std::string> fired;
    TimerHandle cancelledByAnEarlierOne;
    TimerHandle cancelsItself;
    loop.scheduleAt(start + seconds(2), [&] {
        fired.push_back("b");
        cancelledByAnEarlierOne.cancel();
        loop.scheduleAt(start, [&] { fired.push_back("overdue, scheduled by b"); });
    });
    loop.scheduleAt(start + seconds(1), [&] { fired.push_back("a"); });
    cancelsItself = loop.scheduleRepeating(seconds(2), [&] {
        fired.push_back("c");
        cancelsItself.cancel();
    });
    cancelledByAnEarlierOne = loop.scheduleAt(start + seconds(3), [&] { fired.push_back("cancelled"); });
    loop.scheduleAt(start + seconds(3), [&] { fired.push_back("d"); });
    loop.scheduleAt(start + seconds(4), [&] { fired.push_back("not due"); });
    clock.advance(seconds(3));

    EXPECT_TRUE(loop.runDue());
    EXPECT_EQ(fired, (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(loop.nextDeadline(), start);  // the overdue one waits
    EXPECT_TRUE(loop.runDue());
    EXPECT_EQ(fired.back(), "overdue, scheduled by b");
    EXPECT_EQ(loop.nextDeadline(), start + seconds(4));  // the self-cancelled repeating timer is gone
}

TEST(MainLoopPosterTest, PostsThroughThePosterRunInOrderAndAreDroppedOnceTheLoopIsGone) {
    VirtualClock clock(testing::TestRuntime::kStartDate);
    auto loop = std::make_unique<MainLoop>(clock);
    std::function<void(std::function<void()>)> post = loop->poster();
    std::vector<int> ran;
    loop->post([&] { ran.push_back(1); });
    post([&] { ran.push_back(2); });
    loop->runDue();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));

    post([&] { ran.push_back(3); });  // dropped with the loop
    loop.reset();
    auto released = std::make_shared<int>(0);
    std::weak_ptr<int> watch = released;
    post([&ran, released] { ran.push_back(4); });
    released.reset();
    EXPECT_TRUE(watch.expired());  // a post after the loop is gone is released at once
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

// A closure that keeps a handle to its own timer makes a cycle through the loop: the loop must let the
// closure go once the timer fired for good, was cancelled, or the loop itself went away.
TEST(MainLoopReleaseTest, TimerThatHoldsItsOwnHandleIsReleased) {
    VirtualClock clock(testing::TestRuntime::kStartDate);
    auto loop = std::make_unique<MainLoop>(clock);
    // Schedules a timer whose closure holds its own handle; the test keeps only a weak reference.
    // Each run records whether the timer still counts as active from inside its own closure.
    std::vector<bool> activeWhileRunning;
    auto selfHolding = [&activeWhileRunning](auto schedule) {
        auto handle = std::make_shared<TimerHandle>();
        *handle =
            schedule([handle, &activeWhileRunning] { activeWhileRunning.push_back(handle->isActive()); });
        return std::weak_ptr<TimerHandle>(handle);
    };
    std::weak_ptr<TimerHandle> oneShot =
        selfHolding([&](std::function<void()> fn) { return loop->schedule(seconds(1), std::move(fn)); });
    std::weak_ptr<TimerHandle> repeating = selfHolding(
        [&](std::function<void()> fn) { return loop->scheduleRepeating(seconds(1), std::move(fn)); });
    std::weak_ptr<TimerHandle> pending =
        selfHolding([&](std::function<void()> fn) { return loop->schedule(seconds(100), std::move(fn)); });

    clock.advance(seconds(1));
    loop->runDue();
    EXPECT_EQ(activeWhileRunning, (std::vector<bool>{false, true}));  // the one-shot, then the repeating
    EXPECT_TRUE(oneShot.expired());                                   // fired once, for good
    ASSERT_FALSE(repeating.expired());
    repeating.lock()->cancel();
    clock.advance(seconds(1));
    loop->runDue();
    EXPECT_TRUE(repeating.expired());  // cancelled: dropped at its next deadline
    EXPECT_FALSE(pending.expired());
    loop.reset();
    EXPECT_TRUE(pending.expired());  // never due: dropped with the loop
}

// What one stretch of loop activity costs in wake-ups of the main thread.
TEST_F(MainLoopTest, WakeUpsCountTheTimesTheIdleLoopRunsMainThreadWork) {
    TimerHandle repeating;
    struct Case {
        const char* name;
        std::function<void(MainLoop&)> setUp;
        uint64_t wakeUps;
    };
    const std::vector<Case> cases = {
        {"work posted by work runs in the same wake-up",
         [](MainLoop& l) { l.post([&l] { l.post([&l] { l.post([] {}); }); }); }, 1},
        {"timers at two instants wake it twice",
         [](MainLoop& l) {
             l.schedule(seconds(1), [] {});
             l.schedule(seconds(2), [] {});
         },
         2},
        {"timers due at one instant wake it once",
         [](MainLoop& l) {
             l.schedule(seconds(1), [] {});
             l.schedule(seconds(1), [&l] { l.post([] {}); });
         },
         1},
        {"a repeating timer wakes it at every tick",
         [&](MainLoop& l) { repeating = l.scheduleRepeating(seconds(1), [] {}); }, 5},
        {"a queue's jobs and waits wake nothing here",
         [](MainLoop& l) {
             l.postForQueue([] {});
             l.queuePoster()([] {});
             l.scheduleForQueue(seconds(1), [] {});
         },
         0},
        {"a queue's repeating timer wakes nothing here",
         [&](MainLoop& l) { repeating = l.scheduleRepeatingForQueue(Duration(0), seconds(1), [] {}); }, 0},
        {"a queue's job that hands its result back wakes it once",
         [](MainLoop& l) { l.scheduleForQueue(seconds(1), [&l] { l.post([] {}); }); }, 1},
        {"a cancelled timer wakes nothing", [](MainLoop& l) { l.schedule(seconds(1), [] {}).cancel(); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runUntilIdle();
        const uint64_t before = loop().wakeUps();
        c.setUp(loop());
        advance(milliseconds(5500));
        EXPECT_EQ(loop().wakeUps() - before, c.wakeUps);
        repeating.cancel();
    }
}

}  // namespace main_loop_test
}  // namespace
}  // namespace ombrix
