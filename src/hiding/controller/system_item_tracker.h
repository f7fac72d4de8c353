// SystemItemTracker: what the controller knows of system items below macOS 27. The divider hides a system
// item by moving it like an app's icon, but a system item's owner (Control Center, Spotlight, the system
// UI server) may restart and draw it anew, and macOS may take an item off the bar after such a move and
// switch it off in its own settings. After every catalog update the tracker notes which units are drawn
// and since when the others are missing, whose owner restarted and which moves the divider made; it
// latches a removal by macOS so that system items stop moving, and asks for a pass when the hidden units
// that count change.
//
// Owner and thread. The hiding controller makes one and keeps it; main thread only. Its two follow-up
// tasks (the grace scan of a missing unit, the two scans after a move) hold it weakly and are cancelled
// by `stop` and when it is destroyed.
//
// Guarantees. A removal latches only on two trusted stable reads after a move of a hidden unit whose
// owners kept their pids and whose visibility value changed, within `kMoveWindow` of the move; it is
// cleared only by a stable read that shows the unit.
#pragma once

#include <sys/types.h>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "hiding/controller/system_item_access.h"
#include "hiding/system_item_moves.h"
#include "menubar/menu_bar_snapshot.h"
#include "menubar/os_version_flags.h"
#include "menubar/system_item_units.h"
#include "runtime/clock.h"
#include "runtime/task.h"

namespace ombrix {

class MenuBarCatalog;
class Preferences;
class RunningAppsMonitor;

class SystemItemTracker : public std::enable_shared_from_this<SystemItemTracker> {
public:
    // What the tracker asks of its owner. Every function may be empty.
    struct Owner {
        std::function<void(const std::string& text)> noteEvent;
        std::function<void(const std::string& reason)> requestReconcile;
        // Whether the unit may be hidden at all now.
        std::function<bool(const std::string& unitID)> isHideable;
        // A unit's owner restarted: what the owner showed of system items is gone. Told before the
        // divider forgets its pins and a pass is asked for.
        std::function<void()> ownerRestarted;
        // The divider's record of its moves and pins; none when it keeps none.
        std::function<SystemItemMoves*()> moves;
    };

    // The last known pid of a unit owner and since when it has had it.
    struct OwnerPID {
        pid_t pid = 0;
        Date since;
        bool operator==(const OwnerPID&) const = default;
    };

    // An owner keeps its pid this long before its items count as settled.
    static constexpr Duration kOwnerSettle = std::chrono::seconds(10);
    // A hidden unit that went missing still counts this long while its owner settles...
    static constexpr Duration kUnitGrace = std::chrono::seconds(10);
    // ...and this long while the reads are not stable.
    static constexpr Duration kUnstableUnitGrace = std::chrono::seconds(30);
    // A removal latches only on at least this many trusted stable reads; this many are kept.
    static constexpr size_t kKeptStableReads = 6;
    // A move counts this long, and a read later than this after it no longer judges it.
    static constexpr Duration kMoveWindow = std::chrono::seconds(10);
    // A hidden unit's grace scan comes this long after it went missing.
    static constexpr Duration kGraceScan = std::chrono::milliseconds(10500);
    static constexpr Duration kGraceMinimum = std::chrono::milliseconds(100);
    // The two scans after the divider moved a unit, each this long after the one before.
    static constexpr Duration kScanDelay = std::chrono::seconds(2);

    static std::shared_ptr<SystemItemTracker> make(std::shared_ptr<MenuBarCatalog> catalog,
                                                   std::shared_ptr<Preferences> preferences,
                                                   std::shared_ptr<RunningAppsMonitor> running,
                                                   OSVersionFlags flags, SystemItemAccess access,
                                                   Owner owner);
    SystemItemTracker(const SystemItemTracker&) = delete;
    SystemItemTracker& operator=(const SystemItemTracker&) = delete;
    ~SystemItemTracker();

    // After every catalog update.
    void track();
    // Ends the follow-up scans for good.
    void stop();

    // The person's hidden units that count as hidden in `snapshot`.
    std::set<std::string> hiddenUnitIDs(const MenuBarSnapshot& snapshot) const;
    // Whether a hidden unit still counts as hidden in a read; `now` is the snapshot's `takenAt`.
    bool keepsUnitHidden(const std::string& unitID, const MenuBarSnapshot& snapshot, Date now) const;
    // Whether an owner may still be drawing its items anew: not running, not answering, or with a pid
    // younger than `kOwnerSettle`.
    bool isOwnerUnsettled(const std::string& ownerBundleID, const std::vector<pid_t>& unresponsive,
                          Date now) const;
    // One pid per owner of the unit, the lowest running one, 0 for an owner not running.
    std::vector<pid_t> unitOwnerPIDs(const std::string& unitID) const;
    // The processes that draw the unit on the running version, in the order their pids are noted.
    static std::vector<std::string> unitOwnerBundleIDs(const std::string& unitID,
                                                       const OSVersionFlags& flags);
    static bool isUnitInBar(const std::string& unitID, const MenuBarSnapshot& snapshot);
    // Whether the item with `key` is a system item: a unit, a pending one, or one of Control Center's.
    static bool isSystemItemKey(const std::string& key, const std::optional<SeparatorLayout>& layout);

    const std::set<std::string>& unitsSeen() const { return unitsSeen_; }
    const std::vector<SystemItemUnits::StableRead>& stableReads() const { return stableReads_; }
    const std::vector<SystemItemUnits::Move>& recentMoves() const { return recentMoves_; }
    bool hasScanTask() const { return scanTask_.has_value(); }
    bool hasGraceTask() const { return graceTask_.has_value(); }

private:
    SystemItemTracker(std::shared_ptr<MenuBarCatalog> catalog, std::shared_ptr<Preferences> preferences,
                      std::shared_ptr<RunningAppsMonitor> running, OSVersionFlags flags,
                      SystemItemAccess access, Owner owner);
    void noteOwnerPIDs(Date takenAt);
    void ownerRestarted();
    void judgeMoves(const MenuBarSnapshot& snapshot);
    SystemItemMoves* moves() const;
    std::string preferenceText(const SystemItemUnits::VisibilityDefault& value) const;
    void noteEvent(const std::string& text) const;
    void requestReconcile(const std::string& reason) const;
    void startScans();
    void scheduleGrace(Date after);
    static Task<void> scans(std::weak_ptr<SystemItemTracker> weak);
    static Task<void> grace(std::weak_ptr<SystemItemTracker> weak, Duration delay);

    std::shared_ptr<MenuBarCatalog> catalog_;
    std::shared_ptr<Preferences> preferences_;
    std::shared_ptr<RunningAppsMonitor> running_;
    OSVersionFlags flags_;
    SystemItemAccess access_;
    Owner owner_;

    std::set<std::string> unitsSeen_;
    std::map<std::string, Date> missingSince_;
    std::set<std::string> lastUnitsInBar_;
    std::map<std::string, OwnerPID> ownerPIDs_;  // by lower-cased owner bundle identifier
    std::vector<SystemItemUnits::StableRead> stableReads_;
    std::vector<SystemItemUnits::Move> recentMoves_;
    std::optional<TaskHandle> graceTask_;
    std::optional<TaskHandle> scanTask_;
};

}  // namespace ombrix
