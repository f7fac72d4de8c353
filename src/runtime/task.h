// Asynchronous tasks: C++20 coroutines that run on the main loop.
//
// A `Task<T>` is a lazily started coroutine that produces a `T` (or nothing for `Task<void>`). It
// starts in one of two ways:
// - `co_await` from another task: the child runs at once, on the same thread, and the parent resumes
//   with its value when it finishes. A child shares its parent's cancellation.
// - `spawn(task)`: a detached root task. It starts at the next turn of the main loop and runs until it
//   finishes; the returned `TaskHandle` can cancel it and tell whether it finished. Dropping the handle
//   does not stop the task.
//
// Threads: a task always runs on the main thread. It leaves the main thread only inside
// `co_await queue.run(fn)` (serial_queue.h), which resumes it on the main loop with `fn`'s result.
//
// Time: `co_await sleepFor(d)` and `co_await sleepUntil(deadline)` wait on the runtime's monotonic clock
// and resume no earlier than the deadline. They return true when the whole sleep elapsed and false when
// the task was cancelled: a cancelled task's sleep ends at once (at the next turn of the main loop, with
// no time passing), and a sleep begun after cancellation returns false without waiting. A zero-length
// sleep still yields to the main loop for one turn.
//
// Cancellation is cooperative: `TaskHandle::cancel()` sets a flag that `co_await isCancelled()` reads and
// that ends sleeps early; the task then stops or drops its result. Nothing else is interrupted: a queue
// hop or a continuation runs to its end. Superseding an older request by a generation number is plain
// code in the service that needs it.
//
// Lifetime: the runtime keeps every detached task that has not finished (`TaskRegistry`). A finished
// task's frame is freed at once; when the runtime goes away it destroys the frames of tasks that are still
// suspended, so nothing leaks and no pending timer or hop resumes a destroyed frame.
//
// Errors are values: a task returns an optional or a result variant. An exception that escapes a task
// terminates the program.
#pragma once

#include <coroutine>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "runtime/clock.h"
#include "runtime/main_loop.h"

namespace ombrix {

class TaskRegistry;

namespace detail {

// What a root task and every child it awaits share: the cancellation flag and the way to wake the
// awaiter the task is suspended in.
struct TaskState {
    bool cancelled = false;
    bool finished = false;
    // Set while the task waits in an awaiter that ends early on cancellation.
    std::function<void()> wake;
    std::coroutine_handle<> frame;
    TaskRegistry* registry = nullptr;
};

class TaskPromiseBase {
public:
    std::suspend_always initial_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { std::terminate(); }

    TaskState* taskState() const { return state_; }

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <class Promise>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> handle) noexcept {
            return handle.promise().completed();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }

private:
    template <class>
    friend class ChildAwaiter;
    friend class ::ombrix::TaskRegistry;

    // The coroutine to run next: the awaiting parent when it suspended, or nothing: the parent's await is
    // still on the stack, or this is a root, whose frame is freed here.
    std::coroutine_handle<> completed() noexcept;

    TaskState* state_ = nullptr;
    std::coroutine_handle<> continuation_;
    // True while the parent's await is still on the stack, waiting to see whether the child suspends.
    bool runningInline_ = false;
    bool isRoot_ = false;
};

template <class Promise>
TaskState* taskStateOf(std::coroutine_handle<Promise> handle) {
    static_assert(std::is_base_of_v<TaskPromiseBase, Promise>, "only a Task<T> can await this");
    return handle.promise().taskState();
}

template <class T>
class TaskPromise;

template <class T>
class ChildAwaiter;

}  // namespace detail

template <class T = void>
class [[nodiscard]] Task {
public:
    using promise_type = detail::TaskPromise<T>;

    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { reset(); }

    // Runs the task as a child of the awaiting task and gives its value.
    detail::ChildAwaiter<T> operator co_await() && noexcept { return detail::ChildAwaiter<T>(handle_); }

private:
    friend class detail::TaskPromise<T>;
    friend class TaskRegistry;

    explicit Task(std::coroutine_handle<promise_type> handle) : handle_(handle) {}
    void reset() {
        if (handle_) {
            std::exchange(handle_, nullptr).destroy();
        }
    }
    std::coroutine_handle<promise_type> release() { return std::exchange(handle_, nullptr); }

    std::coroutine_handle<promise_type> handle_;
};

namespace detail {

template <class T>
class TaskPromise : public TaskPromiseBase {
public:
    Task<T> get_return_object() { return Task<T>(std::coroutine_handle<TaskPromise>::from_promise(*this)); }
    void return_value(T value) { value_.emplace(std::move(value)); }
    T takeValue() { return std::move(*value_); }

private:
    std::optional<T> value_;
};

template <>
class TaskPromise<void> : public TaskPromiseBase {
public:
    Task<void> get_return_object() {
        return Task<void>(std::coroutine_handle<TaskPromise>::from_promise(*this));
    }
    void return_void() {}
    void takeValue() {}
};

template <class T>
class ChildAwaiter {
public:
    explicit ChildAwaiter(std::coroutine_handle<TaskPromise<T>> child) : child_(child) {}

    bool await_ready() const noexcept { return false; }
    // Runs the child right here. When it finishes without suspending, the parent goes on without
    // suspending either, so a loop over children that finish at once does not grow the stack (a
    // symmetric transfer is not a tail call in every build).
    template <class Promise>
    bool await_suspend(std::coroutine_handle<Promise> parent) {
        TaskPromise<T>& promise = child_.promise();
        promise.state_ = taskStateOf(parent);
        promise.continuation_ = parent;
        promise.runningInline_ = true;
        child_.resume();
        promise.runningInline_ = false;
        return !child_.done();
    }
    T await_resume() { return child_.promise().takeValue(); }

private:
    std::coroutine_handle<TaskPromise<T>> child_;
};

}  // namespace detail

// The detached tasks of one runtime. Main thread only; owned by the runtime.
class TaskRegistry {
public:
    TaskRegistry() = default;
    ~TaskRegistry() { destroyAll(); }
    TaskRegistry(const TaskRegistry&) = delete;
    TaskRegistry& operator=(const TaskRegistry&) = delete;

    // Takes ownership of a root task's frame; the task is not started.
    std::shared_ptr<detail::TaskState> adopt(Task<void> task);
    // Called when a root task reaches its end: frees the frame and forgets the task.
    void finished(detail::TaskState* state);
    // Destroys the frames of every task that has not finished; they never resume.
    void destroyAll();
    // How many detached tasks have not finished.
    size_t liveCount() const { return live_.size(); }

private:
    std::unordered_map<detail::TaskState*, std::shared_ptr<detail::TaskState>> live_;
};

// A copyable reference to a detached task. Main thread only.
class TaskHandle {
public:
    TaskHandle() = default;
    explicit TaskHandle(std::shared_ptr<detail::TaskState> state) : state_(std::move(state)) {}

    // Asks the task to stop: its current or next sleep ends at once and reports the cancellation.
    // Harmless on a finished task or an empty handle.
    void cancel();
    // True once the task ran to its end (or was destroyed with its runtime); true for an empty handle.
    bool isFinished() const { return !state_ || state_->finished; }
    bool isCancelled() const { return state_ && state_->cancelled; }

private:
    std::shared_ptr<detail::TaskState> state_;
};

// Starts `task` as a detached task at the next turn of the current runtime's main loop. Main thread.
TaskHandle spawn(Task<void> task);

namespace detail {

template <class T, class Handler>
Task<void> deliverValue(Task<T> task, Handler onValue) {
    if constexpr (std::is_void_v<T>) {
        co_await std::move(task);
        onValue();
    } else {
        onValue(co_await std::move(task));
    }
}

}  // namespace detail

// Starts `task` detached and calls `onValue` with its value on the main thread when it finishes (with no
// argument for a `Task<void>`).
template <class T, class Handler>
TaskHandle spawn(Task<T> task, Handler onValue) {
    return spawn(detail::deliverValue(std::move(task), std::move(onValue)));
}

// Awaitable: suspends the task until a deadline on the runtime's clock, ending early on cancellation.
class [[nodiscard]] SleepAwaiter {
public:
    explicit SleepAwaiter(Instant deadline) : deadline_(deadline) {}
    SleepAwaiter(const SleepAwaiter&) = delete;
    SleepAwaiter& operator=(const SleepAwaiter&) = delete;
    ~SleepAwaiter();

    bool await_ready() const noexcept { return false; }
    template <class Promise>
    bool await_suspend(std::coroutine_handle<Promise> handle) {
        return suspend(handle, detail::taskStateOf(handle));
    }
    // True when the whole sleep elapsed, false when the task was cancelled.
    bool await_resume() const noexcept { return elapsed_; }

private:
    bool suspend(std::coroutine_handle<> handle, detail::TaskState* state);
    void finish(bool elapsed);

    Instant deadline_;
    detail::TaskState* state_ = nullptr;
    std::coroutine_handle<> handle_;
    TimerHandle timer_;
    bool waiting_ = false;
    bool elapsed_ = false;
};

// `co_await sleepFor(seconds(2))`: true when the full two seconds passed, false when cancelled.
SleepAwaiter sleepFor(Duration duration);
// `co_await sleepUntil(deadline)`: true when the deadline was reached, false when cancelled.
SleepAwaiter sleepUntil(Instant deadline);

// Awaitable: whether the current task (or the root task that awaits it) was cancelled. Never suspends.
class [[nodiscard]] CancellationCheck {
public:
    bool await_ready() const noexcept { return false; }
    template <class Promise>
    bool await_suspend(std::coroutine_handle<Promise> handle) noexcept {
        detail::TaskState* state = detail::taskStateOf(handle);
        cancelled_ = state != nullptr && state->cancelled;
        return false;
    }
    bool await_resume() const noexcept { return cancelled_; }

private:
    bool cancelled_ = false;
};

// `if (co_await isCancelled()) co_return;`
inline CancellationCheck isCancelled() {
    return {};
}
// The same check under a longer name, for code that reads better with it.
inline CancellationCheck currentTaskCancelled() {
    return {};
}

// A one-time resumption of a task suspended in `withContinuation`. Copyable; `resume` may be called from
// any thread. Only the first call counts; a resumption after the task's frame was destroyed is ignored.
template <class T>
class Continuation;

namespace detail {

template <class T>
struct ContinuationState {
    std::mutex mutex;
    bool resumed = false;
    bool abandoned = false;
    std::optional<T> value;
    std::coroutine_handle<> handle;
    MainLoop* loop = nullptr;
};

template <>
struct ContinuationState<void> {
    std::mutex mutex;
    bool resumed = false;
    bool abandoned = false;
    std::coroutine_handle<> handle;
    MainLoop* loop = nullptr;
};

// Posts the resumption while the state's lock is held: a frame is abandoned under that lock, and the
// runtime destroys every frame before its main loop, so a resumption that finds its frame still there
// posts to a loop that still exists.
template <class T>
void resumeContinuation(const std::shared_ptr<ContinuationState<T>>& state, auto&& store) {
    std::lock_guard lock(state->mutex);
    if (state->resumed || state->abandoned) {
        return;
    }
    state->resumed = true;
    store(*state);
    state->loop->post([state] {
        bool abandoned;
        {
            std::lock_guard check(state->mutex);
            abandoned = state->abandoned;
        }
        if (!abandoned) {
            state->handle.resume();
        }
    });
}

}  // namespace detail

template <class T>
class Continuation {
public:
    explicit Continuation(std::shared_ptr<detail::ContinuationState<T>> state) : state_(std::move(state)) {}
    void resume(T value) const {
        detail::resumeContinuation(state_, [&](auto& s) { s.value.emplace(std::move(value)); });
    }

private:
    std::shared_ptr<detail::ContinuationState<T>> state_;
};

template <>
class Continuation<void> {
public:
    explicit Continuation(std::shared_ptr<detail::ContinuationState<void>> state)
        : state_(std::move(state)) {}
    void resume() const {
        detail::resumeContinuation(state_, [](auto&) {});
    }

private:
    std::shared_ptr<detail::ContinuationState<void>> state_;
};

template <class T>
class [[nodiscard]] ContinuationAwaiter {
public:
    explicit ContinuationAwaiter(std::function<void(Continuation<T>)> start) : start_(std::move(start)) {}
    ContinuationAwaiter(const ContinuationAwaiter&) = delete;
    ContinuationAwaiter& operator=(const ContinuationAwaiter&) = delete;
    ~ContinuationAwaiter() {
        if (state_) {
            std::lock_guard lock(state_->mutex);
            state_->abandoned = true;
        }
    }

    bool await_ready() const noexcept { return false; }
    template <class Promise>
    void await_suspend(std::coroutine_handle<Promise> handle);
    T await_resume() {
        if constexpr (!std::is_void_v<T>) {
            return std::move(*state_->value);
        }
    }

private:
    std::function<void(Continuation<T>)> start_;
    std::shared_ptr<detail::ContinuationState<T>> state_;
};

namespace detail {
MainLoop& currentMainLoop();
}

template <class T>
template <class Promise>
void ContinuationAwaiter<T>::await_suspend(std::coroutine_handle<Promise> handle) {
    detail::taskStateOf(handle);
    state_ = std::make_shared<detail::ContinuationState<T>>();
    state_->handle = handle;
    state_->loop = &detail::currentMainLoop();
    std::function<void(Continuation<T>)> start = std::move(start_);
    start(Continuation<T>(state_));
}

// Suspends the task and calls `start` with a continuation; the task resumes on the main loop with the
// value given to `Continuation::resume` (from any thread, once). This is how a task waits for a
// completion callback. Cancellation does not end the wait early.
template <class T>
ContinuationAwaiter<T> withContinuation(std::function<void(Continuation<T>)> start) {
    return ContinuationAwaiter<T>(std::move(start));
}

}  // namespace ombrix
