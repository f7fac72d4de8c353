// Detached tasks: `spawn` starts a root task on the main loop, a `TaskHandle` cancels it or tells whether
// it finished, and the runtime's `TaskRegistry` keeps every root task that has not finished.
//
// Main thread only. A spawned task starts at the next turn of the main loop, never inside `spawn`, and
// runs until it finishes whether or not anyone keeps its handle. A finished task's frame is freed at once.
// `destroyAll` (the runtime's teardown) destroys the frames of the tasks still suspended, so none of them
// resumes afterwards; locals destroyed with a frame may spawn again, and those tasks are destroyed too.
//
// A service's own work is spawned with `spawnHolding` (or `spawnMember` for a member coroutine): the task
// holds the service weakly. It runs only while the service lives; once the service is gone, the task's
// frame is destroyed at the moment it would have started or resumed (its locals are destroyed, nothing
// after its suspension runs, a handler given for its value is not called). A service that goes away
// should cancel its tasks as well, so that a sleeping one is freed at the next turn rather than when its
// sleep would have ended.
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
    // Frees a root task's frame and forgets the task: when it reached its end, or while it is suspended
    // and its holder is gone.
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

    // Asks the task to stop: its current or next sleep ends at once and reports the cancellation. A task
    // whose holder is gone is destroyed at the next turn, wherever it waits. Harmless on a finished task
    // or an empty handle.
    void cancel();
    // True once the task ran to its end (or was destroyed with its runtime); true for an empty handle.
    bool isFinished() const { return !state_ || state_->finished; }
    bool isCancelled() const { return state_ && state_->cancelled; }

private:
    std::shared_ptr<detail::TaskState> state_;
};

// Starts `task` as a detached task at the next turn of the current runtime's main loop. Main thread.
TaskHandle spawn(Task<void> task);
// The same, holding `holder` weakly: the task runs only while the holder lives. A holder already gone
// (or never owned by a `std::shared_ptr`) starts nothing. Main thread.
TaskHandle spawnHolding(std::weak_ptr<const void> holder, Task<void> task);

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

// `spawnHolding` with a handler for the value, called only when the task finished while its holder lived.
template <class T, class Handler>
TaskHandle spawnHolding(std::weak_ptr<const void> holder, Task<T> task, Handler onValue) {
    return spawnHolding(std::move(holder), detail::deliverValue(std::move(task), std::move(onValue)));
}

// Spawns `(object->*member)(args...)` holding the object weakly: the member coroutine's `this` is never
// used after the object is gone. The object must be owned by a `std::shared_ptr`; one already gone gets
// no task and an empty handle.
template <class Object, class T, class... Params, class... Args>
TaskHandle spawnMember(const std::weak_ptr<Object>& object, Task<T> (Object::*member)(Params...),
                       Args&&... args) {
    std::shared_ptr<Object> held = object.lock();
    if (!held) {
        return TaskHandle();
    }
    return spawnHolding(std::weak_ptr<const void>(held), ((*held).*member)(std::forward<Args>(args)...),
                        [](auto&&...) {});
}

}  // namespace ombrix
