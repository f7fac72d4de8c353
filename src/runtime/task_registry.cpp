/*
 * Keeps spawned root tasks alive and frees their frames. `start` adopts a task into the runtime's
 * registry, stores its weak holder and posts its first resumption to the main loop; the returned
 * handle shares the same state. `finished` drops one task and destroys its frame, and `destroyAll`
 * empties the registry at teardown. `cancel` flags the state and fires its wake callback, and for
 * a task whose holder has expired it also posts a call to `finished`.
 */
#include "runtime/task_registry.h"

#include <optional>

#include "runtime/main_loop.h"
#include "runtime/main_thread.h"
#include "runtime/runtime.h"

namespace ombrix {

std::shared_ptr<detail::TaskState> TaskRegistry::adopt(Task<void> task) {
    auto state = std::make_shared<detail::TaskState>();
    auto handle = task.release();
    // The promise gets the raw state pointer; the map entry below keeps that state alive at least
    // until `finished` or `destroyAll` runs.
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
    // Moved out before the erase so the state outlives both the erase and the frame's destruction,
    // even when no handle holds it.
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
        // Swapping the map out first lets tasks spawned by frame destructors land in a fresh
        // `live_`, where the next pass catches them.
        auto live = std::move(live_);
        // A moved-from map is valid but in an unspecified state; clearing it makes sure it is
        // empty.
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
    if (!state_ || state_->finished) {
        return;
    }
    // Only the first cancel fires the wake callback; later calls go straight to the holder check.
    if (!state_->cancelled) {
        state_->cancelled = true;
        if (auto wake = std::exchange(state_->wake, nullptr)) {
            wake();
        }
    }
    // A task whose holder is gone may wait where a cancellation does not reach (a queue hop, a
    // continuation): it is freed at the next turn instead of whenever that wait ends.
    Runtime* runtime = Runtime::currentOrNull();
    if (runtime != nullptr && state_->holder && state_->holder->expired()) {
        runtime->mainLoop().post([weak = std::weak_ptr<detail::TaskState>(state_)] {
            std::shared_ptr<detail::TaskState> state = weak.lock();
            if (state && !state->finished && state->registry != nullptr) {
                state->registry->finished(state.get());
            }
        });
    }
}

namespace {

TaskHandle start(Task<void> task, std::optional<std::weak_ptr<const void>> holder) {
    OMBRIX_ASSERT_MAIN_THREAD();
    Runtime& runtime = Runtime::current();
    std::shared_ptr<detail::TaskState> state = runtime.tasks().adopt(std::move(task));
    state->holder = std::move(holder);
    runtime.mainLoop().post([weak = std::weak_ptr<detail::TaskState>(state)] {
        std::shared_ptr<detail::TaskState> started = weak.lock();
        if (started && !started->finished && started->frame) {
            detail::resumeTask(started.get(), started->frame);
        }
    });
    return TaskHandle(std::move(state));
}

}  // namespace

TaskHandle spawn(Task<void> task) {
    return start(std::move(task), std::nullopt);
}

TaskHandle spawnHolding(std::weak_ptr<const void> holder, Task<void> task) {
    if (holder.expired()) {
        return TaskHandle();
    }
    return start(std::move(task), std::move(holder));
}

}  // namespace ombrix
