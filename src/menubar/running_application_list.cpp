/*
 * Keeps a shared snapshot of the workspace's running applications. `reload` reads the workspace on
 * the main thread and swaps a new immutable vector in under the mutex, and `apps` copies that
 * pointer out. `refresh` and the workspace observation send every change to a main-thread reload.
 */
#include "menubar/running_application_list.h"

#include "runtime/main_loop.h"
#include "runtime/main_thread.h"
#include "runtime/runtime.h"

namespace ombrix {

std::shared_ptr<RunningApplicationList> RunningApplicationList::make(std::shared_ptr<Workspace> workspace) {
    // Built with new because the constructor is private; the list must have a shared owner for
    // weak_from_this to work in the callbacks.
    return std::shared_ptr<RunningApplicationList>(new RunningApplicationList(std::move(workspace)));
}

std::shared_ptr<const std::vector<RunningApplicationRef>> RunningApplicationList::apps() const {
    std::lock_guard lock(mutex_);
    return state_.apps;
}

void RunningApplicationList::reload() {
    OMBRIX_ASSERT_MAIN_THREAD();
    // The workspace is read before the lock is taken, so the lock covers only the pointer swap.
    auto fresh =
        std::make_shared<const std::vector<RunningApplicationRef>>(workspace_->runningApplications());
    std::lock_guard lock(mutex_);
    state_.apps = std::move(fresh);
}

void RunningApplicationList::refresh() {
    if (isMainThread()) {
        reload();
        return;
    }
    std::weak_ptr<RunningApplicationList> weak = weak_from_this();
    Runtime::current().mainLoop().post([weak] {
        if (auto self = weak.lock()) {
            self->reload();
        }
    });
}

void RunningApplicationList::startObserving() {
    OMBRIX_ASSERT_MAIN_THREAD();
    std::weak_ptr<RunningApplicationList> weak = weak_from_this();
    auto observation = std::make_shared<Subscription>(workspace_->observeRunningApplications([weak] {
        if (auto self = weak.lock()) {
            self->refresh();
        }
    }));
    std::shared_ptr<Subscription> previous;
    {
        std::lock_guard lock(mutex_);
        previous = std::exchange(state_.observation, std::move(observation));
    }
    // Released outside the lock: ending an observation may call into the workspace.
    previous.reset();
    reload();
}

}  // namespace ombrix
