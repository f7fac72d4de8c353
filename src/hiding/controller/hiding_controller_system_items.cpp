// The tracking of system items below macOS 27. The divider hides a system item by moving it like an
// app's icon, but a system item's owner (Control Center, Spotlight, the system UI server) may restart and
// draw it anew, and macOS may take an item off the bar after such a move and switch it off in its own
// settings. After every catalog update this notes which units are drawn and since when the others are
// missing, whose owner restarted and which moves the divider made; it latches a removal by macOS so that
// system items stop moving, and asks for a pass when the hidden units that count change.
#include <algorithm>

#include "catalog/menu_bar_catalog.h"
#include "catalog/system_preference_lookups.h"
#include "config/preferences.h"
#include "hiding/controller/hiding_controller.h"
#include "hiding/system_item_moves.h"
#include "runtime/runtime.h"
#include "runtime/unicode.h"

namespace ombrix {

using unicode::lowercased;

namespace {

constexpr const char* kControlCenterKeyPrefix = "com.apple.controlcenter/";

}  // namespace

// ---- Owners

std::vector<pid_t> HidingController::unitOwnerPIDs(const std::string& unitID) const {
    std::vector<pid_t> pids;
    for (const std::string& owner : unitOwnerBundleIDs(unitID, flags_)) {
        pids.push_back(running_->pid(owner).value_or(0));
    }
    return pids;
}

void HidingController::noteUnitOwnerPIDs(Date takenAt) {
    std::set<std::string> owners;
    for (const SystemItemUnits::Unit& unit : SystemItemUnits::all()) {
        for (const std::string& owner : unitOwnerBundleIDs(unit.id, flags_)) {
            owners.insert(lowercased(owner));
        }
    }
    bool restarted = false;
    std::set<std::string> noted;
    // The table runs in pid order: of two processes of one owner the lowest pid counts, as in
    // `unitOwnerPIDs` and the unsettled test, so that the second never reads as a restart of the first.
    for (const auto& [pid, app] : running_->apps()) {
        const std::string owner = lowercased(app.bundleID.value_or(""));
        if (!owners.contains(owner) || !noted.insert(owner).second) {
            continue;
        }
        const auto entry = unitOwnerPIDs_.find(owner);
        if (entry == unitOwnerPIDs_.end()) {
            // Running when first seen: long settled.
            unitOwnerPIDs_[owner] = OwnerPID{pid, MenuBarSnapshot::kDistantPast};
        } else if (entry->second.pid != pid) {
            entry->second = OwnerPID{pid, takenAt};
            restarted = true;
        }
    }
    if (restarted) {
        unitOwnerRestarted();
    }
}

bool HidingController::isSystemItemKey(const std::string& key, const std::optional<SeparatorLayout>& layout) {
    if (layout) {
        for (const SeparatorLayout::Item& item : layout->items) {
            if (item.key == key &&
                (std::string_view(item.bundleID).starts_with(SystemItemUnits::kUnitIDPrefix) ||
                 item.pendingUnit)) {
                return true;
            }
        }
    }
    return std::string_view(key).starts_with(kControlCenterKeyPrefix);
}

void HidingController::unitOwnerRestarted() {
    const std::optional<SeparatorLayout>& layout = catalog_->snapshot().separatorLayout;
    // The restarted owner drew its items anew: a peek of one of them shows nothing any more.
    if (peek_ && isSystemItemKey(peek_->key, layout)) {
        peek_.reset();
    }
    for (std::set<std::string>* keys : {&peeksReturning_, &quietReturning_}) {
        std::erase_if(*keys, [&](const std::string& key) { return isSystemItemKey(key, layout); });
    }
    if (SystemItemMoves* moves = services_.mechanism->systemItemMoves()) {
        moves->forgetPins();
    }
    requestReconcile("a system item's owner restarted");
}

// ---- The tracking pass

std::string HidingController::systemPreferenceText(const SystemItemUnits::VisibilityDefault& value) const {
    if (!services_.systemItemAccess.preferenceValue) {
        return kMissingPreferenceValue;
    }
    return services_.systemItemAccess.preferenceValue(value);
}

void HidingController::trackSystemItemUnits() {
    const MenuBarSnapshot& snapshot = catalog_->snapshot();
    noteUnitOwnerPIDs(snapshot.takenAt);

    for (const SystemItemUnits::Unit& unit : SystemItemUnits::all()) {
        if (isUnitInBar(unit.id, snapshot)) {
            unitsSeen_.insert(unit.id);
            unitMissingSince_.erase(unit.id);
        } else if (unitsSeen_.contains(unit.id)) {
            unitMissingSince_.try_emplace(unit.id, snapshot.takenAt);
        }
    }

    if (snapshot.isStable && (stableReads_.empty() || stableReads_.back().at != snapshot.takenAt)) {
        stableReads_.push_back(SystemItemUnits::StableRead{
            snapshot.takenAt,
            std::set<pid_t>(snapshot.unresponsivePIDs.begin(), snapshot.unresponsivePIDs.end())});
        if (stableReads_.size() > kKeptStableReads) {
            stableReads_.erase(
                stableReads_.begin(),
                stableReads_.begin() + static_cast<long>(stableReads_.size() - kKeptStableReads));
        }
    }

    std::vector<SystemItemUnits::Move> taken;
    if (SystemItemMoves* moves = services_.mechanism->systemItemMoves()) {
        taken = moves->takeUnitMoves();
    }
    recentUnitMoves_.insert(recentUnitMoves_.end(), taken.begin(), taken.end());
    const Date wallNow = date();
    std::erase_if(recentUnitMoves_,
                  [&](const SystemItemUnits::Move& move) { return wallNow - move.at > kUnitMoveWindow; });
    if (!taken.empty() && !preferences_->systemItemRemoval()) {
        startUnitScanTask();
    }

    if (const std::optional<SystemItemUnits::Move>& latched = preferences_->systemItemRemoval()) {
        if (snapshot.isStable && isUnitInBar(latched->unitID, snapshot)) {
            preferences_->setSystemItemRemoval(std::nullopt);
            noteEvent("the system item macOS removed is back: system items move again");
        }
    } else if (snapshot.isStable) {
        const int64_t major = flags_.major();
        for (const SystemItemUnits::Move& move : recentUnitMoves_) {
            if (!preferences_->hiddenSystemItemIDs().contains(move.unitID) ||
                isUnitInBar(move.unitID, snapshot)) {
                continue;
            }
            const std::optional<SystemItemUnits::Unit> unit = SystemItemUnits::unit(move.unitID);
            if (!unit) {
                continue;
            }
            const std::optional<SystemItemUnits::VisibilityDefault> visibility =
                SystemItemUnits::visibilityDefault(*unit, major);
            if (!visibility) {
                continue;
            }
            const std::vector<pid_t> pids = unitOwnerPIDs(move.unitID);
            if (!SystemItemUnits::readsAreTrusted(pids, stableReads_, move.at) || pids != move.ownerPIDs ||
                snapshot.takenAt - move.at > kUnitMoveWindow ||
                systemPreferenceText(*visibility) == move.toggleBefore) {
                continue;
            }
            preferences_->setSystemItemRemoval(move);
            recentUnitMoves_.clear();
            noteEvent("macOS removed a system item after a move; system items no longer move");
            break;
        }
    }

    std::set<std::string> counted = hiddenUnitIDsNow();
    if (counted != lastUnitsInBar_) {
        lastUnitsInBar_ = std::move(counted);
        requestReconcile("a hidden system item came or went");
    }
    scheduleUnitGrace(snapshot.takenAt);
}

// ---- Follow-up scans

void HidingController::scheduleUnitGrace(Date after) {
    std::optional<Date> earliest;
    for (const std::string& id : preferences_->hiddenSystemItemIDs()) {
        const auto missing = unitMissingSince_.find(id);
        if (missing == unitMissingSince_.end()) {
            continue;
        }
        const Date ends = missing->second + kUnitGraceScan;
        if (ends > after && (!earliest || ends < *earliest)) {
            earliest = ends;
        }
    }
    if (unitGraceTask_) {
        unitGraceTask_->cancel();
        unitGraceTask_.reset();
    }
    if (!earliest) {
        return;
    }
    const Duration delay = std::max(*earliest - date(), Duration(kUnitGraceMinimum));
    unitGraceTask_ = spawn(unitGrace(weak_from_this(), delay));
}

Task<void> HidingController::unitGrace(std::weak_ptr<HidingController> weak, Duration delay) {
    if (!co_await sleepFor(delay)) {
        co_return;
    }
    auto self = weak.lock();
    if (!self) {
        co_return;
    }
    self->unitGraceTask_.reset();
    self->catalog_->requestScan("a hidden system item's grace ended", false);
}

void HidingController::startUnitScanTask() {
    if (unitScanTask_) {
        return;
    }
    unitScanTask_ = spawn(unitScans(weak_from_this()));
}

Task<void> HidingController::unitScans(std::weak_ptr<HidingController> weak) {
    // Two reads after the move: a removal latches only on two trusted stable reads.
    for (int scan = 0; scan < 2; ++scan) {
        if (!co_await sleepFor(kUnitScanDelay)) {
            co_return;
        }
        auto self = weak.lock();
        if (!self) {
            co_return;
        }
        self->catalog_->requestScan("a hidden system item moved", false);
    }
    if (auto self = weak.lock()) {
        self->unitScanTask_.reset();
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
