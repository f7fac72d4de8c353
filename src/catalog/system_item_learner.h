// SystemItemLearner: learns which macOS system items this Mac shows, and in what order, on macOS 27.
//
// From macOS 27 on, macOS itself hides every item the restriction does not allow, system items
// included, so they can only be seen while hiding is released. The learner watches the hiding state and
// the catalog's snapshot; shortly after a release, and at most every `kReadInterval` while hiding stays
// released, it reads the menu bar agent's wrappers through Accessibility together with macOS's own
// visibility value of every unit, and folds the result into the system item ledger. It also keeps the
// ledger's Spotlight entry fresh whenever the catalog shows the campo app's item. Below macOS 27 it
// does nothing.
//
// Owner and thread. The application environment makes one after the catalog and the ledger store and
// starts it right after the catalog; it lives for the life of the process. Main thread only, except the
// read itself, which runs on the learner's own queue and touches only Accessibility and the preference
// domains.
//
// What it sees of hiding. The hiding controller sits above this library, so the learner sees it through
// `Hiding`: whether the state is inactive now, a way to hear of changes of the state, and whether the
// mechanism in use holds icons now. All three are called on the main thread.
//
// Guarantees.
// - `start()` on macOS 27 reads once at once, whatever the hiding state, and starts observing; a second
//   call, or any call below 27, does nothing.
// - On every change of the hiding state or publish of the snapshot: when hiding has just become inactive,
//   a read `kReleaseSettle` later; while it stays inactive, a read at once unless the mechanism is
//   engaged, a read is pending or running, or the last read began less than `kReadInterval` ago. A change
//   while hiding is not inactive schedules nothing, but leaves a scheduled read to run.
// - At most one read task exists: scheduling cancels the pending one, and a cancelled read is dropped.
// - A read counts as free (reorders the ledger and ages what it missed) only when hiding was inactive
//   and the mechanism not engaged both before and after it, the read was complete, it began at least
//   `kReleaseSettle` after the release, and it shows an item that only an unrestricted bar draws (a
//   live-activity pill or an item macOS hides under any restriction). Any other read is folded in as a
//   read that is not free.
// - No running agent: no read and no ledger change; the next change may try again at once.
//
// Each read folded in is logged ("system items read: ..."), with whether it counted as free.
//
// Never: reads below macOS 27, reads twice at once, or keeps itself alive through its tasks and
// observations (they hold it weakly).
#pragma once

#include <sys/types.h>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "catalog/menu_bar_catalog.h"
#include "catalog/running_apps_monitor.h"
#include "catalog/system_item_ledger_store.h"
#include "menubar/identified_read.h"
#include "menubar/os_version_flags.h"
#include "menubar/system_item_units.h"
#include "platform/accessibility.h"
#include "platform/preferences_domains.h"
#include "runtime/clock.h"
#include "runtime/log.h"
#include "runtime/observation.h"
#include "runtime/serial_queue.h"
#include "runtime/subscription.h"
#include "runtime/task.h"

namespace ombrix {

class SystemItemLearner : public std::enable_shared_from_this<SystemItemLearner> {
public:
    // What the learner reads of the hiding controller. A function left empty answers "not inactive",
    // "not engaged" and "no changes" respectively.
    struct Hiding {
        // Whether the controller's state is inactive now.
        std::function<bool()> isInactive;
        // Calls the handler on the main thread after each change of the controller's state, until the
        // subscription ends.
        std::function<Subscription(std::function<void()>)> observeState;
        // Whether the mechanism in use holds icons now (or an apply of it is in flight).
        std::function<bool()> isEngaged;
    };

    struct Services {
        std::shared_ptr<Accessibility> accessibility;
        std::shared_ptr<PreferencesDomains> preferencesDomains;
    };

    // After hiding is released, the bar takes this long to draw every item again.
    static constexpr Duration kReleaseSettle = milliseconds(150);
    // While hiding stays released, reads are at least this far apart.
    static constexpr Duration kReadInterval = seconds(30);
    // Identifiers of live activities' pills begin so.
    static constexpr const char* kLiveActivityPillPrefix = "live-activity-pill-";

    // Main thread, runtime installed.
    static std::shared_ptr<SystemItemLearner> make(std::shared_ptr<MenuBarCatalog> catalog, Hiding hiding,
                                                   std::shared_ptr<RunningAppsMonitor> running,
                                                   std::shared_ptr<SystemItemLedgerStore> store,
                                                   OSVersionFlags flags, Services services);

    SystemItemLearner(const SystemItemLearner&) = delete;
    SystemItemLearner& operator=(const SystemItemLearner&) = delete;

    void start();
    bool isStarted() const { return isStarted_; }

private:
    // One read's raw outcome.
    struct Result {
        IdentifiedRead read;
        std::set<std::string> offInSettings;  // units whose visibility value reads "8"
        std::set<std::string> withSetting;    // units that have any visibility value
    };

    SystemItemLearner(std::shared_ptr<MenuBarCatalog> catalog, Hiding hiding,
                      std::shared_ptr<RunningAppsMonitor> running,
                      std::shared_ptr<SystemItemLedgerStore> store, OSVersionFlags flags, Services services);

    bool isInactive() const;
    bool isEngaged() const;
    // Posts one `handleChange` for any number of changes before it runs.
    void noteChange();
    void handleChange();
    void scheduleRead(Duration delay);
    void noteSpotlightApp();
    std::optional<MenuBarItem> campoItem() const;
    // Folds one read into the ledger; `wasFree` and `sinceRelease` were noted as the read began.
    void fold(const Result& result, bool wasFree, Duration sinceRelease);

    static Task<void> runRead(std::weak_ptr<SystemItemLearner> weak, Duration delay);
    static Task<void> performRead(std::weak_ptr<SystemItemLearner> weak);
    // Off the main thread: the agent's wrappers and every unit's visibility value; none when the agent
    // cannot be read.
    static std::optional<Result> readSystemItems(const std::shared_ptr<Accessibility>& accessibility,
                                                 PreferencesDomains& domains, pid_t agentPID,
                                                 const OSVersionFlags& flags);

    std::shared_ptr<MenuBarCatalog> catalog_;
    Hiding hiding_;
    std::shared_ptr<RunningAppsMonitor> running_;
    std::shared_ptr<SystemItemLedgerStore> store_;
    OSVersionFlags flags_;
    Services services_;
    std::shared_ptr<SerialQueue> queue_;

    bool isStarted_ = false;
    bool wasInactive_ = false;
    Instant releasedAt_;
    std::optional<Instant> lastReadAt_;
    std::optional<TaskHandle> readTask_;
    bool changePending_ = false;
    Subscription snapshotObservation_;
    Subscription stateObservation_;
    Logger log_;
};

}  // namespace ombrix
