// Which owner keys may be hidden at all: apps but not this program or the system's owners, and system
// item units where this macOS lets them hide.
#include "config/preferences.h"
#include "hiding/controller/hiding_controller.h"
#include "menubar/app_identity.h"
#include "menubar/system_item_units.h"
#include "menubar/system_owner_bundle_ids.h"
#include "runtime/unicode.h"

namespace ombrix {

using unicode::lowercased;

bool HidingController::isHideable(const std::string& ownerKey) const {
    if (!std::string_view(ownerKey).starts_with(SystemItemUnits::kUnitIDPrefix)) {
        if (ownerKey.empty() || std::string_view(ownerKey).starts_with(AppIdentity::kPathOwnerPrefix)) {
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
    return unit->gate(flags_) == SystemItemUnits::Gate::hideable;
}

}  // namespace ombrix
