// A named serial queue: jobs that leave the main thread run here one at a time, in submission order.
//
// The system's queues are named after what they serve ("com.velmorn.ombrix.scanner",
// "com.velmorn.ombrix.item-images", ...). Live, each queue has a thread of its own; under test every job
// runs on the test thread, in submission order, interleaved with main-loop work in the order both were
// submitted, so tests never race.
//
// - `async(fn)` runs `fn` on the queue and forgets it. Thread-safe.
// - `co_await queue.run(fn)` (in a task) runs `fn` on the queue and resumes the task on the main loop
//   with `fn`'s result. Cancelling the task does not stop `fn`; the task sees the cancellation after.
// - `executor()` is the queue as an executor (executor.h), for observers of code that lives on the queue.
//   It may be kept after the queue is gone; its jobs are then dropped.
//
// Wake-ups. A queue wakes when a job reaches it while it has no job waiting or running; `wakeUps()` counts
// this queue's, `wakeUpsOfAllQueues()` those of every queue of the process (benches and tests read them to
// see how often an idle program is woken; they take the difference over the stretch they watch).
//
// A queue is owned by the service it serves, created after the runtime is installed and destroyed before
// it goes away. Destroying a queue waits for the job that is running and drops the jobs that have not
// started (they would run against an owner that is being destroyed); a task waiting on a dropped job
// never resumes, and its frame is freed with the runtime. A queue may also be destroyed inside one of its
// own jobs (the job held the last reference to its owner): that job runs to its end, and the queue's
// thread then ends on its own. When the runtime has gone meanwhile, a task hopping on that job is not
// resumed: the hop hands its resumption to the main loop's executor, which drops it.
#pragma once

#include <atomic>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "runtime/executor.h"
#include "runtime/main_loop.h"
#include "runtime/runtime.h"
#include "runtime/task_core.h"

namespace ombrix {

namespace detail {

template <class Fn, class Result>
struct QueueHopState {
    explicit QueueHopState(Fn f) : fn(std::move(f)) {}
    Fn fn;
    std::optional<Result> result;
    std::coroutine_handle<> handle;
    TaskState* task = nullptr;
    bool abandoned = false;  // main thread only
};

template <class Fn>
struct QueueHopState<Fn, void> {
    explicit QueueHopState(Fn f) : fn(std::move(f)) {}
    Fn fn;
    std::coroutine_handle<> handle;
    TaskState* task = nullptr;
    bool abandoned = false;  // main thread only
};

// The way into a queue's executor, shared with the executors handed out for the queue, so that they can
// tell when the queue is gone.
class QueuePort {
public:
    explicit QueuePort(std::unique_ptr<QueueExecutor> executor) : executor_(std::move(executor)) {}

    // Thread-safe. Hands `job` to the queue, or drops it once the queue is closed.
    void submit(std::function<void()> job);
    // Thread-safe. How many times the queue woke from idle.
    uint64_t wakeUps() const { return wakeUps_.load(std::memory_order_relaxed); }
    // Takes the executor out, so later jobs are dropped; the caller destroys it, outside the lock.
    std::unique_ptr<QueueExecutor> close();
    // Thread-safe. False once the queue is closed.
    bool isOpen();

private:
    std::mutex mutex_;
    std::unique_ptr<QueueExecutor> executor_;
    // Jobs handed over and not yet finished (dropped ones never finish: a closed queue wakes no more).
    std::shared_ptr<std::atomic<uint64_t>> unfinished_ = std::make_shared<std::atomic<uint64_t>>(0);
    std::atomic<uint64_t> wakeUps_{0};
};

}  // namespace detail

// Awaitable returned by `SerialQueue::run`.
template <class Fn>
class [[nodiscard]] QueueHop {
public:
    using Result = std::decay_t<std::invoke_result_t<Fn&>>;

    QueueHop(detail::QueuePort& port, Fn fn) : port_(port), state_(std::make_shared<State>(std::move(fn))) {}
    QueueHop(const QueueHop&) = delete;
    QueueHop& operator=(const QueueHop&) = delete;
    // When the frame is destroyed while the job is still out, the job's resumption does nothing.
    ~QueueHop() { state_->abandoned = true; }

    bool await_ready() const noexcept { return false; }
    template <class Promise>
    void await_suspend(std::coroutine_handle<Promise> handle) {
        state_->task = detail::taskStateOf(handle);
        state_->handle = handle;
        // The job may end after the runtime is gone (its queue was destroyed inside it): the loop's
        // executor then drops the resumption.
        port_.submit([state = state_, mainLoop = Executor::mainLoop()] {
            if constexpr (std::is_void_v<Result>) {
                state->fn();
            } else {
                state->result.emplace(state->fn());
            }
            mainLoop.post([state] {
                if (!state->abandoned) {
                    detail::resumeTask(state->task, state->handle);
                }
            });
        });
    }
    Result await_resume() {
        if constexpr (!std::is_void_v<Result>) {
            return std::move(*state_->result);
        }
    }

private:
    using State = detail::QueueHopState<Fn, Result>;

    detail::QueuePort& port_;
    std::shared_ptr<State> state_;
};

class SerialQueue {
public:
    // A job that `scheduleRepeating` runs on the queue again and again. Copies refer to the same timer;
    // dropping every copy does not stop it. Thread-safe.
    class RepeatingTimer {
    public:
        RepeatingTimer() = default;

        // Stops the job from running again; a run that has started finishes. Harmless when repeated.
        void cancel();
        // True until cancelled.
        bool isActive() const;

    private:
        friend class SerialQueue;
        struct Shared;
        RepeatingTimer(std::shared_ptr<Shared> shared, TimerHandle loopTimer)
            : shared_(std::move(shared)), loopTimer_(std::move(loopTimer)) {}

        std::shared_ptr<Shared> shared_;
        TimerHandle loopTimer_;  // under test only: the main-loop timer that stands for the waiting thread
    };

    // Main thread; needs an installed runtime.
    explicit SerialQueue(std::string label);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const { return label_; }

    // Thread-safe. Runs `fn` on the queue after the jobs submitted before it.
    template <class Fn>
    void async(Fn fn) {
        auto shared = std::make_shared<Fn>(std::move(fn));
        port_->submit([shared] { (*shared)(); });
    }

    // Thread-safe. Runs `job` on the queue once `delay` has passed, whatever the main thread is doing:
    // live, a thread of its own waits out the delay, so a stuck main thread cannot hold the job back;
    // under test, where queue jobs run on the main thread, the delay is a main-loop timer on virtual
    // time. Nothing cancels it; a queue gone by then drops the job.
    void asyncAfter(Duration delay, std::function<void()> job);

    // Thread-safe. Runs `job` on the queue `firstAfter` from now and then every `interval`, keeping the
    // cadence and skipping the ticks it fell behind on, until the timer is cancelled or the queue is
    // gone. As with `asyncAfter`, the waits belong to the queue: live a thread of its own waits them out,
    // under test a main-loop timer on virtual time that wakes neither the main thread nor the queue until
    // the job is due.
    RepeatingTimer scheduleRepeating(Duration firstAfter, Duration interval, std::function<void()> job);

    // In a task: `auto value = co_await queue.run([&] { return read(); });`
    // GCC 12 destroys a lambda temporary written inside a `co_await` expression once too often, so a
    // lambda that owns something (a `shared_ptr` captured by value) is freed twice. Capture by reference
    // there, or make the lambda a named local first and pass it moved.
    template <class Fn>
    QueueHop<Fn> run(Fn fn) {
        return QueueHop<Fn>(*port_, std::move(fn));
    }

    // Thread-safe. This queue as an executor; safe to keep and use after the queue is gone.
    Executor executor() const;

    // Thread-safe. How many times this queue woke from idle, and every queue of the process together.
    uint64_t wakeUps() const { return port_->wakeUps(); }
    static uint64_t wakeUpsOfAllQueues();

private:
    std::string label_;
    std::shared_ptr<detail::QueuePort> port_;
};

}  // namespace ombrix
