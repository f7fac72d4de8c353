// CaptureCoordinator: the one object that decides when, and which, menu bar icons of other apps are
// pictured for the panel, and the one capture run every picture goes through.
//
// Main thread only; owned by the application environment for the life of the process (tests make their
// own). It keeps what the capture paths share: the icons being pictured now (`inFlight`,
// `activeCaptures`), the icons whose pictures failed (`misses`), when each drawn icon was first seen
// drawn, and the wait in progress before hiding. `isRefreshing`, `lastCaptureDate` and `lastProblem` are
// observable and tell their observers only of a real change.
//
// A capture run (`capture`) builds a self-contained job on the main thread, runs it with the job runner
// under a deadline of its settle time plus 3 s (`runWithDeadline`: whichever of the job and the timer
// answers first wins; the job is never cancelled and a late report is dropped), then applies the report
// back on the main thread: stores the glyphs, keeps the per-icon misses, sets the observables and writes
// one summary line. It never throws; several runs may overlap.
//
// `start()` and `stop()` bracket the watch of the catalog's reading and the Screen Recording permission
// and the automatic capture's timer; runs already under way finish normally after `stop()`. Each change
// the watch sees (several before its main-loop turn fold into one) first handles a grant or a
// revocation, then runs the automatic check. The check is synchronous and reads only memory: it either
// starts one pass for the icons lacking a usable picture or arms the one timer, never more than one and
// never later than a timer already armed. An icon is pictured once it has been drawn 1 s (bar window
// source); at most one automatic pass starts in 15 s; a failed icon waits 10 min doubling to 6 h until it
// is pictured or changes its width by more than 1 pt; pictures are renewed after 6 h. The picture cache
// is pruned at most hourly of owners the program no longer knows.
//
// Icons of the program's own process are never pictured.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <sys/types.h>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "catalog/known_owners_store.h"
#include "catalog/menu_bar_catalog.h"
#include "hiding/resume_once.h"
#include "menubar/item_layout_matching.h"
#include "menubar/menu_bar_item.h"
#include "menubar/menu_bar_item_key.h"
#include "menubar/menu_bar_snapshot.h"
#include "menubar/menu_session_monitor.h"
#include "menubar/screen_geometry.h"
#include "pictures/capture_source.h"
#include "pictures/captured_image_provider.h"
#include "pictures/glyph_fingerprint.h"
#include "pictures/item_image_cache.h"
#include "platform/accessibility.h"
#include "platform/displays.h"
#include "platform/login_session.h"
#include "platform/screens.h"
#include "platform/window_list.h"
#include "platform/workspace.h"
#include "runtime/clock.h"
#include "runtime/geometry.h"
#include "runtime/log.h"
#include "runtime/observation.h"
#include "runtime/subscription.h"
#include "runtime/task.h"
#include "runtime/uuid.h"

namespace ombrix {

class CaptureCoordinator : public std::enable_shared_from_this<CaptureCoordinator> {
public:
    // One item to picture, as a capture job carries it off the main thread.
    struct Target {
        MenuBarItemKey key;
        pid_t pid = 0;
        int64_t index = 0;  // among the status items of its process
        std::optional<std::string> axIdentifier;
        std::optional<Rect> drawnFrame;          // where the menu bar agent draws it, top-left points
        int64_t itemsOfProcess = 1;              // at least 1
        GlyphFingerprint fingerprint;            // stored with its picture
        std::optional<uint32_t> statusWindowID;  // the window the catalog's snapshot tied to it

        bool operator==(const Target&) const = default;
    };

    // The menu bar strip of one display, top-left points.
    struct DisplayBar {
        uint32_t displayID = 0;
        Rect bar;
        double barHeight = 0;
        std::optional<Rect> notch;

        bool operator==(const DisplayBar&) const = default;
    };

    // One self-contained capture request: everything a pass needs, so that it reads no main-thread state.
    struct Job {
        std::vector<Target> targets;
        std::vector<DisplayBar> displays;  // in the order of the screen list
        bool useLiveFrames = false;
        Duration settle{0};
        std::optional<Instant> discardAfter;  // pictures arriving later are not kept
        CaptureSource source;
        std::vector<Rect> ownFrames;  // the program's chevron and divider; empty for the bar window source
        ItemLayoutMatching::WindowOwner windowOwner = ItemLayoutMatching::WindowOwner::itemApp();
        std::set<pid_t> competitorPIDs;
        std::optional<pid_t> agentPID;
    };

    // What one capture job (and a wait before hiding) answers. A pass never fails as a whole: every
    // refusal is a skipped line of the key's log text and a fixed reason, a refusal on the picture itself
    // also joins `missed`, every capture call adds a method line, and whatever makes the whole result
    // doubtful is the one problem (a later one replaces an earlier one).
    struct Report {
        std::optional<int32_t> axErrorCode;  // the menu bar agent's read failed in part
        std::unordered_map<MenuBarItemKey, CachedGlyph> glyphs;
        std::vector<std::string> methods;
        std::vector<std::string> skipped;
        std::unordered_set<MenuBarItemKey> missed;
        std::optional<std::string> problem;
        bool hiddenRefused = false;  // an off-screen status window was refused

        // Leaves an item out: its key's log text and the reason; `missed` when it counts against it.
        void skip(const MenuBarItemKey& key, const std::string& reason, bool isMissed) {
            skipped.push_back(key.logDescription() + reason);
            if (isMissed) {
                missed.insert(key);
            }
        }

        bool operator==(const Report&) const = default;
    };

    // What the coordinator remembers of one item's failed attempts in a row.
    struct Miss {
        Date date;
        int count = 1;
        std::optional<double> drawnWidth;

        bool operator==(const Miss&) const = default;
    };

    // Runs one job to its report, off the main thread's state (the job is a copied value).
    using JobRunner = std::function<Task<Report>(Job job)>;

    // What the coordinator works with, all given at construction. Without a catalog nothing is pictured
    // on the coordinator's own initiative.
    struct Services {
        // Whether Screen Recording is granted; empty: granted. The watch of `start()` calls it while it
        // tracks what it reads, so a closure reading an observable value (the permission center's)
        // makes a grant or a revocation a change the coordinator hears of.
        std::function<bool()> isScreenCaptureAllowed;

        std::shared_ptr<MenuBarCatalog> catalog;
        // Every owner ever seen; its owners' pictures survive the hourly prune.
        std::shared_ptr<KnownOwnersStore> known;
        std::shared_ptr<MenuSessionMonitor> sessions;
        std::shared_ptr<ItemImageCache> cache;
        std::shared_ptr<CapturedImageProvider> images;
        std::shared_ptr<Screens> screens;
        std::shared_ptr<ScreenGeometry> geometry;
        std::shared_ptr<LoginSession> loginSession;
        std::shared_ptr<Workspace> workspace;
        JobRunner runJob;  // none: every job answers an empty report
        // Whether the item opener is busy opening an icon, whether hiding is moving icons, and the clock
        // assist's rule that holds pictures back (none: it never does).
        std::function<bool()> isOpenerBusy;
        std::function<bool()> isHidingApplying;
        std::function<bool()> holdsPicturesBack;
        // What hiding holds (empty closures: nothing): the owner keys it hides, the key texts of the
        // items it keeps hidden one by one, whether a notification keeps hiding quiet for a reading
        // taken at a date, and whether hiding is active or applying.
        std::function<std::set<std::string>()> hiddenOwnerKeys;
        std::function<std::set<std::string>()> heldHiddenItemKeys;
        std::function<bool(Date)> isQuiet;
        std::function<bool()> isHidingEngaged;
        // The frames of the program's own chevron and divider that are present now.
        std::function<std::vector<Rect>()> ownFrames;
        // Refresh Icons shows hidden icons through grants of the hiding controller, each withdrawn by
        // its identifier (without them nothing is revealed): the apps with the given bundle
        // identifiers, or every icon, for a duration.
        std::function<UUID(std::set<std::string> bundleIDs, Duration duration)> allowTemporarily;
        std::function<UUID(Duration duration)> showEverythingTemporarily;
        std::function<void(const UUID& lease)> endLease;
        // The waits for revealed icons: until every given process has an icon drawn, or every given
        // status window shows, and two readings agree; false at the limit. Empty: false at once.
        std::function<Task<bool>(std::set<pid_t> pids, Duration limit)> waitUntilDrawn;
        std::function<Task<bool>(std::set<uint32_t> windowIDs, Duration limit)> waitUntilShown;
        // Whether a process exists, also when it belongs to another user; empty: every process does.
        std::function<bool(pid_t pid)> processExists;
        pid_t ownPID = 0;
        // Where pictures come from; none: the version's own source (`CaptureSource::of` the flags).
        std::optional<CaptureSource> captureSource;
    };

    // -- Building jobs (main thread) and the waits before a capture --

    // The display bar of one screen: only a screen at (0, 0) has a menu bar unless every screen has its
    // own Spaces. None without one.
    static std::optional<DisplayBar> displayBar(const ScreenInfo& screen, const ScreenGeometry& geometry,
                                                bool screensHaveSeparateSpaces);
    // One per screen that has a bar, in the order of the screen list.
    static std::vector<DisplayBar> displayBars(const ScreenGeometry& geometry, const Screens& screens);
    // Who owns the app items' status windows: each app below macOS 26; from 26 Control Center, with its
    // pid when it runs (none also while there is no workspace to ask, before the program is built).
    static ItemLayoutMatching::WindowOwner statusWindowOwner(const OSVersionFlags& flags,
                                                             const Workspace* workspace);
    // Every app item's pid but the program's own and the unresponsive ones, when one process owns the
    // windows; empty when each app owns its own.
    static std::set<pid_t> competitorPIDs(const ItemLayoutMatching::WindowOwner& owner,
                                          const MenuBarSnapshot& snapshot, pid_t ownPID);

    // How often the waits look while what they wait for is missing, and while it is there but not yet
    // shown twice alike.
    static constexpr Duration kAbsentInterval = std::chrono::milliseconds(50);
    static constexpr Duration kSettleInterval = std::chrono::milliseconds(120);
    // True once every awaited status window is in a menu bar and two window lists in a row had the same
    // frames; false at the limit or when the task is cancelled.
    static Task<bool> waitForStatusWindows(std::set<uint32_t> windowIDs, Duration limit,
                                           std::shared_ptr<WindowList> windowList,
                                           std::shared_ptr<Displays> displays);
    // True once every awaited process has a drawn item and two agent reads in a row had the same layout.
    static Task<bool> waitForDrawnItems(std::set<pid_t> pids, Duration limit,
                                        std::shared_ptr<Accessibility> accessibility,
                                        std::shared_ptr<Workspace> workspace);

    static std::shared_ptr<CaptureCoordinator> make(Services services, OSVersionFlags flags);
    CaptureCoordinator(const CaptureCoordinator&) = delete;
    CaptureCoordinator& operator=(const CaptureCoordinator&) = delete;

    // -- State --
    bool isStarted() const { return isStarted_; }
    bool isRefreshing() const { return isRefreshing_.get(); }
    // Refresh Icons marks its run; observers hear only of a change.
    void setRefreshing(bool refreshing) { isRefreshing_.setIfChanged(refreshing); }
    std::optional<Date> lastCaptureDate() const { return lastCaptureDate_.get(); }
    std::optional<std::string> lastProblem() const { return lastProblem_.get(); }
    int activeCaptures() const { return activeCaptures_; }
    const std::unordered_map<MenuBarItemKey, int>& inFlight() const { return inFlight_; }
    const std::unordered_map<MenuBarItemKey, Miss>& misses() const { return misses_; }
    const CaptureSource& source() const { return source_; }
    pid_t ownPID() const { return services_.ownPID; }
    // When the icon was first seen drawn in the latest reading, on the bar window source.
    std::optional<Instant> firstSeenDrawn(const MenuBarItemKey& key) const;

    // Reads the permission, arms the observation of the catalog and loads the stored pictures; a second
    // call does nothing.
    void start();
    // Ends the observation and the automatic timer and forgets when icons were first drawn; keeps the
    // misses, the counts and the observables.
    void stop();

    // -- Display bars --
    // The strip of the screen's own menu bar, or none for a screen without one of its own or without a
    // display number.
    std::optional<DisplayBar> displayBar(const ScreenInfo& screen) const;

    // -- Busy reasons, settle times and the deadline --
    static constexpr Duration kForeignMenuWindow = std::chrono::seconds(60);
    static constexpr Duration kMinimumSettle = std::chrono::milliseconds(100);
    static constexpr Duration kDrawnSettle = std::chrono::seconds(1);
    static constexpr Duration kDeadlineMargin = std::chrono::seconds(3);
    // Why the menu bar should not be pictured now, or none.
    std::optional<std::string> busyReason() const;
    // How long to let the icon finish drawing before it is pictured.
    Duration settleTime(const MenuBarItemKey& key, std::optional<Instant> drawnSince) const;
    // The job's report, or the time-out report once its settle time plus 3 s passed first.
    Task<Report> runWithDeadline(Job job);

    // -- The capture run --
    // Pictures `items` (in that order) and applies the report; the number of glyphs stored.
    // `isStillWanted` is asked once after the job, only when it pictured something.
    Task<int> capture(std::vector<MenuBarItem> items, std::string reason, bool useLiveFrames, Duration settle,
                      std::optional<Instant> discardAfter, bool briefOutcome,
                      std::function<bool()> isStillWanted = {});
    // The job a run of these items would run now: what the run builds before it raises its counts.
    // None when no item is left or no screen has a bar.
    std::optional<Job> makeJob(const std::vector<MenuBarItem>& items, bool useLiveFrames, Duration settle,
                               std::optional<Instant> discardAfter) const;
    // Whether the item is one the system never lets be pictured.
    static bool isNeverCapturedItem(const MenuBarItem& item);

    // -- Pictures of an opened icon and before hiding --
    // A usable picture of an opened app's icon, or of one about to hide, at most this old is kept.
    static constexpr Duration kOpenedRenewalAge = std::chrono::seconds(600);
    // The longest hiding waits for its pictures; the pictures themselves are dropped when they are
    // ready later than this after the request.
    static constexpr Duration kBeforeHidingLimit = std::chrono::milliseconds(200);
    static constexpr Duration kBeforeHidingDiscard = std::chrono::milliseconds(600);
    // Pictures the drawn icons of `ownerIDs` (bundle identifiers, any case) and `itemKeys` (key texts)
    // before they hide, waiting at most `kBeforeHidingLimit`; a newer request or `endBeforeHidingWait()`
    // ends the wait at once. Returns at once when stopped, not allowed, nothing is named, none of the
    // named icons is drawn, or the source pictures hidden icons anyway. The pictures go on after the
    // wait; what they take in time is stored.
    Task<void> captureBeforeHiding(std::set<std::string> ownerIDs, std::set<std::string> itemKeys);
    // Ends an open wait before hiding at once (a hidden app launched); nothing when no wait is open.
    void endBeforeHidingWait();
    bool isWaitingBeforeHiding() const { return beforeHidingWait_ != nullptr; }
    // Pictures the icons of the opened item's app that lack a fresh picture while the item is revealed
    // (on macOS 26 also the icons hiding holds hidden), after the item had time to finish drawing since
    // `drawnAt`. Cancelling the task before its capture starts takes no picture.
    Task<void> captureOpenedItem(MenuBarItem item, std::optional<Instant> drawnAt, bool isSystemItem);

    // -- Refresh Icons and pictures for a notification --
    // Every grant of a refresh lasts this long; the revealed icons are waited for at most the draw
    // wait; a drawn icon is pictured no sooner than the drawn settle after it was first seen drawn, and
    // every run of one revealed app settles that long; icons all revealed at once settle less.
    static constexpr Duration kRefreshLease = std::chrono::seconds(4);
    static constexpr Duration kRefreshDrawWait = std::chrono::milliseconds(1500);
    static constexpr Duration kRefreshHiddenSettle = std::chrono::milliseconds(300);
    // The person's "Refresh Icons": pictures the drawn icons, then shows the hidden ones for a moment
    // where the source needs it (one app at a time on the bar window source, everything at once on
    // macOS 26, nothing where hidden status windows can be pictured) and pictures them. The number of
    // pictures stored; 0 at once while stopped, without Screen Recording or while a refresh runs.
    // Stopping the coordinator ends the refresh before its next reveal; it holds one grant at most.
    Task<int> refreshIcons();

    // What a picture for a notification found: every icon's process was drawn and still within the
    // draw wait, and the run stored as many pictures as it was handed icons. Both false when nothing
    // was attempted.
    struct NotificationCapture {
        bool drawn = false;
        bool complete = false;

        bool operator==(const NotificationCapture&) const = default;
    };
    // Pictures `items`, which a notification showing or the refresher made visible, once drawn (bar
    // window source only; never reveals anything itself). Leaves out the program's own icons and icons
    // a run already covers. `stillWanted` is asked after the job: false drops the pictures.
    Task<NotificationCapture> captureForNotification(std::vector<MenuBarItem> items,
                                                     std::function<bool()> stillWanted);

    // -- Automatic capture --
    static constexpr Duration kRenewalAge = std::chrono::hours(6);
    static constexpr Duration kBackOffBase = std::chrono::minutes(10);
    static constexpr Duration kBackOffCap = std::chrono::hours(6);
    static constexpr Duration kPassSpacing = std::chrono::seconds(15);
    static constexpr Duration kBusyRetry = std::chrono::seconds(2);
    static constexpr Duration kFailedPassPause = std::chrono::seconds(60);
    static constexpr double kWidthTolerance = 1;
    static constexpr Duration kPruneInterval = std::chrono::hours(1);
    // How long an icon that failed `count` times in a row is left alone: 10 min doubling per miss, at
    // most 6 h; none before a first miss.
    static Duration backOff(int count);

    // The automatic capture check, run after each change the watch sees, after the stored pictures
    // loaded and when its timer fires; nothing while stopped. Synchronous and memory-only: it starts one
    // pass (reason "catalog") for the icons lacking a usable picture, or arms the timer.
    void considerAutomaticCapture();
    // Makes sure the one timer runs the check at `at` or earlier.
    void armAutomaticCapture(Instant at);
    std::optional<Instant> automaticDeadline() const { return automaticDeadline_; }
    std::optional<Instant> nextAutomatic() const { return nextAutomatic_; }
    // Drops every picture and every miss, and forgets when the last picture was taken.
    void forgetAllGlyphs(const std::string& reason);
    // A grant raises the pictures' revision; a revocation forgets every picture.
    void screenCaptureChanged();
    // At most hourly: drops the stored pictures of owners neither the reading nor the known owners
    // name, and of items the system never lets be pictured.
    void pruneGlyphs(const MenuBarSnapshot& snapshot);
    std::optional<Instant> lastPrune() const { return lastPrune_; }

private:
    CaptureCoordinator(Services services, OSVersionFlags flags);
    // The pictures before hiding: the named icons that still need one, run after `start`.
    static Task<int> beforeHidingCapture(std::shared_ptr<CaptureCoordinator> self,
                                         std::set<std::string> owners, std::set<std::string> keys,
                                         bool ownersGiven, Instant start);
    // Makes the newest wait (releasing an older one with false) and races `capture` against the limit.
    std::shared_ptr<ResumeOnce<bool>> startBeforeHidingWait(Continuation<bool> continuation,
                                                            Task<int> capture);
    // The two paths of Refresh Icons after the cache loaded; the number of pictures stored.
    Task<int> refreshBarWindow();
    Task<int> refreshStatusWindows(bool capturesHidden);
    // The snapshot's items whose process is not the program's own and still exists.
    std::vector<MenuBarItem> liveItems(const MenuBarSnapshot& snapshot) const;
    Task<bool> waitDrawn(std::set<pid_t> pids, Duration limit) const;
    static Task<void> automaticPass(std::shared_ptr<CaptureCoordinator> self, std::vector<MenuBarItem> items);
    static std::set<std::string> lowercasedKeys(const std::set<std::string>& keys);
    // The stored glyph when it still belongs to the item: an "idx:" key needs the fingerprint it was
    // pictured with, sizes within 1 pt.
    std::optional<CachedGlyph> usableGlyph(const MenuBarItem& item) const;
    void updateFirstSeenDrawn(const MenuBarSnapshot& snapshot, Instant current);
    void pruneMisses(const MenuBarSnapshot& snapshot);
    std::vector<MenuBarItem> automaticCandidates(const MenuBarSnapshot& snapshot, Date today) const;
    static Task<void> loadThenCheck(std::shared_ptr<ItemImageCache> cache,
                                    std::weak_ptr<CaptureCoordinator> coordinator);
    static Task<void> automaticTimer(Instant at, std::weak_ptr<CaptureCoordinator> coordinator);
    // The items a run keeps: not the program's own, not one the system never lets be pictured.
    std::vector<MenuBarItem> picturable(const std::vector<MenuBarItem>& items) const;
    std::vector<DisplayBar> currentDisplayBars() const;
    static Task<void> beforeHidingLimit(std::shared_ptr<ResumeOnce<bool>> wait);
    static Task<void> deadlineTimer(Duration deadline, std::shared_ptr<ResumeOnce<Report>> once);
    void armObservation(int generation);
    void observedChange(int generation);
    bool isScreenCaptureGranted() const;
    // Steps of the run after the job answered, on the main thread.
    int applyReport(const std::vector<MenuBarItem>& items, const Job& job, Report report,
                    const std::string& reason, Instant started, bool briefOutcome,
                    const std::function<bool()>& isStillWanted);
    bool keepsStoredGlyph(const MenuBarItemKey& key, const CachedGlyph& glyph) const;

    Services services_;
    const OSVersionFlags flags_;
    Logger log_{"com.velmorn.ombrix", "capture"};
    Observable<bool> isRefreshing_{false};
    Observable<std::optional<Date>> lastCaptureDate_;
    Observable<std::optional<std::string>> lastProblem_;
    bool isStarted_ = false;
    CaptureSource source_;
    int activeCaptures_ = 0;
    std::unordered_map<MenuBarItemKey, int> inFlight_;
    std::unordered_map<MenuBarItemKey, Instant> firstSeenDrawn_;
    bool hasSeenDrawn_ = false;
    std::unordered_map<MenuBarItemKey, Miss> misses_;
    bool wasScreenCaptureGranted_ = false;
    std::optional<TaskHandle> automaticTask_;
    std::optional<Instant> automaticDeadline_;
    std::optional<Instant> nextAutomatic_;
    std::optional<Instant> lastPrune_;
    std::shared_ptr<ResumeOnce<bool>> beforeHidingWait_;
    int observationGeneration_ = 0;
    Subscription observation_;
};

}  // namespace ombrix
