/*
 * Tests TaskResult, which spawnForResult returns so another task can co_await the spawned task's
 * value as an optional. It also tests spawnHolding and spawnMember, which tie a task to an
 * object's lifetime. An awaiter gets the value after the task's own handler has run, resumed from
 * the main loop. Cancelling the awaiter cancels the awaited task unless the awaiter used
 * untilFinished. When a task's object is gone, the task stops at its next resumption and any
 * awaiter receives an empty value.
 */
#include "runtime/task_result.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/task.h"
#include "support/test_runtime.h"

namespace ombrix {
namespace {
namespace task_result_test {

using testing::RuntimeTest;

// Sleeps, then answers `value`; a cancelled sleep answers -1.
Task<int> sleepThenAnswer(Duration duration, int value) {
    if (!co_await sleepFor(duration)) {
        co_return -1;
    }
    co_return value;
}

// The outer optional in got records whether the await finished at all; the inner one holds the
// value, or nothing when the task could not answer.
Task<void> awaitResult(TaskResult<int> running, std::optional<std::optional<int>>& got) {
    got = co_await std::move(running);
}

class TaskResultTest : public RuntimeTest {
protected:
    // Taken when the fixture is built, so a test can check how far the virtual clock moved.
    Instant start_ = now();
};

TEST_F(TaskResultTest, TheAwaiterGetsTheValueAfterTheHandlerSawIt) {
    std::vector<std::string> order;
    std::optional<std::optional<int>> got;
    // The handler runs as the task finishes, before any awaiter resumes.
    TaskResult<int> running = spawnForResult(sleepThenAnswer(seconds(1), 7), [&order](int value) {
        order.push_back("handler " + std::to_string(value));
    });
    spawn([](TaskResult<int> result, std::optional<std::optional<int>>& out,
             std::vector<std::string>& seen) -> Task<void> {
        out = co_await std::move(result);
        seen.push_back("awaiter");
    }(running, got, order));
    // At 999 ms the sleep is not over; the last millisecond ends it and resumes the awaiter within
    // the same advance.
    advance(milliseconds(999));
    EXPECT_FALSE(got.has_value());
    advance(milliseconds(1));
    EXPECT_EQ(got, std::optional<int>(7));
    // The awaiter resumes from the main loop, never inside the task that finished.
    EXPECT_EQ(order, (std::vector<std::string>{"handler 7", "awaiter"}));
    EXPECT_TRUE(running.handle().isFinished());
}

TEST_F(TaskResultTest, AValueReadyBeforeTheAwaitIsTakenWithoutWaiting) {
    // A zero sleep lets the task finish in this runUntilIdle, before anything awaits it.
    TaskResult<int> running = spawnForResult(sleepThenAnswer(Duration{0}, 3));
    runUntilIdle();
    std::optional<std::optional<int>> got;
    spawn(awaitResult(running, got));
    runUntilIdle();
    EXPECT_EQ(got, std::optional<int>(3));
}

TEST_F(TaskResultTest, CancellingTheAwaiterCancelsTheTaskAndWaitsForItsAnswer) {
    std::optional<std::optional<int>> got;
    TaskResult<int> running = spawnForResult(sleepThenAnswer(seconds(10), 7));
    TaskHandle awaiter = spawn(awaitResult(running, got));
    advance(seconds(1));
    awaiter.cancel();
    runUntilIdle();
    EXPECT_TRUE(running.handle().isCancelled());
    EXPECT_EQ(got, std::optional<int>(-1));
    // Cancelling the awaiter at 1 s cancels the sleeping task, whose cancelled sleep answers -1,
    // and the clock moves no further.
    EXPECT_EQ(now(), start_ + seconds(1));
}

TEST_F(TaskResultTest, AnAwaiterUntilTheEndLetsTheTaskFinishWhenItIsCancelled) {
    std::optional<std::optional<int>> got;
    TaskResult<int> running = spawnForResult(sleepThenAnswer(seconds(10), 7));
    TaskHandle awaiter =
        spawn([](TaskResult<int> result, std::optional<std::optional<int>>& out) -> Task<void> {
            // untilFinished keeps the awaiter's cancellation from reaching the awaited task, so it
            // sleeps its full 10 s and the awaiter still receives 7.
            out = co_await std::move(result).untilFinished();
        }(running, got));
    advance(seconds(1));
    awaiter.cancel();
    // At 9 s the task is still sleeping and not cancelled; its answer arrives at 10 s.
    advance(seconds(8));
    EXPECT_FALSE(running.handle().isCancelled());
    EXPECT_FALSE(got.has_value());
    advance(seconds(1));
    EXPECT_EQ(got, std::optional<int>(7));
}

TEST_F(TaskResultTest, AnAwaiterDestroyedWhileItWaitsIsNeverResumed) {
    auto owner = std::make_shared<int>(0);
    std::optional<std::optional<int>> got;
    TaskResult<int> running = spawnForResult(sleepThenAnswer(seconds(1), 7));
    // The awaiter's own holder goes away while it waits: its frame is destroyed at the value's turn.
    spawnHolding(owner, awaitResult(running, got));
    runUntilIdle();
    // owner is the only holder, so resetting it while the awaiter waits is what dooms the
    // awaiter's frame.
    owner.reset();
    advance(seconds(2));
    EXPECT_FALSE(got.has_value());
    // The awaited task itself still finishes; only the awaiter is dropped without resuming.
    EXPECT_TRUE(running.handle().isFinished());
}

// A service with work of its own, spawned holding it weakly.
class Service : public std::enable_shared_from_this<Service> {
public:
    // Keeps a reference to the caller's log, which must outlive the service and its tasks.
    explicit Service(std::vector<std::string>& log) : log_(log) {}

    // Sleeps one second per step and logs each completed step; a cancelled sleep ends it with -1,
    // otherwise it answers the step count.
    Task<int> work(int steps) {
        for (int step = 0; step < steps; ++step) {
            if (!co_await sleepFor(seconds(1))) {
                co_return -1;
            }
            log_.push_back("step " + std::to_string(step));
        }
        co_return steps;
    }
    // Suspends until the continuation stored in slot is resumed, then logs and returns the value
    // it was resumed with; slot must outlive the suspension.
    Task<int> awaitAnswer(std::optional<Continuation<int>>& slot) {
        const int answer =
            co_await withContinuation<int>([&slot](Continuation<int> continuation) { slot = continuation; });
        log_.push_back("answered");
        co_return answer;
    }

private:
    std::vector<std::string>& log_;
};

class SpawnHoldingTest : public RuntimeTest {};

TEST_F(SpawnHoldingTest, AMemberTaskRunsToItsEndWhileItsObjectLives) {
    std::vector<std::string> log;
    auto service = std::make_shared<Service>(log);
    std::optional<int> value;
    // The service lives through both steps, so the handler receives 2.
    TaskHandle handle = spawnHolding(service, service->work(2), [&value](int v) { value = v; });
    advance(seconds(2));
    EXPECT_EQ(log, (std::vector<std::string>{"step 0", "step 1"}));
    EXPECT_EQ(value, 2);
    EXPECT_TRUE(handle.isFinished());
}

TEST_F(SpawnHoldingTest, AnObjectGoneMidTaskStopsItAtItsNextResumption) {
    // Each way a task resumes from the main loop: a sleep ending, a cancelled sleep, a continuation.
    struct Case {
        const char* name;
        bool cancelAfter;
        bool continuation;
    };
    for (const Case& c : {Case{"sleep", false, false}, Case{"cancelled sleep", true, false},
                          Case{"continuation", false, true}, Case{"cancelled continuation", true, true}}) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> log;
        auto service = std::make_shared<Service>(log);
        std::optional<Continuation<int>> slot;
        TaskHandle handle = c.continuation
                                ? spawnMember(std::weak_ptr<Service>(service), &Service::awaitAnswer, slot)
                                : spawnMember(std::weak_ptr<Service>(service), &Service::work, 3);
        advance(seconds(1));
        // By 1 s the work task has logged step 0, while the continuation task is still waiting for
        // an answer.
        EXPECT_EQ(log.size(), c.continuation ? 0u : 1u);
        service.reset();
        if (c.cancelAfter) {
            // Freed at the next turn, wherever it waits: a continuation that never answers included.
            handle.cancel();
            runUntilIdle();
            EXPECT_TRUE(handle.isFinished());
        }
        if (slot) {
            // In the continuation cases the task is answered with 5 after its service is gone; it
            // must log nothing.
            slot->resume(5);
        }
        advance(seconds(5));
        EXPECT_EQ(log.size(), c.continuation ? 0u : 1u);
        EXPECT_TRUE(handle.isFinished());
        // No task is left alive in the runtime after any of the four cases.
        EXPECT_EQ(Runtime::current().tasks().liveCount(), 0u);
    }
}

TEST_F(SpawnHoldingTest, AnObjectGoneBeforeTheFirstTurnStartsNothing) {
    std::vector<std::string> log;
    auto service = std::make_shared<Service>(log);
    TaskHandle handle = spawnMember(std::weak_ptr<Service>(service), &Service::work, 1);
    // The service is released before the task's first turn, so work never starts.
    service.reset();
    advance(seconds(2));
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(handle.isFinished());

    // An object already gone, or never owned by a shared pointer, gets no task at all.
    EXPECT_TRUE(spawnMember(std::weak_ptr<Service>(), &Service::work, 1).isFinished());
    Service unowned(log);
    // weak_from_this on an object not owned by a shared_ptr is empty, so this behaves like the
    // default weak pointer above.
    EXPECT_TRUE(spawnMember(unowned.weak_from_this(), &Service::work, 1).isFinished());
    runUntilIdle();
    EXPECT_TRUE(log.empty());
}

TEST_F(SpawnHoldingTest, TheAwaiterOfAHeldTaskWhoseObjectWentGetsNone) {
    std::vector<std::string> log;
    auto service = std::make_shared<Service>(log);
    std::optional<std::optional<int>> got;
    bool handled = false;
    // The weak pointer to const void ties the task to the service without naming its type.
    TaskResult<int> running = spawnForResult(std::weak_ptr<const void>(service), service->work(3),
                                             [&handled](int) { handled = true; });
    spawn(awaitResult(running, got));
    advance(seconds(1));
    service.reset();
    // The service goes after step 0. The task stops at its next wake-up, the handler never runs,
    // and the awaiter is resumed with an empty inner value.
    advance(seconds(5));
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, std::nullopt);
    EXPECT_FALSE(handled);
    EXPECT_EQ(log, (std::vector<std::string>{"step 0"}));
}

}  // namespace task_result_test
}  // namespace
}  // namespace ombrix
