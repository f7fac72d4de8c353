// The simulated Mac's Dock tiles and the banners of Notification Center's UI.
#include "sim/sim_model.h"
#include "sim/sim_world.h"

namespace ombrix {

// Appends with no duplicate check, so pinning one path twice lists it twice. The path is stored as
// given, whereas the badge and fault maps below key on resolvedBundlePath.
void SimWorld::pinToDock(const std::string& bundlePath) {
    SimModel::Transaction tx(*model_);
    model_->ax.dockPinned.push_back(bundlePath);
    model_->notifications.changedLocked();
}

// Badges are keyed by the resolved bundle path, so two spellings that resolve alike share one
// badge. Nullopt removes the badge, and in both cases the model is marked changed.
void SimWorld::setDockBadge(const std::string& bundlePath, std::optional<std::string> text) {
    SimModel::Transaction tx(*model_);
    const std::string path = SimProcessesModel::resolvedBundlePath(bundlePath);
    if (text) {
        model_->ax.dockBadges[path] = std::move(*text);
    } else {
        model_->ax.dockBadges.erase(path);
    }
    model_->notifications.changedLocked();
}

// Looks up under the same resolved key that setDockBadge writes, so any spelling resolving to that
// path finds the badge.
std::optional<std::string> SimWorld::dockBadge(const std::string& bundlePath) const {
    SimModel::Transaction tx(*model_);
    const auto badge = model_->ax.dockBadges.find(SimProcessesModel::resolvedBundlePath(bundlePath));
    if (badge == model_->ax.dockBadges.end()) {
        return std::nullopt;
    }
    return badge->second;
}

// Keyed like the badges, and nullopt clears the fault. Unlike setDockBadge, this setter and the
// tile one below post no change.
void SimWorld::setDockLabelFault(const std::string& bundlePath, std::optional<AXError> error) {
    SimModel::Transaction tx(*model_);
    const std::string path = SimProcessesModel::resolvedBundlePath(bundlePath);
    if (error) {
        model_->ax.dockLabelFaults[path] = *error;
    } else {
        model_->ax.dockLabelFaults.erase(path);
    }
}

void SimWorld::setDockTileFault(const std::string& bundlePath, std::optional<AXError> error) {
    SimModel::Transaction tx(*model_);
    const std::string path = SimProcessesModel::resolvedBundlePath(bundlePath);
    if (error) {
        model_->ax.dockTileFaults[path] = *error;
    } else {
        model_->ax.dockTileFaults.erase(path);
    }
}

void SimWorld::setDockHasList(bool hasList) {
    SimModel::Transaction tx(*model_);
    model_->ax.dockHasList = hasList;
}

std::vector<std::string> SimWorld::dockTilePaths() const {
    SimModel::Transaction tx(*model_);
    return model_->ax.dockTilePathsLocked();
}

// Uses the first system process whose bundle identifier matches Notification Center's UI and emits
// windowCreated, then created, on its application node. Returns false when no such process is in
// the list, so that process must be running first.
bool SimWorld::showBanner() {
    SimModel::Transaction tx(*model_);
    for (const auto& [serial, p] : model_->processes.list) {
        if (p.isSystem && p.bundleIdentifier == "com.apple.notificationcenterui") {
            SimAXTree::Node app{SimAXTree::NodeKind::application, p.pid, serial};
            model_->ax.emitAXLocked(app, AXNotification::windowCreated);
            model_->ax.emitAXLocked(app, AXNotification::created);
            return true;
        }
    }
    return false;
}

}  // namespace ombrix
