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

}  // namespace ombrix
