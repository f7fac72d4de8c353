// NotificationMonitor: notices the notifications of hidden apps. It decides which owners to watch and
// which count for the chevron, reads their Dock tiles, turns every reading into per-owner badge tracks,
// and publishes the owners' notification states, a counter of new notifications and what the chevron
// shows.
//
// Owner and thread. The environment makes one and starts it once; it is never stopped. Everything here
// runs on the main thread; only the Dock reads themselves run on the monitor's own queue. It keeps
// nothing on disk.
//
// Watching. Every change of an input (hidden owners, the panel document, the panel's icon source, the
// hiding state, the catalog, the running apps, the two permissions) derives the watched and counted
// owners again, once for any number of changes before the derivation runs. Owners that join get a fresh
// track whose first readings are baselines for 5 s; owners that leave lose their track. While watching,
// the banner watcher runs; otherwise it is stopped and `states` is empty. Losing Accessibility empties
// every track, tile and state and stops watching until it comes back. A change of the running processes
// forces a full walk of the Dock 2.5 s later, so a launched or quit app's tile is found or dropped.
//
// Reading. One poll loop reads the watched owners' tiles: every 1 s while the panel is open, 2 s
// otherwise, 10 s after three walks in a row found nothing, and not at all while nothing is watched (it
// then waits for `requestRead`). A pass re-reads the tiles found by the last walk, or walks the whole
// Dock when asked to (first pass, wake, a Dock restart, activation, changed processes, unreadable
// items), every 60 s, and after 10 s when a watched running app still has no tile. A banner seen by the
// banner watcher reads at once and again 1 s later. Only a Dock whose bundle lies in the system's own
// folders is read.
//
// Observed: `states`, `dockOwners`, `presentation`, `newNotifications`; each is replaced only when it
// really changes. Badge events go to the event observers, baselines and falls included.
//
// A monitor made without services is detached: it reads nothing and never starts, and its values are
// whatever its writer stores (`publish`, `noteNewNotification`, `setState`), for the readers' tests.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "catalog/menu_bar_catalog.h"
#include "config/preferences.h"
#include "config/rgba_color.h"
#include "hiding/controller/hiding_controller.h"
#include "menubar/ax_element.h"
#include "menubar/os_version_flags.h"
#include "notifications/badge_change.h"
#include "notifications/badge_track.h"
#include "notifications/banner_watcher.h"
#include "notifications/chevron_badge.h"
#include "notifications/dock_reader.h"
#include "notifications/owner_notification_state.h"
#include "platform/platform.h"
#include "runtime/clock.h"
#include "runtime/handler_list.h"
#include "runtime/log.h"
#include "runtime/observation.h"
#include "runtime/serial_queue.h"
#include "runtime/subscription.h"
#include "runtime/task.h"

namespace ombrix {

class Displays;
class LoginSession;
class RunningAppsMonitor;
class Workspace;

class NotificationMonitor : public std::enable_shared_from_this<NotificationMonitor> {
public:
    static constexpr const char* kDockBundleID = "com.apple.dock";
    static constexpr const char* kQueueLabel = "com.velmorn.ombrix.dock-reader";
    // The readings of a track's first 5 s (and after a wake, a Dock restart or a returning session) only
    // learn what is there; a badge that vanishes counts as cleared after 1.5 s; a tile gone 10 minutes
    // has its badge forgotten.
    static constexpr double kBaselineSeconds = 5;
    static constexpr double kClearDelaySeconds = 1.5;
    static constexpr double kGoneLimitSeconds = 600;
    // After the running processes change, the Dock has redrawn its tiles by then.
    static constexpr Duration kRunningChangeDelay = seconds(2.5);
    // The pace of the poll loop, in seconds.
    static constexpr double kPanelOpenInterval = 1;
    static constexpr double kInterval = 2;
    static constexpr double kFailingInterval = 10;
    static constexpr int kFailuresBeforeSlowing = 3;
    // A pass never comes sooner than this after the last one, even for a pending clear.
    static constexpr double kShortestInterval = 0.1;
    // Walks at least this often, and after this long when a watched running app still has no tile.
    static constexpr double kWalkAge = 60;
    static constexpr double kMissingTileAge = 10;
    // An owner that runs but is missing from walks with unreadable items reads as without a tile after
    // this many such walks in a row.
    static constexpr int kMissesBeforeNoTile = 3;
    // The follow-ups of a banner and of changed screens.
    static constexpr Duration kFollowUpDelay = seconds(1);

    // What the chevron shows for notifications.
    struct ChevronPresentation {
        ChevronBadge badge;
        std::optional<RGBAColor> tint;
        // The count or app-icon picture takes the symbol's place and the chevron keeps a fixed length.
        bool replacesChevron = false;
        // The display names of the hidden apps with notifications that count, sorted.
        std::vector<std::string> names;

        bool operator==(const ChevronPresentation&) const = default;
    };

    // What the monitor reads. The closures are observed reads: each registers with the observation that
    // is open, so a change of what they answer derives the watched owners again.
    struct Services {
        std::shared_ptr<Preferences> preferences;
        std::shared_ptr<RunningAppsMonitor> running;
        std::function<std::vector<MenuBarCatalog::CatalogApp>()> catalogApps;
        std::function<HidingController::State()> hidingState;
        std::function<bool()> isAccessibilityTrusted;
        std::function<bool()> isScreenCaptureGranted;
        // The owners the revealer shows in the menu bar now; empty answers none.
        std::function<std::set<std::string>()> shownInBar;
        // The Dock's tiles, wake and activation, mirroring, the login session, Notification Center's UI.
        std::shared_ptr<Accessibility> accessibility;
        std::shared_ptr<Bundles> bundles;
        std::shared_ptr<FileSystem> fileSystem;
        std::shared_ptr<Workspace> workspace;
        std::shared_ptr<Displays> displays;
        std::shared_ptr<LoginSession> loginSession;

        // Takes the platform's services above from `platform`.
        Services& readingFrom(const Platform& platform);
    };

    // Detached: see above.
    NotificationMonitor();
    // `flags`: macOS 15 to 26 hide behind the divider; from 27 the system hides whole apps.
    NotificationMonitor(Services services, OSVersionFlags flags);
    ~NotificationMonitor();
    NotificationMonitor(const NotificationMonitor&) = delete;
    NotificationMonitor& operator=(const NotificationMonitor&) = delete;

    // Once: the observers, the first derivation and its observation. Nothing for a detached monitor.
    void start();
    bool isStarted() const { return isStarted_; }

    // ---- observed
    const ChevronPresentation& presentation() const { return presentation_.get(); }
    // Raised by one after each read pass that found a new notification of a counted owner.
    int64_t newNotifications() const { return newNotifications_.get(); }
    const std::map<std::string, OwnerNotificationState>& states() const { return states_.get(); }
    // Counted owners with a Dock tile of a running app.
    const std::set<std::string>& dockOwners() const { return dockOwners_.get(); }

    // The owner's state; an id in another letter case than the watched one finds the watched one's.
    std::optional<OwnerNotificationState> state(const std::string& ownerID) const;
    // Whether the owner counts for the chevron: hidden, and its dot not switched off.
    bool isCounted(const std::string& ownerID) const;

    // Every badge event of a watched owner, on `executor`.
    [[nodiscard]] Subscription addEventObserver(std::function<void(std::string, BadgeEvent)> observer,
                                                Executor executor = Executor::mainLoop());

    // Wakes the poll loop at once, or makes its next pause end at once.
    void requestRead();
    // How often a read was asked for, for the diagnostics.
    int readRequests() const { return readRequests_; }
    bool isPanelVisible() const { return isPanelVisible_; }
    void setPanelVisible(bool visible) { isPanelVisible_ = visible; }

    // Derives the watched and counted owners and whether to watch.
    void refreshWatched();
    // Recomputes `presentation`.
    void updatePresentation();
    // The Dock's pid: the lowest pid of a running "com.apple.dock" whose bundle lies in the system's
    // folders; an app elsewhere that claims the identifier is never the Dock.
    std::optional<pid_t> currentDockPID() const;
    // While not watching, lists the counted owners with a Dock tile once, for the settings.
    void refreshDockOwnersIfIdle();
    // One line for the diagnostics report.
    std::string statusLine() const;

    // Full walks and badge re-reads of the Dock begun since launch, failed ones included.
    int64_t dockWalks() const { return dockWalks_; }
    int64_t dockRereads() const { return dockRereads_; }
    bool isWatching() const { return isWatching_; }
    const std::set<std::string>& watched() const { return watched_; }
    const std::set<std::string>& counted() const { return counted_; }
    const std::map<std::string, BadgeTrack>& tracks() const { return tracks_; }
    const BannerWatcher& banners() const { return *banners_; }

    // ---- the writer's side of a detached monitor
    void publish(ChevronPresentation presentation);
    void noteNewNotification() { newNotifications_.set(newNotifications_.peek() + 1); }
    void setState(const std::string& ownerID, std::optional<OwnerNotificationState> state);
    void setStarted(bool started) { isStarted_ = started; }

private:
    using Readings = std::map<std::string, DockReading>;

    static Task<void> pollLoop(std::weak_ptr<NotificationMonitor> weak);
    static Task<bool> readDock(std::weak_ptr<NotificationMonitor> weak);
    static Task<void> sleepUntilNextRead(std::weak_ptr<NotificationMonitor> weak, bool didRead);
    static Task<void> wakeAfter(std::weak_ptr<NotificationMonitor> weak, int64_t generation,
                                Duration interval);
    // Runs `then` on the monitor after `delay`, unless cancelled first.
    static Task<void> runLater(std::weak_ptr<NotificationMonitor> weak, Duration delay,
                               void (NotificationMonitor::*then)());
    static Task<void> listDockOwners(std::weak_ptr<NotificationMonitor> weak, pid_t dockPID);
    // Applies a walk on the main thread; the pass's readings.
    Readings applyWalk(const DockReader::Walk& walk, double started);
    // Advances every track with the pass's readings and publishes what changed.
    void applyReadings(const Readings& readings);
    void noteFailure();
    void resumeWake();
    void restartBriefTimer();
    void handleWake();
    void handleBanner();
    void readAfterBanner();
    void handleScreenParameters();
    // Whether a process of the owner runs, by the running apps or the catalog.
    bool ownerRuns(const std::string& ownerID) const;
    DockReader::Services dockServices() const;
    // Reads every input the derivation uses, so that an observation registers them.
    void touchInputs() const;
    void armObservation(int64_t generation);
    static void scheduleRunningChange(std::weak_ptr<NotificationMonitor> weak);
    static Task<void> runningChangeFollowUp(std::weak_ptr<NotificationMonitor> weak);
    void publishStates();
    void clearForLostAccessibility();
    NotificationSettings settingsInForce() const;
    std::map<std::string, AppOverride> overridesInForce() const;

    Services services_;
    // None while detached, which derives nothing.
    std::optional<OSVersionFlags> flags_;
    bool isDetached_ = false;

    Observable<std::map<std::string, OwnerNotificationState>> states_;
    Observable<std::set<std::string>> dockOwners_;
    Observable<ChevronPresentation> presentation_;
    Observable<int64_t> newNotifications_{0};
    HandlerList<void(std::string, BadgeEvent)> eventObservers_;
    Logger log_{"com.velmorn.ombrix", "notifications"};

    std::map<std::string, BadgeTrack> tracks_;
    std::map<std::string, std::vector<AXElement>> tiles_;
    DockReader::GroupingCache groupingCache_;
    std::set<std::string> watched_;
    std::map<std::string, std::string> watchedByKey_;
    std::set<std::string> counted_;
    std::map<std::string, std::string> countedByKey_;
    std::optional<pid_t> dockPID_;
    std::optional<double> lastWalk_;
    bool needsWalk_ = true;
    bool needsRebaseline_ = false;
    bool isPanelVisible_ = false;
    std::optional<double> lastNewNotification_;
    std::map<std::string, double> lastRise_;
    std::shared_ptr<BannerWatcher> banners_;
    bool isWatching_ = false;
    bool wasSessionUsable_ = true;
    int failures_ = 0;
    int64_t lastWalkMicroseconds_ = 0;
    int64_t lastReadMicroseconds_ = 0;
    std::set<pid_t> lastRunningPIDs_;
    TaskHandle pollTask_;
    TaskHandle bannerFollowUp_;
    TaskHandle mirroringTask_;
    TaskHandle briefTask_;
    std::optional<Continuation<void>> wake_;
    int64_t sleepGeneration_ = 0;
    bool isReadRequested_ = false;
    int readRequests_ = 0;
    int64_t observationGeneration_ = 0;
    std::vector<Subscription> tokens_;
    bool isStarted_ = false;
    // Watched owners missing from the last clean walk: no walk is forced for them until the running
    // processes change (an app without a Dock tile would force one on every pass).
    std::set<std::string> absentAtLastWalk_;
    // Walks with unreadable items in a row that missed each running owner.
    std::map<std::string, int> misses_;
    int64_t dockWalks_ = 0;
    int64_t dockRereads_ = 0;
    SerialQueue queue_{kQueueLabel};
};

}  // namespace ombrix
