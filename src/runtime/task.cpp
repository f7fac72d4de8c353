/*
 * Runs root tasks on the main loop. `spawn` hands a task to the runtime's `TaskRegistry`, which
 * owns its shared `TaskState`, and posts its first resumption. `TaskHandle::cancel` sets the flag
 * and calls the state's `wake`, and `SleepAwaiter` installs that `wake` so a sleep ends at the
 * next loop turn. When a root finishes, `completed` asks the registry to free its frame.
 * `destroyAll` tears down every frame still suspended.
 */
#include "runtime/task.h"

#include "runtime/main_thread.h"
#include "runtime/runtime.h"

namespace ombrix {

namespace detail {

MainLoop& currentMainLoop() {
    return Runtime::current().mainLoop();
}

std::coroutine_handle<> TaskPromiseBase::completed() noexcept {
    if (continuation_) {
        // While the parent's `await_suspend` is still running the child inline, nothing is
        // resumed: that call returns false and the parent continues on its own stack.
        return runningInline_ ? std::noop_coroutine() : continuation_;
    }
    if (isRoot_ && state_ != nullptr && state_->registry != nullptr) {
        // Frees this frame; nothing of it is touched afterwards.
        state_->registry->finished(state_);
    }
    return std::noop_coroutine();
}

}  // namespace detail

std::shared_ptr<detail::TaskState> TaskRegistry::adopt(Task<void> task) {
    auto state = std::make_shared<detail::TaskState>();
    auto handle = task.release();
    handle.promise().state_ = state.get();
    handle.promise().isRoot_ = true;
    state->frame = handle;
    state->registry = this;
    // The registry's map and the returned handle share the state; the promise keeps only a raw
    // pointer to it.
    live_.emplace(state.get(), state);
    return state;
}

void TaskRegistry::finished(detail::TaskState* state) {
    auto it = live_.find(state);
    if (it == live_.end()) {
        return;
    }
    // The state is moved out before the entry is erased, so it outlives the destruction of the
    // frame that points at it. An unknown state returns early without touching any frame.
    std::shared_ptr<detail::TaskState> keep = std::move(it->second);
    live_.erase(it);
    keep->finished = true;
    keep->wake = nullptr;
    std::exchange(keep->frame, nullptr).destroy();
}

void TaskRegistry::destroyAll() {
    // Destroying a frame runs the destructors of its locals, which could start new tasks: repeat until
    // nothing is left.
    while (!live_.empty()) {
        // The map is taken out before any frame is destroyed, so tasks spawned by destructors land
        // in a fresh `live_` and are handled on the next pass.
        auto live = std::move(live_);
        live_.clear();
        for (auto& [key, state] : live) {
            state->finished = true;
            state->wake = nullptr;
            if (state->frame) {
                std::exchange(state->frame, nullptr).destroy();
            }
        }
    }
}

void TaskHandle::cancel() {
    OMBRIX_ASSERT_MAIN_THREAD();
    if (!state_ || state_->finished || state_->cancelled) {
        return;
    }
    state_->cancelled = true;
    // `wake` is taken out before it is called, so it runs at most once; repeated `cancel` calls
    // return early.
    if (auto wake = std::exchange(state_->wake, nullptr)) {
        wake();
    }
}

TaskHandle spawn(Task<void> task) {
    OMBRIX_ASSERT_MAIN_THREAD();
    Runtime& runtime = Runtime::current();
    std::shared_ptr<detail::TaskState> state = runtime.tasks().adopt(std::move(task));
    // The closure holds only a weak pointer: a task destroyed before this turn is not resumed, and
    // the posted closure does not keep its state alive.
    runtime.mainLoop().post([weak = std::weak_ptr<detail::TaskState>(state)] {
        std::shared_ptr<detail::TaskState> started = weak.lock();
        if (started && !started->finished && started->frame) {
            started->frame.resume();
        }
    });
    return TaskHandle(std::move(state));
}

SleepAwaiter sleepFor(Duration duration) {
    // A negative duration is clamped to zero, which still waits for one loop turn.
    return SleepAwaiter(Runtime::current().clock().now() + std::max(duration, Duration(0)));
}

SleepAwaiter sleepUntil(Instant deadline) {
    return SleepAwaiter(deadline);
}

SleepAwaiter::~SleepAwaiter() {
    // Runs when the frame is destroyed mid-sleep; it stops the pending timer and cancellation from
    // calling into this awaiter.
    timer_.cancel();
    if (waiting_ && state_ != nullptr) {
        state_->wake = nullptr;
    }
}

bool SleepAwaiter::suspend(std::coroutine_handle<> handle, detail::TaskState* state) {
    // A sleep begun after cancellation does not suspend at all and reports false.
    if (state != nullptr && state->cancelled) {
        elapsed_ = false;
        return false;
    }
    state_ = state;
    handle_ = handle;
    waiting_ = true;
    MainLoop& loop = Runtime::current().mainLoop();
    timer_ = loop.scheduleAt(deadline_, [this] { finish(true); });
    if (state != nullptr) {
        // Cancellation swaps the deadline timer for a zero-delay one that reports the sleep as not
        // elapsed.
        state->wake = [this, &loop] {
            // Resumed by a timer rather than at once, so the code that cancels never re-enters the task,
            // and the frame's destruction can still call the resumption off.
            timer_.cancel();
            timer_ = loop.schedule(Duration(0), [this] { finish(false); });
        };
    }
    return true;
}

void SleepAwaiter::finish(bool elapsed) {
    // `wake` is cleared before resuming, so a `cancel` after the sleep has ended does not
    // reschedule it.
    waiting_ = false;
    if (state_ != nullptr) {
        state_->wake = nullptr;
    }
    elapsed_ = elapsed;
    handle_.resume();
}

}  // namespace ombrix
