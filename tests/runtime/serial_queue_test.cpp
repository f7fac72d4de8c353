/*
 * Exercises SerialQueue, which runs submitted jobs in order on the test runtime's virtual clock. A
 * task hops onto a queue with co_await queue.run(...) and resumes on the main thread with the
 * job's result. async, asyncAfter and scheduleRepeating submit plain, delayed and repeating jobs,
 * and an executor posts into the same queue. The tests also fix the lifetime rules: jobs not yet
 * started, delayed jobs, repeating timers and executor posts are dropped once their queue is
 * destroyed. Wake-up counters show when a queue or the main loop is woken, and runUntilIdle and
 * advance drive everything deterministically.
 */
#include "runtime/serial_queue.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/main_thread.h"
#include "support/test_runtime.h"

namespace ombrix {
namespace {
namespace serial_queue_test {

using testing::RuntimeTest;

class SerialQueueTest : public RuntimeTest {
protected:
    // Shared by most tests; tests that need a queue they can destroy create their own.
    SerialQueue queue_{"com.velmorn.ombrix.scanner"};
    // Records the order in which jobs and resumed tasks run, for comparison with the expected
    // sequence.
    std::vector<std::string> log_;
};

TEST_F(SerialQueueTest, HopRunsOnTheQueueAndReturnsTheValueOnTheMainLoop) {
    std::optional<int> value;
    bool voidHopDone = false;
    // The coroutine receives its state as parameters rather than lambda captures, because captures
    // live in the temporary lambda object, which is gone after the first suspension.
    spawn([](SerialQueue& queue, std::vector<std::string>& log, std::optional<int>& out,
             bool& voidDone) -> Task<void> {
        out = co_await queue.run([&] {
            log.push_back("read on the queue");
            return 42;
        });
        // The job itself ran on the queue, but the code after co_await must run back on the main
        // thread.
        log.push_back(isMainThread() ? "back on the main thread" : "elsewhere");
        co_await queue.run([&] { log.push_back("void job"); });
        voidDone = true;
    }(queue_, log_, value, voidHopDone));
    runUntilIdle();
    EXPECT_EQ(value, 42);
    EXPECT_TRUE(voidHopDone);
    EXPECT_EQ(log_, (std::vector<std::string>{"read on the queue", "back on the main thread", "void job"}));
}

TEST_F(SerialQueueTest, JobsAndMainLoopWorkRunInSubmissionOrder) {
    SerialQueue other("com.velmorn.ombrix.item-images");
    queue_.async([&] { log_.push_back("queue 1"); });
    runtime().mainLoop().post([&] { log_.push_back("main"); });
    other.async([&] { log_.push_back("other queue"); });
    queue_.async([&] { log_.push_back("queue 2"); });
    runUntilIdle();
    // Jobs on two queues and a main-loop post interleave exactly as they were submitted.
    EXPECT_EQ(log_, (std::vector<std::string>{"queue 1", "main", "other queue", "queue 2"}));
}

TEST_F(SerialQueueTest, AcceptsMoveOnlyJobs) {
    auto owned = std::make_unique<int>(5);
    // The job owns a unique_ptr, so async must accept a callable that can be moved but not copied.
    queue_.async([&, owned = std::move(owned)] { log_.push_back(std::to_string(*owned)); });
    runUntilIdle();
    EXPECT_EQ(log_, (std::vector<std::string>{"5"}));
}

TEST_F(SerialQueueTest, CancellationDoesNotStopTheJobButTheTaskSeesIt) {
    bool jobRan = false;
    bool sawCancellation = false;
    TaskHandle handle = spawn([](SerialQueue& queue, bool& ran, bool& cancelled) -> Task<void> {
        co_await queue.run([&] { ran = true; });
        cancelled = co_await isCancelled();
    }(queue_, jobRan, sawCancellation));
    // Runs only what is due now: the task starts and submits its job, so the cancel below arrives
    // while the hop is pending.
    runtime().mainLoop().runDue();  // the task starts and hops
    handle.cancel();
    runUntilIdle();
    EXPECT_TRUE(jobRan);
    // Cancelling does not abort the queued job; the task still resumes after it and only then
    // reads the cancellation flag.
    EXPECT_TRUE(sawCancellation);
    EXPECT_TRUE(handle.isFinished());
}

TEST_F(SerialQueueTest, DestroyedQueueDropsJobsThatHaveNotStarted) {
    auto doomed = std::make_unique<SerialQueue>("com.velmorn.ombrix.permissions");
    doomed->async([&] { log_.push_back("dropped"); });
    // The queue is destroyed before anything runs, so the pending job is discarded.
    doomed.reset();
    runUntilIdle();
    EXPECT_TRUE(log_.empty());
}

TEST_F(SerialQueueTest, ADelayedJobRunsOnceItsDelayHasPassedUnlessTheQueueIsGone) {
    auto queue = std::make_unique<SerialQueue>("com.velmorn.ombrix.signals");
    queue->asyncAfter(seconds(2), [&] { log_.push_back("after 2 s"); });
    // At 1999 ms the delayed job is not yet due; the last millisecond makes it run at exactly 2 s.
    advance(milliseconds(1999));
    EXPECT_TRUE(log_.empty());
    advance(milliseconds(1));
    EXPECT_EQ(log_, std::vector<std::string>{"after 2 s"});

    queue->asyncAfter(seconds(2), [&] { log_.push_back("dropped with the queue"); });
    queue.reset();
    advance(seconds(3));
    EXPECT_EQ(log_.size(), 1u);
}

TEST_F(SerialQueueTest, ARepeatingJobKeepsItsCadenceOnTheQueueUntilCancelledOrTheQueueIsGone) {
    runUntilIdle();
    const uint64_t mainBefore = runtime().mainLoop().wakeUps();
    int ticks = 0;
    // A zero first delay makes the first tick run at once, then one every 2 s: ticks at 0, 2, 4
    // and 6 s give 4 after advancing 2 s and then 4 s.
    SerialQueue::RepeatingTimer timer = queue_.scheduleRepeating(Duration(0), seconds(2), [&] { ++ticks; });
    runUntilIdle();
    EXPECT_EQ(ticks, 1);  // the first at once
    advance(milliseconds(1999));
    EXPECT_EQ(ticks, 1);
    advance(milliseconds(1));
    EXPECT_EQ(ticks, 2);
    advance(seconds(4));
    EXPECT_EQ(ticks, 4);
    // Every tick wakes the queue; the waits in between wake nothing.
    EXPECT_EQ(queue_.wakeUps(), 4u);
    EXPECT_EQ(runtime().mainLoop().wakeUps(), mainBefore);

    // After cancel the timer reports inactive and ten more seconds bring no tick.
    timer.cancel();
    EXPECT_FALSE(timer.isActive());
    advance(seconds(10));
    EXPECT_EQ(ticks, 4);

    auto doomed = std::make_unique<SerialQueue>("com.velmorn.ombrix.assessment");
    int doomedTicks = 0;
    SerialQueue::RepeatingTimer orphan =
        doomed->scheduleRepeating(seconds(1), seconds(1), [&] { ++doomedTicks; });
    advance(seconds(2));
    EXPECT_EQ(doomedTicks, 2);
    // Ticks at 1 s and 2 s have run; destroying the queue stops the timer and marks it inactive,
    // and cancelling it afterwards is still allowed.
    doomed.reset();
    advance(seconds(5));
    EXPECT_EQ(doomedTicks, 2);
    EXPECT_FALSE(orphan.isActive());
    orphan.cancel();
}

TEST_F(SerialQueueTest, ItsExecutorRunsJobsInQueueOrderAndOutlivesTheQueue) {
    auto queue = std::make_unique<SerialQueue>("com.velmorn.ombrix.permissions");
    // The executor posts into the same queue, so its jobs keep order with async jobs.
    Executor executor = queue->executor();
    queue->async([&] { log_.push_back("job"); });
    executor.post([&] { log_.push_back("through the executor"); });
    runUntilIdle();
    EXPECT_EQ(log_, (std::vector<std::string>{"job", "through the executor"}));

    executor.post([&] { log_.push_back("dropped with the queue"); });
    queue.reset();
    executor.post([&] { log_.push_back("after the queue"); });
    runUntilIdle();
    // A post made before the queue dies is dropped with it, and one made afterwards never runs,
    // though the executor can still be called.
    EXPECT_EQ(log_.size(), 2u);
}

TEST_F(SerialQueueTest, AQueueWakesWhenAJobReachesItIdleAndNotTheMainThread) {
    SerialQueue other("com.velmorn.ombrix.item-images");
    // Settles earlier work so the counters below measure only this test's jobs.
    runUntilIdle();
    const uint64_t mainBefore = runtime().mainLoop().wakeUps();
    const uint64_t allBefore = SerialQueue::wakeUpsOfAllQueues();

    // Jobs handed over together, and a job submitted by a job, find the queue busy: one wake-up.
    queue_.async([&] { queue_.async([] {}); });
    queue_.async([] {});
    runUntilIdle();
    EXPECT_EQ(queue_.wakeUps(), 1u);
    // Each delayed job finds it idle again.
    queue_.asyncAfter(seconds(1), [] {});
    queue_.asyncAfter(seconds(2), [] {});
    other.async([] {});
    // The delayed jobs at 1 s and 2 s each find the queue idle, giving 1 + 2 = 3 wake-ups; the
    // other queue's one job brings all queues to 4.
    advance(seconds(3));
    EXPECT_EQ(queue_.wakeUps(), 3u);
    EXPECT_EQ(other.wakeUps(), 1u);
    EXPECT_EQ(SerialQueue::wakeUpsOfAllQueues() - allBefore, 4u);
    EXPECT_EQ(runtime().mainLoop().wakeUps(), mainBefore);

    // A task starts on the main thread and sleeps while its hop runs on the queue; coming back to
    // resume it wakes the main thread again.
    spawn([](SerialQueue& queue) -> Task<void> { co_await queue.run([] {}); }(queue_));
    runUntilIdle();
    EXPECT_EQ(queue_.wakeUps(), 4u);
    // The queue gains one wake-up for the hop, reaching 4, and the main loop gains two: one to
    // start the task and one to resume it.
    EXPECT_EQ(runtime().mainLoop().wakeUps(), mainBefore + 2);
}

}  // namespace serial_queue_test
}  // namespace
}  // namespace ombrix
