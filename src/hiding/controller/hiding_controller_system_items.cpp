// What the controller does with system items below macOS 27 beside the tracker: the peeks a restarted
// owner ends, and the keys of the units the held target hides.
#include "catalog/menu_bar_catalog.h"
#include "hiding/controller/hiding_controller.h"

namespace ombrix {

void HidingController::systemItemOwnerRestarted() {
    const std::optional<SeparatorLayout>& layout = catalog_->snapshot().separatorLayout;
    if (peek_ && SystemItemTracker::isSystemItemKey(peek_->key, layout)) {
        peek_.reset();
    }
    for (std::set<std::string>* keys : {&peeksReturning_, &quietReturning_}) {
        std::erase_if(
            *keys, [&](const std::string& key) { return SystemItemTracker::isSystemItemKey(key, layout); });
    }
}

// ---- What others read

std::set<std::string> HidingController::heldHiddenItemKeys() const {
    std::set<std::string> keys;
    const std::optional<SeparatorLayout>& layout = catalog_->snapshot().separatorLayout;
    if (!heldTarget_ || heldTarget_->hiddenUnitIDs.empty() || !layout) {
        return keys;
    }
    for (const SeparatorLayout::Item& item : layout->items) {
        if (heldTarget_->hiddenUnitIDs.contains(item.bundleID)) {
            keys.insert(item.key);
        }
    }
    return keys;
}

}  // namespace ombrix
