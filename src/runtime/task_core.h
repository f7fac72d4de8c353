// The coroutine type of the system's tasks: `Task<T>`, how a task awaits a child task, whether the task
// was cancelled, and the state a root task shares with every child it awaits.
//
// Code that writes tasks includes runtime/task.h, which states the contract of tasks as a whole. This
// header holds only the type, so that the awaiters built on it (sleeps, continuations, queue hops) need
// nothing else. Every awaiter here and there accepts only a `Task<T>` as its awaiting coroutine: it reads
// the task's shared state through the promise.
#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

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
    // The object a task spawned by `spawnHolding` holds weakly; none for any other task.
    std::optional<std::weak_ptr<const void>> holder;
};

// Resumes `handle`, a frame of the task with `state` suspended in an awaiter, unless the task holds an
// object that is gone: then the task's root frame is destroyed instead and never runs again. Every
// awaiter that resumes a task from the main loop resumes it through here; nothing of the awaiter may be
// touched afterwards, as it may have been destroyed with its frame.
void resumeTask(TaskState* state, std::coroutine_handle<> handle);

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

}  // namespace ombrix
