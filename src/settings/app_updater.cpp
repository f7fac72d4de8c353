#include "settings/app_updater.h"

#include "runtime/log.h"

namespace ombrix {

void AppUpdater::start() {
    if (started_) {
        return;
    }
    started_ = true;
    Logger("com.velmorn.ombrix", "updates")
        .debug("updater started: no update address yet, updates unavailable");
}

Subscription AppUpdater::addPrepareForUpdateObserver(std::function<void()> observer, Executor executor) {
    return prepareObservers_.add(std::move(observer), std::move(executor));
}

Subscription AppUpdater::addUpdateEndedObserver(std::function<void()> observer, Executor executor) {
    return endedObservers_.add(std::move(observer), std::move(executor));
}

}  // namespace ombrix
