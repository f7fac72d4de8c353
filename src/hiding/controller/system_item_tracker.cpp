/*
 * Follows system items through catalog reads for the hiding controller. `track` runs once per
 * catalog update and works in order: it notes owner pids to catch restarts, marks which units are
 * drawn and since when seen ones are missing, and keeps the last stable reads. It then judges the
 * divider's recent moves to latch or clear a removal in preferences, and recounts the hidden units
 * that still count, asking for a reconcile when that set changes. Two follow-up tasks, the grace
 * scan and the post-move scans, hold the tracker weakly and only ask the catalog for fresh reads.
 */
#include "hiding/controller/system_item_tracker.h"

#include <algorithm>

#include "catalog/menu_bar_catalog.h"
#include "catalog/running_apps_monitor.h"
#include "catalog/system_preference_lookups.h"
#include "config/preferences.h"
#include "runtime/runtime.h"
#include "runtime/unicode.h"

namespace ombrix {

using unicode::lowercased;

namespace {

constexpr const char* kControlCenterOwner = "com.apple.controlcenter";
// Fallback test in `isSystemItemKey` for keys the layout does not identify as units.
constexpr const char* kControlCenterKeyPrefix = "com.apple.controlcenter/";

// A divider frame the bar can be measured against.
bool isUsableFrame(const Rect& frame) {
    return !frame.isNull() && frame.isFinite() && frame.size.height > 0;
}

}  // namespace

std::shared_ptr<SystemItemTracker> SystemItemTracker::make(std::shared_ptr<MenuBarCatalog> catalog,
                                                           std::shared_ptr<Preferences> preferences,
                                                           std::shared_ptr<RunningAppsMonitor> running,
                                                           OSVersionFlags flags, SystemItemAccess access,
                                                           Owner owner) {
    // The constructor is private, so `make_shared` cannot reach it; the tracker must live in a
    // `shared_ptr` because `grace` and `scans` take `weak_from_this`.
    return std::shared_ptr<SystemItemTracker>(
        new SystemItemTracker(std::move(catalog), std::move(preferences), std::move(running), flags,
                              std::move(access), std::move(owner)));
}

SystemItemTracker::SystemItemTracker(std::shared_ptr<MenuBarCatalog> catalog,
                                     std::shared_ptr<Preferences> preferences,
                                     std::shared_ptr<RunningAppsMonitor> running, OSVersionFlags flags,
                                     SystemItemAccess access, Owner owner)
    : catalog_(std::move(catalog)),
      preferences_(std::move(preferences)),
      running_(std::move(running)),
      flags_(flags),
      access_(std::move(access)),
      owner_(std::move(owner)) {}

SystemItemTracker::~SystemItemTracker() {
    stop();
}

void SystemItemTracker::stop() {
    for (std::optional<TaskHandle>* task : {&graceTask_, &scanTask_}) {
        if (*task) {
            (*task)->cancel();
            // Resetting the handle makes `hasGraceTask` and `hasScanTask` report no task.
            task->reset();
        }
    }
}

// ---- Owners

std::vector<std::string> SystemItemTracker::unitOwnerBundleIDs(const std::string& unitID,
                                                               const OSVersionFlags& flags) {
    const std::optional<SystemItemUnits::Unit> unit = SystemItemUnits::unit(unitID);
    if (!unit) {
        return {};
    }
    // The macOS 27 owner applies only when the divider is not the separator mechanism and the unit
    // names one; otherwise the below-27 owner stands.
    const std::string owner =
        (flags.usesSeparatorMechanism() || !unit->owner27) ? unit->ownerBelow27 : *unit->owner27;
    std::vector<std::string> owners{owner};
    // From macOS 26 on Control Center hosts every status window, so it draws every system item as well
    // as the item's own process.
    if (!flags.appsOwnStatusWindows() && owner != kControlCenterOwner) {
        owners.emplace_back(kControlCenterOwner);
    }
    return owners;
}

std::vector<pid_t> SystemItemTracker::unitOwnerPIDs(const std::string& unitID) const {
    std::vector<pid_t> pids;
    for (const std::string& owner : unitOwnerBundleIDs(unitID, flags_)) {
        // Order follows `unitOwnerBundleIDs`, so the vector compares position by position with a
        // move's `ownerPIDs`.
        pids.push_back(running_->pid(owner).value_or(0));
    }
    return pids;
}

void SystemItemTracker::noteOwnerPIDs(Date takenAt) {
    std::set<std::string> owners;
    for (const SystemItemUnits::Unit& unit : SystemItemUnits::all()) {
        for (const std::string& owner : unitOwnerBundleIDs(unit.id, flags_)) {
            // Lower-cased so the set matches the lower-cased bundle identifiers read from the
            // running table below.
            owners.insert(lowercased(owner));
        }
    }
    bool restarted = false;
    std::set<std::string> noted;
    // The table runs in pid order: of two processes of one owner the lowest pid counts, as in
    // `unitOwnerPIDs` and the unsettled test, so that the second never reads as a restart of the first.
    for (const auto& [pid, app] : running_->apps()) {
        const std::string owner = lowercased(app.bundleID.value_or(""));
        // Skips processes that own no unit, and later processes of an owner already noted in this
        // pass.
        if (!owners.contains(owner) || !noted.insert(owner).second) {
            continue;
        }
        const auto entry = ownerPIDs_.find(owner);
        if (entry == ownerPIDs_.end()) {
            // Running when first seen: long settled.
            ownerPIDs_[owner] = OwnerPID{pid, MenuBarSnapshot::kDistantPast};
        } else if (entry->second.pid != pid) {
            // An owner that quit keeps its entry, so when it comes back under a new pid that also
            // reads as a restart. The new `since` makes `isOwnerUnsettled` report it unsettled for
            // `kOwnerSettle`.
            entry->second = OwnerPID{pid, takenAt};
            restarted = true;
        }
    }
    if (restarted) {
        // Called once per pass, however many owners restarted.
        ownerRestarted();
    }
}

void SystemItemTracker::ownerRestarted() {
    if (owner_.ownerRestarted) {
        owner_.ownerRestarted();
    }
    if (SystemItemMoves* recorded = moves()) {
        // The pins describe items the old process drew, so they are dropped before the pass is
        // asked for.
        recorded->forgetPins();
    }
    requestReconcile("a system item's owner restarted");
}

bool SystemItemTracker::isOwnerUnsettled(const std::string& ownerBundleID,
                                         const std::vector<pid_t>& unresponsive, Date now) const {
    const RunningAppsMonitor::Table& apps = running_->apps();
    // Finds the first entry in pid order, matching case-insensitively, which is the same process
    // `noteOwnerPIDs` notes.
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
    const auto noted = ownerPIDs_.find(lowercased(ownerBundleID));
    // A pid that `noteOwnerPIDs` has not recorded yet counts as a restart still settling.
    if (noted == ownerPIDs_.end() || noted->second.pid != pid) {
        return true;
    }
    // Example: an owner noted with a new pid at 100 s is unsettled at 105 s and settled at 110 s.
    // Owners first seen running have a distant-past `since` and are settled at once.
    return now < noted->second.since + kOwnerSettle;
}

// ---- Units in a read

bool SystemItemTracker::isUnitInBar(const std::string& unitID, const MenuBarSnapshot& snapshot) {
    // A unit counts as present by its own window, by a layout item confirmed as the unit, or by a
    // pending item on the shown side.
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
        // Example: with the divider's right edge at 800, an item centred at 780 counts and one
        // centred at 820 does not.
        return item.pendingUnit == unitID && item.frame.midX() < layout.separator.maxX();
    });
}

bool SystemItemTracker::isSystemItemKey(const std::string& key,
                                        const std::optional<SeparatorLayout>& layout) {
    // A layout item with the key counts only if it is a unit or pending; any other key, in the
    // layout or not, falls through to the Control Center prefix test.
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

bool SystemItemTracker::keepsUnitHidden(const std::string& unitID, const MenuBarSnapshot& snapshot,
                                        Date now) const {
    if (!owner_.isHideable || !owner_.isHideable(unitID)) {
        // With no `isHideable` function, no unit is kept hidden.
        return false;
    }
    if (isUnitInBar(unitID, snapshot)) {
        return true;
    }
    const auto missing = missingSince_.find(unitID);
    // Unstable reads miss items that are there: a unit hidden at the last pass keeps counting a while.
    if (!snapshot.isStable && lastUnitsInBar_.contains(unitID)) {
        return missing == missingSince_.end() || now <= missing->second + kUnstableUnitGrace;
    }
    // Otherwise a missing unit counts only within 10 s of going missing and only while one of its
    // owners is unsettled. `missingSince_` holds only units once seen, so a unit never drawn is
    // never kept.
    if (missing == missingSince_.end() || now > missing->second + kUnitGrace) {
        return false;
    }
    const std::vector<std::string> owners = unitOwnerBundleIDs(unitID, flags_);
    return std::any_of(owners.begin(), owners.end(), [&](const std::string& owner) {
        return isOwnerUnsettled(owner, snapshot.unresponsivePIDs, now);
    });
}

std::set<std::string> SystemItemTracker::hiddenUnitIDs(const MenuBarSnapshot& snapshot) const {
    std::set<std::string> units;
    for (const std::string& id : preferences_->hiddenSystemItemIDs()) {
        if (keepsUnitHidden(id, snapshot, snapshot.takenAt)) {
            units.insert(id);
        }
    }
    return units;
}

// ---- The tracking pass

void SystemItemTracker::track() {
    const MenuBarSnapshot& snapshot = catalog_->snapshot();
    // Runs first so that a restart seen in this read already makes the owner unsettled when hidden
    // units are recounted below.
    noteOwnerPIDs(snapshot.takenAt);

    for (const SystemItemUnits::Unit& unit : SystemItemUnits::all()) {
        if (isUnitInBar(unit.id, snapshot)) {
            unitsSeen_.insert(unit.id);
            missingSince_.erase(unit.id);
        } else if (unitsSeen_.contains(unit.id)) {
            // `try_emplace` keeps the first missing time, so repeated misses do not push the grace
            // back; seeing the unit again erases it.
            missingSince_.try_emplace(unit.id, snapshot.takenAt);
        }
    }

    // A snapshot that is tracked twice adds one stable read. The trim keeps the newest
    // `kKeptStableReads`, dropping from the front.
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

    // Runs before the recount, so a removal latched or cleared in this pass is already in
    // preferences.
    judgeMoves(snapshot);

    std::set<std::string> counted = hiddenUnitIDs(snapshot);
    // `keepsUnitHidden` reads `lastUnitsInBar_` while counting, so this pass is judged against the
    // previous pass's set before it is replaced.
    if (counted != lastUnitsInBar_) {
        lastUnitsInBar_ = std::move(counted);
        requestReconcile("a hidden system item came or went");
    }
    scheduleGrace(snapshot.takenAt);
}

void SystemItemTracker::judgeMoves(const MenuBarSnapshot& snapshot) {
    std::vector<SystemItemUnits::Move> taken;
    if (SystemItemMoves* recorded = moves()) {
        // Moves are taken out of the divider's record and accumulate here. They are pruned by the
        // wall clock, not the read's time.
        taken = recorded->takeUnitMoves();
    }
    recentMoves_.insert(recentMoves_.end(), taken.begin(), taken.end());
    const Date wallNow = Runtime::current().clock().date();
    std::erase_if(recentMoves_,
                  [&](const SystemItemUnits::Move& move) { return wallNow - move.at > kMoveWindow; });
    // Follow-up scans start only for fresh moves and only while no removal is latched.
    if (!taken.empty() && !preferences_->systemItemRemoval()) {
        startScans();
    }

    if (const std::optional<SystemItemUnits::Move>& latched = preferences_->systemItemRemoval()) {
        // While a removal is latched nothing new is judged; only a stable read showing that unit
        // clears it.
        if (snapshot.isStable && isUnitInBar(latched->unitID, snapshot)) {
            preferences_->setSystemItemRemoval(std::nullopt);
            noteEvent("the system item macOS removed is back: system items move again");
        }
        return;
    }
    if (!snapshot.isStable) {
        return;
    }
    // A move latches only when all of these hold: the person hides the unit, it is missing from a
    // stable read, and it has a visibility value. The reads since the move must also be trusted,
    // its owners must keep the pids they had at the move, the read must fall within `kMoveWindow`,
    // and the visibility text must differ from before the move.
    for (const SystemItemUnits::Move& move : recentMoves_) {
        if (!preferences_->hiddenSystemItemIDs().contains(move.unitID) ||
            isUnitInBar(move.unitID, snapshot)) {
            continue;
        }
        const std::optional<SystemItemUnits::Unit> unit = SystemItemUnits::unit(move.unitID);
        if (!unit) {
            continue;
        }
        const std::optional<SystemItemUnits::VisibilityDefault> visibility =
            SystemItemUnits::visibilityDefault(*unit, flags_);
        if (!visibility) {
            continue;
        }
        const std::vector<pid_t> pids = unitOwnerPIDs(move.unitID);
        if (!SystemItemUnits::readsAreTrusted(pids, stableReads_, move.at) || pids != move.ownerPIDs ||
            snapshot.takenAt - move.at > kMoveWindow || preferenceText(*visibility) == move.toggleBefore) {
            continue;
        }
        // The first qualifying move latches; the rest are dropped with it.
        preferences_->setSystemItemRemoval(move);
        recentMoves_.clear();
        noteEvent("macOS removed a system item after a move; system items no longer move");
        break;
    }
}

SystemItemMoves* SystemItemTracker::moves() const {
    return owner_.moves ? owner_.moves() : nullptr;
}

std::string SystemItemTracker::preferenceText(const SystemItemUnits::VisibilityDefault& value) const {
    if (!access_.preferenceValue) {
        // An empty access function answers `kMissingPreferenceValue`, which then equals a
        // `toggleBefore` recorded the same way.
        return kMissingPreferenceValue;
    }
    return access_.preferenceValue(value);
}

void SystemItemTracker::noteEvent(const std::string& text) const {
    if (owner_.noteEvent) {
        owner_.noteEvent(text);
    }
}

void SystemItemTracker::requestReconcile(const std::string& reason) const {
    if (owner_.requestReconcile) {
        owner_.requestReconcile(reason);
    }
}

// ---- Follow-up scans

void SystemItemTracker::scheduleGrace(Date after) {
    // Finds the soonest grace end still after `after`. Example: a unit missing since 0 s ends at
    // 10.5 s, just past `kUnitGrace`, so the read asked for then no longer keeps it for an
    // unsettled owner.
    std::optional<Date> earliest;
    for (const std::string& id : preferences_->hiddenSystemItemIDs()) {
        const auto missing = missingSince_.find(id);
        if (missing == missingSince_.end()) {
            continue;
        }
        const Date ends = missing->second + kGraceScan;
        if (ends > after && (!earliest || ends < *earliest)) {
            earliest = ends;
        }
    }
    // Any earlier grace task is cancelled, so at most one runs; with no pending end, none is left.
    if (graceTask_) {
        graceTask_->cancel();
        graceTask_.reset();
    }
    if (!earliest) {
        return;
    }
    // Measured from the clock now, not from the read's time, and never shorter than 100 ms.
    const Duration delay = std::max(*earliest - Runtime::current().clock().date(), Duration(kGraceMinimum));
    graceTask_ = spawn(grace(weak_from_this(), delay));
}

Task<void> SystemItemTracker::grace(std::weak_ptr<SystemItemTracker> weak, Duration delay) {
    // A cancelled sleep returns without touching the tracker.
    if (!co_await sleepFor(delay)) {
        co_return;
    }
    auto self = weak.lock();
    if (!self) {
        co_return;
    }
    // The handle is cleared before the scan request, so `hasGraceTask` is already false when the
    // requested scan comes in.
    self->graceTask_.reset();
    self->catalog_->requestScan("a hidden system item's grace ended", false);
}

void SystemItemTracker::startScans() {
    // Moves arriving during a running sequence do not restart it.
    if (scanTask_) {
        return;
    }
    scanTask_ = spawn(scans(weak_from_this()));
}

Task<void> SystemItemTracker::scans(std::weak_ptr<SystemItemTracker> weak) {
    // Two reads after the move: a removal latches only on two trusted stable reads.
    for (int scan = 0; scan < 2; ++scan) {
        if (!co_await sleepFor(kScanDelay)) {
            co_return;
        }
        // Re-locked after each sleep, so a tracker destroyed meanwhile ends the task.
        auto self = weak.lock();
        if (!self) {
            co_return;
        }
        self->catalog_->requestScan("a hidden system item moved", false);
    }
    if (auto self = weak.lock()) {
        // Cleared after the second scan, so the next moves can start a new sequence.
        self->scanTask_.reset();
    }
}

}  // namespace ombrix
