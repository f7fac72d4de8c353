// Awaiting a spawned task's result: `auto running = spawnForResult(task); ... co_await std::move(running)`.
//
// The task runs detached, as `spawn` runs it, so it finishes (and its handler runs) whether or not anyone
// awaits it; one other task may await its value. The awaiting task resumes on the main loop, at the turn
// after the spawned task finished, never inside it. It gets the value, or none when the spawned task was
// destroyed before it finished (its holder went away, or the runtime). Cancelling the awaiting task
// cancels the spawned one and goes on waiting for its answer: the spawned task decides what a
// cancellation answers. Work whose end must follow its start whatever happens to the one waiting for it
// (a press that is down must be released) is awaited with `untilFinished()`, which passes no
// cancellation on. Main thread only.
#pragma once

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

#include "runtime/main_loop.h"
#include "runtime/task_core.h"
#include "runtime/task_registry.h"

namespace ombrix {

namespace detail {

MainLoop& currentMainLoop();

// What the spawned task and its awaiter share.
template <class T>
struct SpawnedResultState : std::enable_shared_from_this<SpawnedResultState<T>> {
    std::optional<T> value;
    bool ended = false;  // the spawned task finished or was destroyed
    std::coroutine_handle<> waiter;
    TaskState* waiterTask = nullptr;
    TimerHandle resumption;
    TaskHandle task;
    MainLoop* loop = &currentMainLoop();

    // The spawned task is over, with `result` or without one; the awaiter resumes at the next turn.
    void end(std::optional<T> result) {
        if (ended) {
            return;
        }
        ended = true;
        value = std::move(result);
        if (!waiter) {
            return;
        }
        resumption = loop->schedule(Duration{0}, [weak = this->weak_from_this()] {
            if (auto state = weak.lock()) {
                state->resume();
            }
        });
    }
    void resume() {
        std::coroutine_handle<> handle = std::exchange(waiter, {});
        if (!handle) {
            return;
        }
        if (waiterTask != nullptr) {
            waiterTask->wake = nullptr;
        }
        resumeTask(waiterTask, handle);
    }
};

// Ends the shared state without a value when the spawned frame is destroyed before it delivered one.
template <class T>
struct SpawnedResultGuard {
    std::shared_ptr<SpawnedResultState<T>> state;
    ~SpawnedResultGuard() { state->end(std::nullopt); }
};

template <class T, class Handler>
Task<void> deliverResult(std::shared_ptr<SpawnedResultState<T>> state, Task<T> task, Handler onValue) {
    SpawnedResultGuard<T> guard{state};
    T value = co_await std::move(task);
    state->end(value);
    onValue(std::move(value));
}

struct IgnoreValue {
    template <class T>
    void operator()(T&&) const {}
};

}  // namespace detail

// A spawned task whose value one task may await. Copyable; main thread only.
template <class T>
class [[nodiscard]] TaskResult {
public:
    explicit TaskResult(std::shared_ptr<detail::SpawnedResultState<T>> state) : state_(std::move(state)) {}

    // The spawned task, to cancel it or ask whether it finished.
    const TaskHandle& handle() const { return state_->task; }

    class [[nodiscard]] Awaiter {
    public:
        Awaiter(std::shared_ptr<detail::SpawnedResultState<T>> state, bool passesCancellation)
            : state_(std::move(state)), passesCancellation_(passesCancellation) {}
        Awaiter(const Awaiter&) = delete;
        Awaiter& operator=(const Awaiter&) = delete;
        ~Awaiter() {
            // A frame destroyed while it waits is never resumed.
            if (state_->waiter) {
                state_->resumption.cancel();
                if (state_->waiterTask != nullptr) {
                    state_->waiterTask->wake = nullptr;
                }
                state_->waiter = {};
            }
        }

        bool await_ready() const noexcept { return state_->ended; }
        template <class Promise>
        void await_suspend(std::coroutine_handle<Promise> handle) {
            detail::TaskState* task = detail::taskStateOf(handle);
            state_->waiter = handle;
            state_->waiterTask = task;
            if (task == nullptr || !passesCancellation_) {
                return;
            }
            if (task->cancelled) {
                state_->task.cancel();
                return;
            }
            // The awaiting task's cancellation ends the spawned task, not this wait.
            task->wake = [weak = std::weak_ptr<detail::SpawnedResultState<T>>(state_)] {
                if (auto state = weak.lock()) {
                    state->task.cancel();
                }
            };
        }
        std::optional<T> await_resume() { return std::move(state_->value); }

    private:
        std::shared_ptr<detail::SpawnedResultState<T>> state_;
        bool passesCancellation_;
    };

    // The spawned task's value, or none when it was destroyed before it finished.
    Awaiter operator co_await() && { return Awaiter(state_, true); }
    // The same, leaving the spawned task alone when the awaiting task is cancelled meanwhile.
    Awaiter untilFinished() && { return Awaiter(state_, false); }

private:
    std::shared_ptr<detail::SpawnedResultState<T>> state_;
};

// Spawns `task` and answers its awaitable result. When the task finishes its value goes to the awaiting
// task first, then to `onValue` (if given), on the main thread. With a `holder` the task holds it weakly,
// as `spawnHolding` does: once the holder is gone the task is destroyed and the awaiter gets none.
template <class T, class Handler = detail::IgnoreValue>
TaskResult<T> spawnForResult(Task<T> task, Handler onValue = {}) {
    auto state = std::make_shared<detail::SpawnedResultState<T>>();
    state->task = spawn(detail::deliverResult(state, std::move(task), std::move(onValue)));
    return TaskResult<T>(std::move(state));
}

template <class T, class Handler = detail::IgnoreValue>
TaskResult<T> spawnForResult(std::weak_ptr<const void> holder, Task<T> task, Handler onValue = {}) {
    auto state = std::make_shared<detail::SpawnedResultState<T>>();
    state->task =
        spawnHolding(std::move(holder), detail::deliverResult(state, std::move(task), std::move(onValue)));
    if (state->task.isFinished()) {
        state->end(std::nullopt);
    }
    return TaskResult<T>(std::move(state));
}

}  // namespace ombrix
