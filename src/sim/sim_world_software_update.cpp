// SimWorld: the software-update framework's own doings: scheduled checks and installs.
#include "runtime/runtime.h"
#include "sim/sim_model.h"
#include "sim/sim_world.h"

namespace ombrix {

namespace {

// The error an install the person or the installer cancelled ends its cycle with.
constexpr const char* kUpdateErrorDomain = "OXUpdateErrorDomain";
constexpr long kInstallationCancelledCode = 4007;

}  // namespace

void SimWorld::setUpdaterStartError(std::optional<std::string> description) {
    SimModel::Transaction tx(*model_);
    model_->softwareUpdate.startError = std::move(description);
}

bool SimWorld::updaterAutomaticallyChecks() const {
    SimModel::Transaction tx(*model_);
    return model_->softwareUpdate.automaticallyChecks;
}

SimSoftwareUpdateRecord SimWorld::softwareUpdateRecord() const {
    SimModel::Transaction tx(*model_);
    return model_->softwareUpdate.record;
}

bool SimWorld::findUpdateByScheduledCheck(const std::string& version) {
    SimModel::Transaction tx(*model_);
    SimSoftwareUpdateModel& update = model_->softwareUpdate;
    if (!update.started) {
        return false;
    }
    update.lastCheck = Runtime::current().clock().date();
    update.found = UpdateItem{version};
    // The driver leaves a scheduled find to an app that reminds gently and declines to show it; otherwise
    // it shows its window. Every delegate call arrives on the main thread.
    model_->postLocked([model = model_, delegate = update.driverDelegate, item = UpdateItem{version}] {
        auto held = delegate.lock();
        if (!held) {
            return;
        }
        const bool shows =
            !held->supportsGentleScheduledUpdateReminders() || held->shouldHandleShowingScheduledUpdate(item);
        if (shows) {
            SimModel::Transaction inner(*model);
            ++model->softwareUpdate.record.windowsShown;
        }
        held->willHandleShowingUpdate(shows, item);
    });
    return true;
}

bool SimWorld::installUpdate(const std::string& version, bool quits) {
    std::shared_ptr<Application> application = platform().application;
    SimModel::Transaction tx(*model_);
    SimSoftwareUpdateModel& update = model_->softwareUpdate;
    if (!update.started) {
        return false;
    }
    model_->postLocked([updater = update.updaterDelegate, driver = update.driverDelegate,
                        item = UpdateItem{version}, quits, application] {
        if (auto held = updater.lock()) {
            held->willInstallUpdate(item);
        }
        if (auto held = updater.lock(); held && held->shouldRelaunchApplication()) {
            held->willRelaunchApplication();
        }
        if (quits) {
            // The installer replaces the app once it has quit.
            application->terminate();
            return;
        }
        if (auto held = updater.lock()) {
            held->updateCycleAborted(UpdateCycleError{kUpdateErrorDomain, kInstallationCancelledCode,
                                                      "The update was cancelled."});
        }
        if (auto held = driver.lock()) {
            held->willFinishUpdateSession();
        }
    });
    return true;
}

}  // namespace ombrix
