// The simulated Mac's menu bar hiding and screen saver, as the person's settings and idle time bring
// them about.
#include <algorithm>

#include "sim/sim_model.h"
#include "sim/sim_world.h"

namespace ombrix {

namespace {

constexpr const char* kScreenSaverBundleID = "com.apple.ScreenSaver.Engine";
constexpr const char* kScreenSaverName = "ScreenSaverEngine";
constexpr const char* kMenuBarHidingChanged = "AppleInterfaceMenuBarHidingChangedNotification";
constexpr const char* kScreenSaverDidStop = "com.apple.screensaver.didstop";
// The screen saver's windows lie above everything the person works with.
constexpr int kScreenSaverLevel = 1000;

}  // namespace

void SimWorld::setMenuBarHidden(bool hidden) {
    SimModel::Transaction tx(*model_);
    if (model_->windows.menuBarHidden == hidden) {
        return;
    }
    // macOS takes the bar window away and draws no status item while the bar is hidden.
    model_->windows.menuBarHidden = hidden;
    model_->notifications.changedLocked();
    model_->notifications.postDistributedLocked(kMenuBarHidingChanged);
}

void SimWorld::setMenuBarFaded(bool faded) {
    SimModel::Transaction tx(*model_);
    if (model_->windows.menuBarFaded == faded) {
        return;
    }
    // An automatically hidden bar fades its window out instead of removing it.
    model_->windows.menuBarFaded = faded;
    model_->notifications.changedLocked();
    model_->notifications.postDistributedLocked(kMenuBarHidingChanged);
}

std::optional<pid_t> SimWorld::startScreenSaver() {
    std::optional<pid_t> pid = pidOf(kScreenSaverBundleID);
    if (!pid) {
        SimAppSpec engine;
        engine.bundleIdentifier = kScreenSaverBundleID;
        engine.name = kScreenSaverName;
        engine.bundlePath = "/System/Library/CoreServices/ScreenSaverEngine.app";
        engine.kind = SimAppKind::agent;
        pid = launch(engine);
        if (!pid) {
            return std::nullopt;
        }
    }
    activate(*pid);
    for (const SimDisplayView& display : screen().displays) {
        placeWindow(*pid, kScreenSaverLevel, display.bounds);
    }
    return pid;
}

void SimWorld::stopScreenSaver() {
    const std::optional<pid_t> pid = pidOf(kScreenSaverBundleID);
    if (!pid) {
        return;
    }
    SimModel::Transaction tx(*model_);
    std::erase_if(model_->windows.placedWindows, [&](const SimWindowView& w) { return w.ownerPID == *pid; });
    if (SimProcessesModel::Process* p = model_->processes.processLocked(*pid)) {
        p->running->setActive(false);
    }
    model_->notifications.changedLocked();
    model_->notifications.postDistributedLocked(kScreenSaverDidStop);
}

}  // namespace ombrix
