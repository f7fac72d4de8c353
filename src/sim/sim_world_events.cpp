// SimWorld's calls for events received, the HID state and the window server's private functions.
#include <algorithm>

#include "sim/sim_model.h"
#include "sim/sim_world.h"

namespace ombrix {

void SimWorld::setGlobalMonitorsRefused(bool refused) {
    SimModel::Transaction tx(*model_);
    model_->events.globalMonitorsRefused = refused;
}

// The count is the monitors container's size at the moment of the call.
size_t SimWorld::eventMonitorCount() const {
    SimModel::Transaction tx(*model_);
    return model_->events.monitors.size();
}

// Nullopt clears the forced HID age.
void SimWorld::setHIDAgeFault(std::optional<double> seconds) {
    SimModel::Transaction tx(*model_);
    model_->events.hidAgeFault = seconds;
}

void SimWorld::setMouseUpsLost(bool lost) {
    SimModel::Transaction tx(*model_);
    model_->events.mouseUpsLost = lost;
}

// The delivery mode and its delay are set together under one transaction.
void SimWorld::setSessionTapDelivery(SimSessionTapDelivery delivery, Duration delay) {
    SimModel::Transaction tx(*model_);
    model_->events.sessionTapDelivery = delivery;
    model_->events.sessionTapDelay = delay;
}

bool SimWorld::postSessionTapPress(Point global, uint64_t timestamp, int64_t sourceUserData) {
    SimModel::Transaction tx(*model_);
    return model_->events.sessionTapPressLocked(global, timestamp, sourceUserData);
}

// Names are kept in a set, so repeated calls with true add one entry and one call with false
// removes it.
void SimWorld::setPrivateFunctionMissing(const std::string& name, bool missing) {
    SimModel::Transaction tx(*model_);
    if (missing) {
        model_->events.missingFunctions.insert(name);
    } else {
        model_->events.missingFunctions.erase(name);
    }
}

// Returns the count the events model keeps; this call does not add to it.
int SimWorld::privateFunctionCalls() const {
    SimModel::Transaction tx(*model_);
    return model_->events.privateFunctionCalls;
}

bool SimWorld::setsCursorInBackground() const {
    SimModel::Transaction tx(*model_);
    return model_->events.setsCursorInBackground;
}

// Takes a fresh number from the windows model. ownerName stays empty when no process has the owner
// pid.
SimWindowNumber SimWorld::placeWindow(pid_t owner, int layer, Rect bounds, double alpha) {
    SimModel::Transaction tx(*model_);
    SimWindowView window;
    window.number = model_->windows.newWindowNumberLocked();
    window.ownerPID = owner;
    if (const SimProcessesModel::Process* p = model_->processes.processLocked(owner)) {
        window.ownerName = p->name;
    }
    window.layer = layer;
    window.bounds = bounds;
    window.alpha = alpha;
    window.kind = SimWindowKind::app;
    auto& placed = model_->windows.placedWindows;
    // The window server keeps higher layers in front.
    auto at =
        std::find_if(placed.begin(), placed.end(), [&](const SimWindowView& w) { return w.layer <= layer; });
    // Inserting before the first window whose layer is at or below the new one keeps the list
    // ordered from highest layer down, with the newest window first among equals. For example,
    // with layers [1000, 0, 0], a new layer-0 window goes to index 1.
    placed.insert(at, window);
    model_->notifications.changedLocked();
    return window.number;
}

// erase_if removes every window with that number and returns how many it removed. The change is
// posted only when at least one went.
bool SimWorld::removePlacedWindow(SimWindowNumber number) {
    SimModel::Transaction tx(*model_);
    const size_t removed = std::erase_if(model_->windows.placedWindows,
                                         [&](const SimWindowView& w) { return w.number == number; });
    if (removed > 0) {
        model_->notifications.changedLocked();
    }
    return removed > 0;
}

}  // namespace ombrix
