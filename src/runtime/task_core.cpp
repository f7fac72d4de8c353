/*
 * Chooses what runs after a task frame finishes, and resumes suspended frames unless the object a
 * holding task depends on has expired.
 */
#include "runtime/task_core.h"

#include "runtime/task_registry.h"

namespace ombrix::detail {

std::coroutine_handle<> TaskPromiseBase::completed() noexcept {
    if (continuation_) {
        return runningInline_ ? std::noop_coroutine() : continuation_;
    }
    if (isRoot_ && state_ != nullptr && state_->registry != nullptr) {
        // Frees this frame; nothing of it is touched afterwards.
        state_->registry->finished(state_);
    }
    return std::noop_coroutine();
}

void resumeTask(TaskState* state, std::coroutine_handle<> handle) {
    // An expired holder makes the registry destroy the root frame instead of resuming it.
    if (state != nullptr && state->holder && state->holder->expired() && state->registry != nullptr) {
        state->registry->finished(state);
        return;
    }
    handle.resume();
}

}  // namespace ombrix::detail
