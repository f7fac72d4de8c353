// MenuBarCatalog: the program's one current view of the menu bar. It decides when the bar is read, runs
// at most one read at a time, folds requests that arrive during a read into one later read, retries
// readings taken while the bar was still moving, publishes the result as `snapshot`, feeds the owners it
// sees into the known-owners store and keeps `apps`, every owner the person may decide about.
//
// Owner and thread. The application environment makes one right after the running-apps monitor and the
// known-owners store and starts it right after the monitor; it lives for the life of the process.
// Everything here runs on the main thread. The readings themselves run elsewhere (the scanner's queue,
// a background queue for the status-window list) behind `Readings`, and come back to the main thread,
// where a generation number decides whether they still count.
//
// Guarantees.
// - At most one scan task owns the scan loop. A request while it runs sets the dirty flag and keeps its
//   reason (at most `kMaxFoldedReasons`); the task reads once more `kFoldDelay` after its read is handled,
//   layout-only only when every folded request was.
// - A layout-only request reads nothing while the last read began less than `kLayoutCheckWindow` ago and
//   the bar's cheap signature (the in-bar status window ids below macOS 27, the drawn pids from 27 on) is
//   the one of the last stable publish: nothing is published, counted or logged.
// - An unstable first reading is read again `kRetryDelay` later. While readings stay unstable, the
//   first two such scans publish the last drawn state with the new app items and schedule an "unstable"
//   read `kUnstableFollowUpDelay` later; from the third on a reading with system items is published as
//   read. A stable reading resets the count.
// - Every handled reading is counted and logged in one line; a superseded one (after `stop()` or a newer
//   task) is dropped without a trace.
// - `snapshot` tells its observers on every publish; `undrawnUnlistedPIDs` on every note and quit; the
//   other observable properties only on a real change.
// - Every task and callback holds the catalog weakly and does nothing once it is gone.
//
// Never: reads the bar twice at once, or starts a read on its own while stopped (except a request).
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "catalog/installed_apps_index.h"
#include "catalog/known_owners_store.h"
#include "catalog/running_apps_monitor.h"
#include "menubar/app_identity.h"
#include "menubar/bar_context.h"
#include "menubar/menu_bar_change_observer.h"
#include "menubar/menu_bar_item.h"
#include "menubar/menu_bar_snapshot.h"
#include "menubar/os_version_flags.h"
#include "platform/workspace.h"
#include "runtime/clock.h"
#include "runtime/executor.h"
#include "runtime/handler_list.h"
#include "runtime/log.h"
#include "runtime/observation.h"
#include "runtime/subscription.h"
#include "runtime/task.h"

namespace ombrix {

class MenuBarCatalog : public std::enable_shared_from_this<MenuBarCatalog> {
public:
    // How long a read waits after the read before it when requests were folded in.
    static constexpr Duration kFoldDelay = seconds(0.25);
    // The pause before the second reading of a scan whose first reading was not stable.
    static constexpr Duration kRetryDelay = seconds(0.3);
    // How long after a read began a layout-only request may be answered by the cheap comparison.
    static constexpr Duration kLayoutCheckWindow = seconds(5);
    static constexpr Duration kUnstableFollowUpDelay = seconds(1);
    // Follow-ups falling due within this of the first one fire together.
    static constexpr Duration kFollowUpGrouping = seconds(0.3);
    static constexpr Duration kInstalledAppsPeriod = seconds(3600);
    static constexpr size_t kMaxFoldedReasons = 8;
    // From the third unstable scan in a row a reading with system items is published as read.
    static constexpr int kPublishAsReadAfter = 3;
    // Each launch reads again after these delays, in seconds, as apps often add their icons late.
    static constexpr double kLaunchFollowUpDelays[] = {1.0, 2.5, 5.0, 9.0};
    static constexpr int kReadAttempts = 3;

    // A scan requested for later.
    struct FollowUp {
        Instant deadline;
        std::string reason;
        bool operator==(const FollowUp&) const = default;
    };

    // Why nothing of an owner is drawn.
    enum class NotDrawnReason { notRunning, outsideApplications, notDrawn };
    static std::string rawValue(NotDrawnReason reason);
    static std::optional<NotDrawnReason> notDrawnReason(const std::string& rawValue);

    // One owner as the catalog lists it.
    struct CatalogApp {
        std::string id;
        AppIdentity identity;
        std::vector<MenuBarItem> items;
        bool isRunning = false;
        int64_t drawnCount = 0;
        std::optional<Date> lastSeen;
        std::optional<NotDrawnReason> notDrawnReason;

        bool operator==(const CatalogApp&) const = default;
    };

    // Where the catalog's readings come from; the live one reads through the menu bar scanner, tests
    // script it. `barContext` runs on the main thread; the tasks leave it and come back to it.
    class Readings {
    public:
        virtual ~Readings() = default;
        virtual BarContext barContext() = 0;
        // One reading of the whole bar with `kReadAttempts` attempts: from the status windows with the
        // context below macOS 27, from the drawn items from 27 on.
        virtual Task<MenuBarSnapshot> read(BarContext context) = 0;
        // Below macOS 27: the ids of the status windows in a menu bar, as a reading's signature lists them.
        virtual Task<std::vector<uint32_t>> statusWindowsInBar() = 0;
        // From macOS 27: the drawn pids of one complete read; none when the read was incomplete.
        virtual Task<std::optional<std::vector<pid_t>>> drawnPIDs() = 0;
    };

    struct Services {
        std::shared_ptr<Readings> readings;
        std::shared_ptr<Workspace> workspace;  // the did-wake notification
        // Makes the bar's change observer with its change callback; may be empty or answer none.
        std::function<std::shared_ptr<MenuBarChangeObserver>(std::function<void()>)> makeChangeObserver;
        std::shared_ptr<InstalledAppsIndex> installedApps;  // may be none
        // Whether the hiding mechanism holds a restriction now (macOS 27); empty answers false.
        std::function<bool()> isHidingEngaged;
        // Asked for a fresh permission reading after every reading without Accessibility; may be empty.
        std::function<void()> requestPermissionRead;
        // Whether the "drawn wrappers without an app item" line leaves out the apps' names; empty answers
        // false.
        std::function<bool(const MenuBarSnapshot&)> withholdsNotifiedApp;
        pid_t ownPID = 0;
    };

    // Main thread, runtime installed.
    static std::shared_ptr<MenuBarCatalog> make(std::shared_ptr<RunningAppsMonitor> running,
                                                std::shared_ptr<KnownOwnersStore> known, OSVersionFlags flags,
                                                Services services);
    MenuBarCatalog(const MenuBarCatalog&) = delete;
    MenuBarCatalog& operator=(const MenuBarCatalog&) = delete;
    ~MenuBarCatalog();

    // Begins watching launches, quits, wakes and changes of the bar, starts the hourly installed-apps
    // refresh and reads the bar once; a second call does nothing.
    void start();
    // Stops watching and abandons the scan in progress (a reading already taken is dropped); the
    // snapshot, the app list and what the layout check compares stay. `start()` may follow.
    void stop();
    // Asks for a read; never blocks, works while stopped.
    void requestScan(const std::string& reason, bool layoutOnly);

    // Observable reads.
    const MenuBarSnapshot& snapshot() const { return snapshot_.get(); }
    const std::vector<CatalogApp>& apps() const { return apps_.get(); }
    bool isScanning() const { return isScanning_.get(); }
    int64_t scanCount() const { return scanCount_.get(); }
    const std::set<pid_t>& undrawnUnlistedPIDs() const { return undrawnUnlistedPIDs_.get(); }

    bool isStarted() const { return isStarted_; }
    const std::vector<FollowUp>& followUps() const { return followUps_; }

    // Observers, each called on the executor it registered with (the main loop by default) until its
    // subscription ends.
    // Told which owners the known-owners store saw for the first time (never on the first merge into an
    // empty store).
    [[nodiscard]] Subscription addNewOwnersObserver(
        std::function<void(const std::vector<std::string>&)> observer,
        Executor executor = Executor::mainLoop());
    // Told after every publish and after every installed-apps refresh.
    [[nodiscard]] Subscription addUpdateObserver(std::function<void()> observer,
                                                 Executor executor = Executor::mainLoop());
    // Told of every launch and every termination the running-apps monitor reports while the catalog is
    // started, in the monitor's order, before the catalog reacts to it.
    [[nodiscard]] Subscription addLaunchObserver(RunningAppsMonitor::AppObserver observer,
                                                 Executor executor = Executor::mainLoop());
    [[nodiscard]] Subscription addTerminateObserver(RunningAppsMonitor::AppObserver observer,
                                                    Executor executor = Executor::mainLoop());

    // The icon opener notes a process whose offered item could not be revealed; it stays noted until the
    // process quits.
    void noteUndrawnUnlisted(pid_t pid);
    // How many status items the item's process has; at least 1.
    int64_t itemCount(const MenuBarItem& item) const;
    // The items to offer for hidden owners that macOS does not draw and the snapshot does not list
    // (macOS 27 only; empty below).
    std::vector<MenuBarItem> ownerStates(const std::set<std::string>& hidden) const;

    // The kept-drawn-state snapshot: the reading's app items with the drawn frames of the last
    // published snapshot for the items it knew, the drawn side of the reading when it has system items,
    // else of the previous snapshot. Pure.
    static MenuBarSnapshot keptDrawnState(const MenuBarSnapshot& previous, const MenuBarSnapshot& reading);

    // What the app list is built from.
    struct AppListInputs {
        std::vector<MenuBarItem> items;  // the snapshot's, without the program's own
        Date takenAt;
        const KnownOwnersStore::Table* knownOwners = nullptr;
        std::set<std::string> runningBundleIDs;
        bool isHidingEngaged = false;
    };
    // The app list: drawn owners by position, then running undrawn ones, then the others, each by name.
    // From macOS 27 (`flags`) an app hiding restricts is not drawn for that reason. Pure.
    static std::vector<CatalogApp> buildApps(const AppListInputs& inputs, const OSVersionFlags& flags);

private:
    MenuBarCatalog(std::shared_ptr<RunningAppsMonitor> running, std::shared_ptr<KnownOwnersStore> known,
                   OSVersionFlags flags, Services services);

    void handleLaunch(const RunningAppsMonitor::RunningApp& app);
    void handleQuit(const RunningAppsMonitor::RunningApp& app);
    void handleReading(const MenuBarSnapshot& reading, int64_t generation, const std::string& reason,
                       Instant started, bool isRetry);
    void publish(const MenuBarSnapshot& snapshot);
    void rebuildApps();
    void addFollowUps(std::vector<FollowUp> followUps);
    void rescheduleFollowUps();
    void fireFollowUps();
    void setScanning(bool scanning);
    Instant now() const;

    static Task<void> scanLoop(std::weak_ptr<MenuBarCatalog> weak, std::string reason, bool layoutOnly,
                               int64_t generation);
    static Task<bool> layoutMayHaveChanged(std::weak_ptr<MenuBarCatalog> weak);
    static Task<void> scanOnce(std::weak_ptr<MenuBarCatalog> weak, std::string reason, int64_t generation);
    static Task<void> followUpSleep(std::weak_ptr<MenuBarCatalog> weak, Instant deadline);
    static Task<void> installedAppsLoop(std::weak_ptr<MenuBarCatalog> weak,
                                        std::shared_ptr<InstalledAppsIndex> index);

    Observable<MenuBarSnapshot> snapshot_;
    Observable<std::vector<CatalogApp>> apps_;
    Observable<bool> isScanning_{false};
    Observable<int64_t> scanCount_{0};
    Observable<std::set<pid_t>> undrawnUnlistedPIDs_;

    std::shared_ptr<RunningAppsMonitor> running_;
    std::shared_ptr<KnownOwnersStore> known_;
    OSVersionFlags flags_;
    Services services_;

    bool isStarted_ = false;
    bool isDirty_ = false;
    bool dirtyIsLayoutOnly_ = true;
    std::vector<std::string> dirtyReasons_;
    std::optional<std::vector<pid_t>> publishedOwners_;
    std::optional<std::vector<uint32_t>> publishedSignature_;
    std::optional<Instant> lastScanStarted_;
    int unstableScans_ = 0;
    int64_t scanGeneration_ = 0;
    std::optional<TaskHandle> scanTask_;
    std::vector<FollowUp> followUps_;
    std::optional<TaskHandle> followUpTask_;
    std::optional<TaskHandle> installedAppsTask_;
    std::shared_ptr<MenuBarChangeObserver> changeObserver_;
    Subscription wakeToken_;
    Subscription launchToken_;
    Subscription terminateToken_;
    HandlerList<void(const std::vector<std::string>&)> newOwnersObservers_;
    HandlerList<void()> updateObservers_;
    HandlerList<void(const RunningAppsMonitor::RunningApp&)> launchObservers_;
    HandlerList<void(const RunningAppsMonitor::RunningApp&)> terminateObservers_;
    Logger log_;
};

}  // namespace ombrix
