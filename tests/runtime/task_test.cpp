/*
 * Tests coroutine tasks on a test runtime whose clock moves only when the test advances it.
 * Spawning queues a task's first turn on the main loop, and runUntilIdle, runDue or advance run
 * the turns that are due. A sleep suspends until its deadline or until cancellation, which wakes
 * it on a later turn with false. An awaited child task runs inside its parent's task and shares
 * its cancellation. Continuations can be resumed from any thread but resume on the main loop, and
 * destroying the runtime destroys every suspended frame.
 */
#include "runtime/task.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "runtime/serial_queue.h"
#include "support/test_runtime.h"

namespace ombrix {
namespace {
namespace task_test {

using testing::RuntimeTest;
using testing::TestRuntime;

// What a sleeping task saw: whether the sleep elapsed, when it woke, whether it was cancelled.
struct SleepRecord {
    // Left empty until the sleep returns, so has_value tells "still asleep" apart from "woke with
    // false".
    std::optional<bool> elapsed;
    std::optional<Instant> wokeAt;
    bool sawCancellation = false;
};

// Each await is followed by a write to the record, so a test can see how far the task got.
Task<void> sleepAndRecord(Duration duration, SleepRecord& record) {
    record.elapsed = co_await sleepFor(duration);
    record.wokeAt = Runtime::current().clock().now();
    // Read after waking, so it reports cancellation that happened during the sleep.
    record.sawCancellation = co_await isCancelled();
}

class TaskTest : public RuntimeTest {
protected:
    // Taken when the fixture is built, before any advance, so expected wake times are start_ plus
    // the advanced amount.
    Instant start_ = now();
};

TEST_F(TaskTest, SleepWakesExactlyAtItsDeadline) {
    SleepRecord record;
    TaskHandle handle = spawn(sleepAndRecord(seconds(2), record));
    // One millisecond short of the two-second deadline, so the task stays suspended and nothing is
    // recorded.
    advance(milliseconds(1999));
    EXPECT_FALSE(record.elapsed.has_value());
    EXPECT_FALSE(handle.isFinished());

    // The clock now reaches start_ + 2s, and advance runs the woken task to its end before
    // returning.
    advance(milliseconds(1));
    EXPECT_EQ(record.elapsed, true);
    EXPECT_EQ(record.wokeAt, start_ + seconds(2));
    EXPECT_FALSE(record.sawCancellation);
    EXPECT_TRUE(handle.isFinished());
}

TEST_F(TaskTest, CancellingWakesTheSleepAtOnceAndTheTaskSeesIt) {
    SleepRecord record;
    TaskHandle handle = spawn(sleepAndRecord(seconds(10), record));
    advance(seconds(1));
    // cancel only schedules the wake-up; the sleeping task resumes on a later main-loop turn, as
    // the next check shows.
    handle.cancel();
    EXPECT_FALSE(record.elapsed.has_value());  // the cancelling code is never re-entered by the task
    // The clock is not advanced, so the task wakes at start_ + 1s with false instead of waiting
    // out the ten seconds.
    runUntilIdle();
    EXPECT_EQ(record.elapsed, false);
    EXPECT_EQ(record.wokeAt, start_ + seconds(1));
    EXPECT_TRUE(record.sawCancellation);
    EXPECT_TRUE(handle.isFinished());
    EXPECT_TRUE(handle.isCancelled());
    handle.cancel();  // harmless once finished
}

TEST_F(TaskTest, SleepsOfACancelledTaskReturnAtOnce) {
    std::vector<bool> results;
    TaskHandle handle = spawn([](std::vector<bool>& out) -> Task<void> {
        out.push_back(co_await sleepFor(seconds(5)));
        out.push_back(co_await sleepUntil(Runtime::current().clock().now() + seconds(5)));
    }(results));
    // Cancelled before its first turn, so each sleep returns false at once and the clock stays at
    // start_.
    handle.cancel();  // before the task even started
    runUntilIdle();
    EXPECT_EQ(results, (std::vector<bool>{false, false}));
    EXPECT_EQ(now(), start_);
}

TEST_F(TaskTest, SleepsOfZeroOrPastDeadlinesYieldOneTurnAndSucceed) {
    std::vector<std::string> order;
    spawn([](std::vector<std::string>& out) -> Task<void> {
        out.push_back("task starts");
        // A zero duration and a deadline in the past both succeed, but each still suspends for one
        // turn.
        bool zero = co_await sleepFor(Duration(0));
        bool past = co_await sleepUntil(Runtime::current().clock().now() - seconds(1));
        out.push_back(zero && past ? "task resumed" : "task failed");
    }(order));
    // Posted after the spawn yet expected before "task resumed", because the task's zero sleep
    // gives up its turn first.
    runtime().mainLoop().post([&] { order.push_back("work posted after the spawn"); });
    runUntilIdle();
    EXPECT_EQ(order,
              (std::vector<std::string>{"task starts", "work posted after the spawn", "task resumed"}));
    EXPECT_EQ(now(), start_);
}

Task<int> sleepThenAnswer(Duration duration, std::vector<bool>& sleeps) {
    sleeps.push_back(co_await sleepFor(duration));
    co_return 42;
}

Task<void> parentOf(Duration duration, std::vector<bool>& sleeps, std::optional<int>& answer,
                    bool& parentSawCancellation) {
    // Awaiting the Task<int> runs the child within the parent's task and yields its co_return
    // value, 42.
    answer = co_await sleepThenAnswer(duration, sleeps);
    parentSawCancellation = co_await isCancelled();
}

TEST_F(TaskTest, ParentGetsTheChildsValue) {
    std::vector<bool> sleeps;
    std::optional<int> answer;
    // Starts as true so the test proves parentOf wrote false.
    bool cancelled = true;
    spawn(parentOf(seconds(1), sleeps, answer, cancelled));
    advance(seconds(1));
    EXPECT_EQ(answer, 42);
    EXPECT_EQ(sleeps, (std::vector<bool>{true}));
    EXPECT_FALSE(cancelled);
}

TEST_F(TaskTest, ChildSharesItsParentsCancellation) {
    std::vector<bool> sleeps;
    std::optional<int> answer;
    bool cancelled = false;
    TaskHandle handle = spawn(parentOf(seconds(30), sleeps, answer, cancelled));
    advance(seconds(1));
    // Cancelling the parent ends the child's 30-second sleep with false; the child still reaches
    // co_return 42, and the parent then sees the cancellation.
    handle.cancel();
    runUntilIdle();
    EXPECT_EQ(sleeps, (std::vector<bool>{false}));
    EXPECT_EQ(answer, 42);
    EXPECT_TRUE(cancelled);
}

TEST_F(TaskTest, SpawnDeliversTheValueToACompletionHandler) {
    std::optional<std::string> text;
    bool voidDone = false;
    spawn(
        []() -> Task<std::string> {
            co_await sleepFor(seconds(1));
            co_return "done";
        }(),
        [&](std::string value) { text = std::move(value); });
    // This task finishes on its first turn, so runUntilIdle calls its handler, while the string
    // task's handler waits for the one-second advance.
    spawn([]() -> Task<void> { co_return; }(), [&] { voidDone = true; });
    runUntilIdle();
    EXPECT_TRUE(voidDone);
    EXPECT_FALSE(text.has_value());
    advance(seconds(1));
    EXPECT_EQ(text, "done");
}

TEST_F(TaskTest, DroppingTheHandleLeavesTheTaskRunning) {
    SleepRecord record;
    spawn(sleepAndRecord(seconds(1), record));
    // The handle spawn returns is discarded, yet the runtime counts the task as live until it
    // finishes.
    EXPECT_EQ(runtime().tasks().liveCount(), 1u);
    advance(seconds(1));
    EXPECT_EQ(record.elapsed, true);
    EXPECT_EQ(runtime().tasks().liveCount(), 0u);
}

Task<int> one() {
    co_return 1;
}

TEST_F(TaskTest, ManyChildrenThatFinishAtOnceDoNotGrowTheStack) {
    std::optional<long> sum;
    spawn([](std::optional<long>& out) -> Task<void> {
        long total = 0;
        // 200,000 awaits of a child that finishes without suspending; resuming the parent by
        // nested calls each time would exhaust the stack.
        for (int i = 0; i < 200'000; ++i) {
            total += co_await one();
        }
        out = total;
    }(sum));
    runUntilIdle();
    EXPECT_EQ(sum, 200'000);
}

TEST_F(TaskTest, ContinuationResumesOnTheMainLoopOnceFromAnyThread) {
    std::optional<int> value;
    std::optional<Continuation<int>> continuation;
    spawn([](std::optional<int>& out, std::optional<Continuation<int>>& slot) -> Task<void> {
        // withContinuation passes the continuation to the callback and suspends until the
        // continuation is resumed.
        out = co_await withContinuation<int>([&](Continuation<int> c) { slot = c; });
    }(value, continuation));
    runUntilIdle();
    ASSERT_TRUE(continuation.has_value());

    // The continuation is copied into the thread; its resume only posts to the main loop, so value
    // stays empty until runUntilIdle.
    std::thread other([c = *continuation] {
        c.resume(7);
        c.resume(8);  // only the first resumption counts
    });
    other.join();
    EXPECT_FALSE(value.has_value());  // resumption waits for the main loop
    runUntilIdle();
    EXPECT_EQ(value, 7);
}

// Counts its instances, to see that the frames holding them are destroyed.
struct FrameLocal {
    explicit FrameLocal(int& count) : count(count) { ++count; }
    ~FrameLocal() { --count; }
    int& count;
};

// Sleeps long enough that no test here reaches the deadline, leaving the frame suspended.
Task<void> sleepForever(int& locals) {
    FrameLocal local(locals);
    co_await sleepFor(seconds(1'000'000));
}

Task<void> parentOfSleeper(int& locals) {
    FrameLocal local(locals);
    co_await sleepForever(locals);  // a child suspended in a sleep
}

// After runDue, four FrameLocals are alive: parentOfSleeper and its awaited child (2), the
// continuation waiter (1) and the queue hop (1). The live count of 4 counts the last spawn but not
// the child, which is not a task of its own.
TEST(TaskTeardownTest, RuntimeDestroyedWithSuspendedTasksFreesTheirFrames) {
    int locals = 0;
    std::optional<Continuation<void>> continuation;
    {
        TestRuntime runtime;
        spawn(parentOfSleeper(locals));
        spawn([](int& count, std::optional<Continuation<void>>& slot) -> Task<void> {
            FrameLocal local(count);
            co_await withContinuation<void>([&](Continuation<void> c) { slot = c; });
        }(locals, continuation));
        spawn([](int& count) -> Task<void> {
            FrameLocal local(count);
            SerialQueue queue("com.velmorn.ombrix.test");
            co_await queue.run([] { return 1; });  // the hop's job is still waiting at teardown
        }(locals));
        // Runs each already-spawned task up to its first suspension, which constructs its
        // FrameLocals.
        runtime.mainLoop().runDue();
        spawn(sleepForever(locals));  // never started: its first turn has not come
        EXPECT_EQ(locals, 4);
        EXPECT_EQ(runtime.tasks().liveCount(), 4u);
    }
    // Leaving the block destroys the runtime, whose teardown destroys every task frame and so runs
    // each FrameLocal destructor.
    EXPECT_EQ(locals, 0);
    ASSERT_TRUE(continuation.has_value());
    continuation->resume();  // after teardown: ignored, and touches nothing that is gone
}

}  // namespace task_test
}  // namespace
}  // namespace ombrix
