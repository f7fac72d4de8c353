// The rules the controller applies to system item units: which owner keys may be hidden, who draws a
// unit, whether a unit is in the bar, and whether a hidden unit that went missing still counts as hidden
// while its owner draws it anew.
#include <algorithm>
#include <cmath>

#include "catalog/running_apps_monitor.h"
#include "config/preferences.h"
#include "hiding/controller/hiding_controller.h"
#include "menubar/system_item_units.h"
#include "menubar/system_owner_bundle_ids.h"
#include "runtime/unicode.h"

namespace ombrix {

using unicode::lowercased;

namespace {

// From macOS 26 on Control Center draws every system item as well as the item's own process.
constexpr int64_t kControlCenterDrawsAllMajor = 26;
constexpr const char* kControlCenterBundleID = "com.apple.controlcenter";
constexpr const char* kPathKeyPrefix = "path:";

// A divider frame the bar can be measured against.
bool isUsableFrame(const Rect& frame) {
    return !frame.isNull() && frame.isFinite() && frame.size.height > 0;
}

}  // namespace

bool HidingController::isHideable(const std::string& ownerKey) const {
    if (!std::string_view(ownerKey).starts_with(SystemItemUnits::kUnitIDPrefix)) {
        if (ownerKey.empty() || std::string_view(ownerKey).starts_with(kPathKeyPrefix)) {
            return false;
        }
        const std::string lower = lowercased(ownerKey);
        return lower != lowercased(services_.ownBundleID) && !systemOwnerBundleIDs().contains(lower);
    }
    const std::optional<SystemItemUnits::Unit> unit = SystemItemUnits::unit(ownerKey);
    if (!unit) {
        return false;
    }
    // After macOS removed an item the divider moved, no system item moves until it is back.
    if (services_.mechanism->movesIcons() && preferences_->systemItemRemoval()) {
        return false;
    }
    const SystemItemUnits::Version version = flags_.version();
    return unit->gate(version.major, version.minor) == SystemItemUnits::Gate::hideable;
}

std::vector<std::string> HidingController::unitOwnerBundleIDs(const std::string& unitID,
                                                              const OSVersionFlags& flags) {
    const std::optional<SystemItemUnits::Unit> unit = SystemItemUnits::unit(unitID);
    if (!unit) {
        return {};
    }
    const int64_t major = flags.major();
    const std::string owner =
        (flags.usesSeparatorMechanism() || !unit->owner27) ? unit->ownerBelow27 : *unit->owner27;
    std::vector<std::string> owners{owner};
    if (major >= kControlCenterDrawsAllMajor && owner != kControlCenterBundleID) {
        owners.emplace_back(kControlCenterBundleID);
    }
    return owners;
}

bool HidingController::isUnitInBar(const std::string& unitID, const MenuBarSnapshot& snapshot) {
    if (snapshot.unitWindowIDs.contains(unitID)) {
        return true;
    }
    if (!snapshot.separatorLayout) {
        return false;
    }
    const SeparatorLayout& layout = *snapshot.separatorLayout;
    if (std::any_of(layout.items.begin(), layout.items.end(),
                    [&](const SeparatorLayout::Item& item) { return item.bundleID == unitID; })) {
        return true;
    }
    // An item not yet confirmed as the unit counts while it sits on the shown side of the divider.
    if (!isUsableFrame(layout.separator)) {
        return false;
    }
    return std::any_of(layout.items.begin(), layout.items.end(), [&](const SeparatorLayout::Item& item) {
        return item.pendingUnit == unitID && item.frame.midX() < layout.separator.maxX();
    });
}

bool HidingController::isOwnerUnsettled(const std::string& ownerBundleID,
                                        const std::vector<pid_t>& unresponsive, Date now) const {
    const RunningAppsMonitor::Table& apps = running_->apps();
    const auto app = std::find_if(apps.begin(), apps.end(), [&](const auto& entry) {
        return entry.second.bundleID && unicode::equalsIgnoringCase(*entry.second.bundleID, ownerBundleID);
    });
    if (app == apps.end()) {
        return true;
    }
    const pid_t pid = app->first;
    if (std::find(unresponsive.begin(), unresponsive.end(), pid) != unresponsive.end()) {
        return true;
    }
    const auto noted = unitOwnerPIDs_.find(lowercased(ownerBundleID));
    if (noted == unitOwnerPIDs_.end() || noted->second.pid != pid) {
        return true;
    }
    return now < noted->second.since + kOwnerSettle;
}

bool HidingController::keepsUnitHidden(const std::string& unitID, const MenuBarSnapshot& snapshot,
                                       Date now) const {
    if (!isHideable(unitID)) {
        return false;
    }
    if (isUnitInBar(unitID, snapshot)) {
        return true;
    }
    const auto missing = unitMissingSince_.find(unitID);
    // Unstable reads miss items that are there: a unit hidden at the last pass keeps counting a while.
    if (!snapshot.isStable && lastUnitsInBar_.contains(unitID)) {
        return missing == unitMissingSince_.end() || now <= missing->second + kUnstableUnitGrace;
    }
    if (missing == unitMissingSince_.end() || now > missing->second + kUnitGrace) {
        return false;
    }
    const std::vector<std::string> owners = unitOwnerBundleIDs(unitID, flags_);
    return std::any_of(owners.begin(), owners.end(), [&](const std::string& owner) {
        return isOwnerUnsettled(owner, snapshot.unresponsivePIDs, now);
    });
}

}  // namespace ombrix
