// Detached tasks: `spawn` starts a root task on the main loop, a `TaskHandle` cancels it or tells whether
// it finished, and the runtime's `TaskRegistry` keeps every root task that has not finished.
//
// Main thread only. A spawned task starts at the next turn of the main loop, never inside `spawn`, and
// runs until it finishes whether or not anyone keeps its handle. A finished task's frame is freed at once.
// `destroyAll` (the runtime's teardown) destroys the frames of the tasks still suspended, so none of them
// resumes afterwards; locals destroyed with a frame may spawn again, and those tasks are destroyed too.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "runtime/task_core.h"

namespace ombrix {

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

}  // namespace ombrix
