// RunningApplicationList: a copy of the workspace's running applications behind a lock, so any thread
// (the scanner's queue above all) can take the current list without going to the main thread.
//
// Threads. `apps()` and `refresh()` are callable from any thread; `reload()` and `startObserving()` run on
// the main thread only, which is where the workspace is read. The lock is held only for a swap or a copy,
// never across a call into the workspace. A change reported on another thread hands its reload to the
// main loop, so reloads run one after another on the main thread and each replaces the whole list.
//
// Ownership. The program makes one at launch (`make`), starts its observation and keeps it for the life
// of the process; tests make their own. Until the first reload the list is empty. Posted reloads hold the
// list weakly and do nothing once it is gone.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "platform/workspace.h"
#include "runtime/subscription.h"

namespace ombrix {

class RunningApplicationList : public std::enable_shared_from_this<RunningApplicationList> {
public:
    struct State {
        // In the workspace's order; a shared, unchanging list that readers keep using after a reload.
        std::shared_ptr<const std::vector<RunningApplicationRef>> apps =
            std::make_shared<const std::vector<RunningApplicationRef>>();
        std::shared_ptr<Subscription> observation;  // ends the observation when released
    };

    static std::shared_ptr<RunningApplicationList> make(std::shared_ptr<Workspace> workspace);
    RunningApplicationList(const RunningApplicationList&) = delete;
    RunningApplicationList& operator=(const RunningApplicationList&) = delete;

    // The current list. Readers check `isTerminated` of each app: the objects are live.
    std::shared_ptr<const std::vector<RunningApplicationRef>> apps() const;
    // Main thread: reads the workspace and replaces the list.
    void reload();
    // On the main thread a reload at once; elsewhere one reload posted to the main loop.
    void refresh();
    // Main thread: observes the workspace's running list (replacing an earlier observation, which ends),
    // then reloads once.
    void startObserving();

private:
    explicit RunningApplicationList(std::shared_ptr<Workspace> workspace)
        : workspace_(std::move(workspace)) {}

    std::shared_ptr<Workspace> workspace_;
    mutable std::mutex mutex_;
    State state_;
};

}  // namespace ombrix
