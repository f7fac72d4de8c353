#include "runtime/task_registry.h"

#include "runtime/main_loop.h"
#include "runtime/main_thread.h"
#include "runtime/runtime.h"

namespace ombrix {

std::shared_ptr<detail::TaskState> TaskRegistry::adopt(Task<void> task) {
    auto state = std::make_shared<detail::TaskState>();
    auto handle = task.release();
    handle.promise().state_ = state.get();
    handle.promise().isRoot_ = true;
    state->frame = handle;
    state->registry = this;
    live_.emplace(state.get(), state);
    return state;
}

void TaskRegistry::finished(detail::TaskState* state) {
    auto it = live_.find(state);
    if (it == live_.end()) {
        return;
    }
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
    if (auto wake = std::exchange(state_->wake, nullptr)) {
        wake();
    }
}

TaskHandle spawn(Task<void> task) {
    OMBRIX_ASSERT_MAIN_THREAD();
    Runtime& runtime = Runtime::current();
    std::shared_ptr<detail::TaskState> state = runtime.tasks().adopt(std::move(task));
    runtime.mainLoop().post([weak = std::weak_ptr<detail::TaskState>(state)] {
        std::shared_ptr<detail::TaskState> started = weak.lock();
        if (started && !started->finished && started->frame) {
            started->frame.resume();
        }
    });
    return TaskHandle(std::move(state));
}

}  // namespace ombrix
