// The live runtime with real threads. These tests wait in real time, always bounded, and assert nothing
// about how long anything took.
#include "runtime/live_runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "runtime/handler_list.h"
#include "runtime/main_thread.h"
#include "runtime/parallel_map.h"
#include "runtime/serial_queue.h"
#include "runtime/task.h"

namespace ombrix {
namespace {
namespace live_runtime_test {

// Far longer than any of these tests needs; reaching it means a hang, which fails the test.
constexpr auto kGiveUpAfter = std::chrono::seconds(10);

// Stops the loop from another thread if the test does not stop it in time.
class StopGuard {
public:
    explicit StopGuard(MainLoop& loop)
        : thread_([this, &loop] {
              std::unique_lock lock(mutex_);
              if (!condition_.wait_for(lock, kGiveUpAfter, [&] { return done_; })) {
                  timedOut_ = true;
                  loop.stop();
              }
          }) {}
    ~StopGuard() { finish(); }

    // Returns whether the guard had to stop the loop.
    bool finish() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        condition_.notify_one();
        if (thread_.joinable()) {
            thread_.join();
        }
        return timedOut_;
    }

private:
    std::mutex mutex_;
    std::condition_variable condition_;
    bool done_ = false;
    bool timedOut_ = false;
    std::thread thread_;
};

TEST(LiveRuntimeTest, RunExecutesWorkAndTimersUntilStopFromAnotherThread) {
    LiveRuntime runtime;
    MainLoop& loop = runtime.mainLoop();
    StopGuard guard(loop);
    std::vector<int> order;
    std::thread stopper;
    loop.schedule(milliseconds(1), [&] {
        order.push_back(2);
        stopper = std::thread([&loop] { loop.stop(); });
    });
    std::thread([&loop, &order] { loop.post([&order] { order.push_back(1); }); }).join();
    loop.run();
    EXPECT_FALSE(guard.finish());
    if (stopper.joinable()) {
        stopper.join();
    }
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(LiveRuntimeTest, QueueHopRunsOnAnotherThreadAndComesBackToTheMainThread) {
    LiveRuntime runtime;
    StopGuard guard(runtime.mainLoop());
    SerialQueue queue("com.velmorn.ombrix.scanner");
    std::optional<std::thread::id> jobThread;
    bool jobSawMainThread = true;
    bool resumedOnMainThread = false;
    spawn([](SerialQueue& q, std::optional<std::thread::id>& job, bool& jobOnMain,
             bool& resumedOnMain) -> Task<void> {
        job = co_await q.run([&] {
            jobOnMain = isMainThread();
            return std::this_thread::get_id();
        });
        resumedOnMain = isMainThread();
        Runtime::current().mainLoop().stop();
    }(queue, jobThread, jobSawMainThread, resumedOnMainThread));
    runtime.mainLoop().run();
    EXPECT_FALSE(guard.finish());
    ASSERT_TRUE(jobThread.has_value());
    EXPECT_NE(*jobThread, std::this_thread::get_id());
    EXPECT_FALSE(jobSawMainThread);
    EXPECT_TRUE(resumedOnMainThread);
}

TEST(LiveRuntimeTest, ARepeatingJobRunsOnTheQueuesThreadUntilCancelled) {
    LiveRuntime runtime;
    SerialQueue queue("com.velmorn.ombrix.assessment");
    std::atomic<int> runs{0};
    std::atomic<bool> ranOnMainThread{false};
    std::promise<void> thirdRun;
    SerialQueue::RepeatingTimer timer = queue.scheduleRepeating(Duration(0), milliseconds(1), [&] {
        ranOnMainThread = ranOnMainThread || isMainThread();
        if (++runs == 3) {
            thirdRun.set_value();
        }
    });
    ASSERT_EQ(thirdRun.get_future().wait_for(kGiveUpAfter), std::future_status::ready);
    timer.cancel();
    // A run that had started finishes before the queue's next job; later ticks run nothing.
    std::promise<int> drained;
    queue.async([&] { drained.set_value(runs.load()); });
    std::future<int> runsAtDrain = drained.get_future();
    ASSERT_EQ(runsAtDrain.wait_for(kGiveUpAfter), std::future_status::ready);
    EXPECT_GE(runsAtDrain.get(), 3);
    EXPECT_FALSE(ranOnMainThread);
    EXPECT_FALSE(timer.isActive());
}

// Live, spent time is really waited on the calling thread (a bound from below only: how much longer it
// took depends on the machine).
TEST(LiveRuntimeTest, SpendWaitsOnTheCallingThread) {
    LiveRuntime runtime;
    const Instant before = runtime.clock().now();
    runtime.spend(milliseconds(2));
    EXPECT_GE(runtime.clock().now() - before, milliseconds(2));
}

TEST(LiveRuntimeTest, ParallelMapRunsAtMostTheLimitAtOnceAndKeepsInputOrder) {
    LiveRuntime runtime;
    constexpr int kLimit = 3;
    std::mutex mutex;
    std::condition_variable condition;
    int running = 0;
    int peak = 0;
    std::vector<int> inputs(12);
    for (int i = 0; i < 12; ++i) {
        inputs[i] = i;
    }
    auto results = parallelMapBlocking(inputs, kLimit, [&](const int& value) {
        std::unique_lock lock(mutex);
        ++running;
        peak = std::max(peak, running);
        condition.notify_all();
        // Hold each call until the limit is reached, so the bound is really exercised.
        condition.wait_for(lock, kGiveUpAfter, [&] { return peak >= kLimit; });
        --running;
        return value * value;
    });
    EXPECT_EQ(peak, kLimit);
    ASSERT_EQ(results.size(), inputs.size());
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(results[i], i * i);
    }
}

// Signals when the thread it belongs to ends: thread-local objects are destroyed as their thread exits,
// after its function returned.
struct ThreadExitSignal {
    std::shared_ptr<std::promise<void>> exited;
    ~ThreadExitSignal() {
        if (exited) {
            exited->set_value();
        }
    }
};
thread_local ThreadExitSignal tThreadExitSignal;

// A service that owns a serial queue, kept alive by a job on that queue.
struct QueueOwningService {
    SerialQueue queue{"com.velmorn.ombrix.item-images"};
    std::shared_ptr<std::promise<std::thread::id>> destroyedOn =
        std::make_shared<std::promise<std::thread::id>>();
    ~QueueOwningService() { destroyedOn->set_value(std::this_thread::get_id()); }
};

TEST(LiveRuntimeTest, QueueReleasedInsideItsOwnJobEndsItsThreadSafely) {
    LiveRuntime runtime;
    auto service = std::make_shared<QueueOwningService>();
    std::future<std::thread::id> destroyedOn = service->destroyedOn->get_future();
    auto exited = std::make_shared<std::promise<void>>();
    std::future<void> threadEnded = exited->get_future();
    std::promise<void> mainLetGo;
    std::shared_future<void> letGo = mainLetGo.get_future().share();
    // Once the test lets go, the job holds the last reference: the service, and with it the queue, is
    // destroyed on the queue's own thread while the job still runs.
    service->queue.async([keepAlive = service, letGo, exited, &runtime]() mutable {
        tThreadExitSignal.exited = exited;
        letGo.wait_for(kGiveUpAfter);
        keepAlive.reset();
        // Making a queue sweeps the runtime's records of destroyed ones, so the released queue's memory
        // is really returned before its thread goes on, and a late touch of it cannot pass unseen.
        runtime.makeQueueExecutor("com.velmorn.ombrix.scanner");
    });
    service.reset();
    mainLetGo.set_value();

    ASSERT_EQ(destroyedOn.wait_for(kGiveUpAfter), std::future_status::ready);
    EXPECT_NE(destroyedOn.get(), std::this_thread::get_id());
    // The thread reads nothing of the destroyed queue: it finishes the job, leaves its loop and ends.
    EXPECT_EQ(threadEnded.wait_for(kGiveUpAfter), std::future_status::ready);
}

// A hop whose queue is released inside the hop's own job: the queue's thread goes on alone, and the
// runtime may be gone by the time the job ends. The task's resumption is then dropped, not posted to a
// loop that no longer exists (AddressSanitizer sees such a post).
TEST(LiveRuntimeTest, AHopEndingAfterTheRuntimeIsGoneResumesNothing) {
    auto runtime = std::make_unique<LiveRuntime>();
    auto service = std::make_shared<QueueOwningService>();
    auto exited = std::make_shared<std::promise<void>>();
    std::future<void> threadEnded = exited->get_future();
    std::promise<void> queueReleased;
    std::promise<void> runtimeGone;
    std::shared_future<void> runtimeIsGone = runtimeGone.get_future().share();
    bool resumed = false;
    std::function<void()> job = [&] {
        tThreadExitSignal.exited = exited;
        service.reset();
        queueReleased.set_value();
        runtimeIsGone.wait_for(kGiveUpAfter);
    };
    spawn([](SerialQueue& queue, std::function<void()> body, bool& done) -> Task<void> {
        co_await queue.run(std::move(body));
        done = true;
    }(service->queue, std::move(job), resumed));
    runtime->mainLoop().runDue();  // the task starts and hops

    ASSERT_EQ(queueReleased.get_future().wait_for(kGiveUpAfter), std::future_status::ready);
    runtime.reset();
    runtimeGone.set_value();
    EXPECT_EQ(threadEnded.wait_for(kGiveUpAfter), std::future_status::ready);
    EXPECT_FALSE(resumed);
}

// Each observer runs on its own thread: the main loop's or its queue's, never the notifying thread.
TEST(LiveRuntimeTest, HandlersRunOnTheThreadOfTheirExecutor) {
    LiveRuntime runtime;
    StopGuard guard(runtime.mainLoop());
    SerialQueue queue("com.velmorn.ombrix.scanner");
    HandlerList<void(int)> list;
    std::optional<std::thread::id> mainHandlerThread;
    std::promise<std::thread::id> queueHandlerThread;
    Subscription onMain = list.add([&](int) {
        mainHandlerThread = std::this_thread::get_id();
        runtime.mainLoop().stop();
    });
    Subscription onQueue =
        list.add([&](int) { queueHandlerThread.set_value(std::this_thread::get_id()); }, queue.executor());
    std::thread::id notifierThread;
    std::thread notifier([&] {
        notifierThread = std::this_thread::get_id();
        list.notify(1);
    });
    runtime.mainLoop().run();
    EXPECT_FALSE(guard.finish());
    notifier.join();
    std::future<std::thread::id> queueThread = queueHandlerThread.get_future();
    ASSERT_EQ(queueThread.wait_for(kGiveUpAfter), std::future_status::ready);
    const std::thread::id onQueueThread = queueThread.get();
    EXPECT_EQ(mainHandlerThread, std::this_thread::get_id());
    EXPECT_NE(onQueueThread, std::this_thread::get_id());
    EXPECT_NE(onQueueThread, notifierThread);
}

TEST(LiveRuntimeTest, TeardownStopsQueuesAndFreesTasksWaitingOnThem) {
    std::atomic<bool> release{false};
    auto queue = std::optional<SerialQueue>();
    {
        LiveRuntime runtime;
        queue.emplace("com.velmorn.ombrix.item-images");
        queue->async([&] {
            while (!release.load()) {
                std::this_thread::yield();
            }
        });
        spawn([](SerialQueue& q) -> Task<void> { co_await q.run([] { return 1; }); }(*queue));
        runtime.mainLoop().runDue();
        release = true;
    }
    queue->async([] { FAIL() << "a job submitted after teardown ran"; });
    queue.reset();
}

// Continuations resumed from other threads while the runtime goes away: each resumption either reaches
// the main loop before it is torn down or is dropped, and none touches a loop that is gone. Several
// resumers queue up on the loop at once, so over the rounds teardown overlaps their posts many times
// (AddressSanitizer sees any post that lands on a destroyed loop).
TEST(LiveRuntimeTest, ContinuationsResumedDuringTeardownNeverTouchAGoneLoop) {
    constexpr int kRounds = 100;
    constexpr int kResumers = 8;
    constexpr int kTasksPerResumer = 2;
    for (int round = 0; round < kRounds; ++round) {
        auto runtime = std::make_unique<LiveRuntime>();
        std::vector<Continuation<void>> continuations;
        int resumed = 0;
        for (int i = 0; i < kResumers * kTasksPerResumer; ++i) {
            spawn([](std::vector<Continuation<void>>& out, int& count) -> Task<void> {
                co_await withContinuation<void>([&](Continuation<void> c) { out.push_back(c); });
                ++count;
            }(continuations, resumed));
        }
        runtime->mainLoop().runDue();
        ASSERT_EQ(continuations.size(), static_cast<size_t>(kResumers * kTasksPerResumer));

        std::atomic<int> resuming{0};
        std::vector<std::thread> resumers;
        for (int r = 0; r < kResumers; ++r) {
            resumers.emplace_back([&, r] {
                ++resuming;
                for (int i = 0; i < kTasksPerResumer; ++i) {
                    continuations[static_cast<size_t>(r * kTasksPerResumer + i)].resume();
                }
            });
        }
        // Teardown starts once every resumer is under way.
        while (resuming.load() < kResumers) {
            std::this_thread::yield();
        }
        runtime.reset();
        for (auto& thread : resumers) {
            thread.join();
        }
        EXPECT_EQ(resumed, 0);  // the loop never ran again: every task was destroyed, none resumed
    }
}

#ifndef NDEBUG
TEST(MainThreadDeathTest, AssertionAbortsOffTheMainThreadOnly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    LiveRuntime runtime;
    OMBRIX_ASSERT_MAIN_THREAD();  // the thread that installed the runtime passes
    EXPECT_DEATH(std::thread([] { OMBRIX_ASSERT_MAIN_THREAD(); }).join(), "must run on the main thread");
}
#endif

}  // namespace live_runtime_test
}  // namespace
}  // namespace ombrix
