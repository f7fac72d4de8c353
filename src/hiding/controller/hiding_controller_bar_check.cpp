// ⌘-drags across the divider below macOS 27. A person who drags an app's icon to the hidden side hides
// the app, one who drags it to the shown side shows it, as if it had been switched in Settings; an icon
// that a peek shows and that the person drags stays where it was put. Icons that crossed without a drag
// of the person's (an app relaunched, macOS rearranged the bar) are put back by a pass. Every published
// snapshot is compared with the last one checked; the drag monitor says whether the person dragged in
// between.
#include <algorithm>

#include "catalog/menu_bar_catalog.h"
#include "config/preferences.h"
#include "hiding/controller/hiding_controller.h"
#include "hiding/system_item_moves.h"
#include "menubar/app_identity.h"
#include "menubar/system_owner_bundle_ids.h"
#include "runtime/runtime.h"
#include "runtime/unicode.h"
#include "separator/moves/separator_layout_rules.h"
#include "separator/moves/separator_policy.h"

namespace ombrix {

using unicode::lowercased;

namespace {

// A drag that started this close to a peeked icon's frame started on it.
constexpr double kStartSlackX = 1;
constexpr double kStartSlackY = 2;

bool isUnitKey(std::string_view key) {
    return std::string_view(key).starts_with(SystemItemUnits::kUnitIDPrefix);
}

}  // namespace

bool HidingController::isHideableAppOwner(const std::string& ownerKey) const {
    if (ownerKey.empty() || std::string_view(ownerKey).starts_with(AppIdentity::kPathOwnerPrefix) ||
        isUnitKey(ownerKey)) {
        return false;
    }
    const std::string lower = lowercased(ownerKey);
    return lower != lowercased(services_.ownBundleID) && !systemOwnerBundleIDs().contains(lower);
}

// ---- Drags that ended

void HidingController::barDragEnded() {
    spawn(barDragEndedScan(weak_from_this()));
}

Task<void> HidingController::barDragEndedScan(std::weak_ptr<HidingController> weak) {
    // The bar is read once the dragged icon has landed; a cancelled wait still reads it, so the drag is
    // judged either way.
    co_await sleepFor(kBarDragEndedScan);
    if (auto self = weak.lock()) {
        self->catalog_->requestScan("a ⌘-drag in the menu bar ended", false);
    }
}

void HidingController::scheduleBarDragScan() {
    if (barDragScanTask_ || (services_.barDrags && services_.barDrags->isDragging())) {
        return;
    }
    barDragScanTask_ = spawn(barDragScan(weak_from_this()));
}

Task<void> HidingController::barDragScan(std::weak_ptr<HidingController> weak) {
    co_await sleepFor(kBarDragRescan);
    if (auto self = weak.lock()) {
        self->barDragScanTask_.reset();
        self->catalog_->requestScan("a ⌘-drag in the menu bar is not taken in yet", false);
    }
}

// ---- The check of every snapshot

void HidingController::checkBarLayout() {
    const MenuBarSnapshot& snapshot = catalog_->snapshot();
    const auto waitForLaterSnapshot = [this] {
        // Without a drag monitor (macOS 27) no drag is ever recent.
        if (services_.barDrags && services_.barDrags->sharedState().isRecentDrag()) {
            scheduleBarDragScan();
        }
    };
    if (!snapshot.isStable || !snapshot.separatorLayout || isApplying_) {
        waitForLaterSnapshot();
        return;
    }
    const BarDragMonitor::Verdict verdict =
        services_.barDrags ? services_.barDrags->judge(snapshot.takenAt, lastCheckedBarLayoutAt_)
                           : BarDragMonitor::Verdict::none;
    if (verdict == BarDragMonitor::Verdict::notYet) {
        waitForLaterSnapshot();
        return;
    }
    const std::vector<Point> starts =
        services_.barDrags ? services_.barDrags->takeTakenStarts() : std::vector<Point>{};
    const State current = state_.peek();
    const bool conflictPause =
        current.kind == State::Kind::inactive && current.reason.kind == PauseReason::Kind::conflict;

    if (verdict == BarDragMonitor::Verdict::dragged && !conflictPause && lastCheckedBarLayout_) {
        for (const std::string& key : peekKeysShown()) {
            const SeparatorLayout::Item* item = firstItem(*lastCheckedBarLayout_, key);
            if (!item || !SeparatorPolicy::isUsable(item->frame)) {
                continue;
            }
            const Rect grown = item->frame.insetBy(-kStartSlackX, -kStartSlackY);
            if (std::any_of(starts.begin(), starts.end(),
                            [&](Point start) { return grown.contains(start); })) {
                peekedIconDragged(key, *snapshot.separatorLayout, snapshot.items);
            }
        }
    }

    // Pinned icons, peeked icons, units the divider is about to hide and icons of apps that did not
    // answer stand where they stand for reasons of their own: none of them counts as a crossing.
    SeparatorLayout pinnedLayout = *snapshot.separatorLayout;
    std::set<std::string> pinnedKeys = peekKeysShown();
    if (const SystemItemMoves* moves = services_.mechanism->systemItemMoves()) {
        const std::set<std::string> pinned = moves->pinnedKeys();
        pinnedKeys.insert(pinned.begin(), pinned.end());
    }
    std::set<std::string> unresponsiveKeys;
    for (const MenuBarItem& item : snapshot.items) {
        if (std::binary_search(snapshot.unresponsivePIDs.begin(), snapshot.unresponsivePIDs.end(),
                               item.pid)) {
            unresponsiveKeys.insert(item.id.description());
        }
    }
    for (SeparatorLayout::Item& item : pinnedLayout.items) {
        item.isPinned =
            pinnedKeys.contains(item.key) ||
            (item.pendingUnit && heldTarget_ && heldTarget_->hiddenUnitIDs.contains(*item.pendingUnit)) ||
            unresponsiveKeys.contains(item.key);
    }

    std::optional<SeparatorLayout> old = std::move(lastCheckedBarLayout_);
    lastCheckedBarLayout_ = std::move(pinnedLayout);
    lastCheckedBarLayoutAt_ = snapshot.takenAt;
    if (!old) {
        return;
    }
    if (verdict == BarDragMonitor::Verdict::dragged &&
        takeInDraggedApps(*old, *lastCheckedBarLayout_, snapshot.items)) {
        return;
    }
    if (current.kind == State::Kind::active && heldTarget_) {
        std::set<std::string> hidden = heldTarget_->hiddenBundleIDs;
        hidden.insert(heldTarget_->hiddenUnitIDs.begin(), heldTarget_->hiddenUnitIDs.end());
        if (hasCrossing(*old, *lastCheckedBarLayout_, hidden)) {
            requestReconcile("an icon is on the wrong side of the separator");
        }
    }
}

// ---- What a drag changes

void HidingController::peekedIconDragged(const std::string& key, const SeparatorLayout& layout,
                                         const std::vector<MenuBarItem>& items) {
    if (peek_ && peek_->key == key) {
        peek_.reset();
    }
    peeksReturning_.erase(key);
    quietReturning_.erase(key);

    const SeparatorLayout::Item* item = firstItem(layout, key);
    std::optional<std::string> owner;
    if (item && SeparatorPolicy::isUsable(item->frame) &&
        SeparatorPolicy::sideOf(item->frame, layout.separator) == SeparatorSide::right) {
        if (isUnitKey(item->bundleID)) {
            owner = item->bundleID;
        } else {
            const auto found = std::find_if(items.begin(), items.end(), [&](const MenuBarItem& each) {
                return each.id.description() == key;
            });
            if (found != items.end()) {
                owner = found->owner.ownerID();
            }
        }
    }
    if (owner && (isUnitKey(*owner) || isHideableAppOwner(*owner)) && preferences_->isHidden(*owner)) {
        preferences_->setHidden(*owner, false);
        noteEvent("you dragged an icon shown beside the chevron to the shown side: showing its app");
        noteUserChange("preferences changed");
        updatePrivacyClient();
        requestReconcile("preferences changed");
        return;
    }
    noteEvent("you dragged an icon shown beside the chevron: it stays where you put it");
}

bool HidingController::takeInDraggedApps(const SeparatorLayout& from, const SeparatorLayout& to,
                                         const std::vector<MenuBarItem>& items) {
    const State current = state_.peek();
    if (current.kind == State::Kind::inactive && current.reason.kind == PauseReason::Kind::conflict) {
        return false;
    }
    const std::vector<SeparatorPolicy::Crossing> crossed = crossings(from, to);
    if (crossed.empty()) {
        return false;
    }
    std::map<std::string, std::string> ownerOfKey;
    for (const MenuBarItem& item : items) {
        ownerOfKey.emplace(item.id.description(), item.owner.ownerID());
    }
    for (const SeparatorLayout::Item& item : to.items) {
        if (isUnitKey(item.bundleID)) {
            ownerOfKey[item.key] = item.bundleID;
        }
    }
    // Sorted by owner key: the map's order.
    const std::map<std::string, SeparatorSide> sides =
        SeparatorPolicy::sidesByOwner(crossed, [&](const std::string& key) -> std::optional<std::string> {
            const auto found = ownerOfKey.find(key);
            if (found == ownerOfKey.end()) {
                return std::nullopt;
            }
            return found->second;
        });

    bool changed = false;
    for (const auto& [owner, side] : sides) {
        const bool toHidden = side == SeparatorSide::left;
        if (toHidden && !isHideable(owner)) {
            continue;
        }
        const bool unit = isUnitKey(owner);
        const bool hidden = unit ? preferences_->hiddenSystemItemIDs().contains(owner)
                                 : preferences_->hiddenOwnerIDs().contains(owner);
        if (hidden == toHidden) {
            continue;
        }
        if (!unit && !toHidden && !isHideableAppOwner(owner)) {
            continue;
        }
        preferences_->setHidden(owner, toHidden);
        noteEvent("you dragged " + (unit ? std::string("a system item") : owner) +
                  (toHidden ? " to the hidden side: hiding it" : " to the shown side: showing it"));
        changed = true;
    }
    if (!changed) {
        return false;
    }
    noteUserChange("preferences changed");
    updatePrivacyClient();
    requestReconcile("preferences changed");
    return true;
}

}  // namespace ombrix
