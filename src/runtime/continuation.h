// Waiting for a completion callback: `T value = co_await withContinuation<T>(start)`.
//
// The task suspends, then `start` is called at once with a `Continuation<T>`; whoever holds a copy may
// resume the task once, from any thread, with the value. The task resumes on the main loop, never inside
// `resume`. Only the first resumption counts; one that comes after the task's frame was destroyed (the
// runtime went away) is ignored, and never touches the frame or the loop. Cancelling the task does not
// end the wait: a task waiting here resumes only through its continuation.
#pragma once

#include <coroutine>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

#include "runtime/main_loop.h"
#include "runtime/task_core.h"

namespace ombrix {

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
    TaskState* task = nullptr;
    MainLoop* loop = nullptr;
};

template <>
struct ContinuationState<void> {
    std::mutex mutex;
    bool resumed = false;
    bool abandoned = false;
    std::coroutine_handle<> handle;
    TaskState* task = nullptr;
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
            resumeTask(state->task, state->handle);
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
    state_ = std::make_shared<detail::ContinuationState<T>>();
    state_->handle = handle;
    state_->task = detail::taskStateOf(handle);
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
