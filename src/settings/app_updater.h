// AppUpdater: the software updater. Started once at the end of launch; it will create the updater when
// the bundle carries an update address and key, and tell its observers when an update is about to
// install (`willInstallUpdate`) and when an update cycle ended without quitting (`updateCycleEnded`). The
// updater does not exist yet: `start` only records that it ran. Main thread; one per program. Observers
// are called on the executor they registered with (the main loop by default) until their subscription
// ends.
#pragma once

#include <functional>

#include "runtime/executor.h"
#include "runtime/handler_list.h"
#include "runtime/subscription.h"

namespace ombrix {

class AppUpdater {
public:
    AppUpdater() = default;
    AppUpdater(const AppUpdater&) = delete;
    AppUpdater& operator=(const AppUpdater&) = delete;

    // Once: later calls do nothing.
    void start();
    bool started() const { return started_; }

    [[nodiscard]] Subscription addPrepareForUpdateObserver(std::function<void()> observer,
                                                           Executor executor = Executor::mainLoop());
    [[nodiscard]] Subscription addUpdateEndedObserver(std::function<void()> observer,
                                                      Executor executor = Executor::mainLoop());

    // The update cycle's two events, told to the observers.
    void willInstallUpdate() { prepareObservers_.notify(); }
    void updateCycleEnded() { endedObservers_.notify(); }

private:
    bool started_ = false;
    HandlerList<void()> prepareObservers_;
    HandlerList<void()> endedObservers_;
};

}  // namespace ombrix
