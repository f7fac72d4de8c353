// HidingController: the state machine that decides whether hiding holds, and why not.
//
// It turns the person's choices (`Preferences`), what the bar holds (`MenuBarCatalog`), Accessibility,
// the login session, exams, the privacy guard, other menu bar managers, updates and the watchdog into one
// observable `State` and drives the one `HidingMechanism` chosen at start-up. Ten subsystems read that
// state; its pause reasons carry the short and detail texts the chevron's menu and Settings show.
//
// Owner and thread. The application environment makes exactly one and keeps it for the life of the
// process. Everything here runs on the main thread. The services above this library (the permission
// center, the privacy guard, the install location, the drag monitor, picture capture) reach it as
// `Services`, wired by the environment. Two inputs arrive on other threads and hop to the main thread
// in a new task before they touch anything: the mechanism's releases (the watchdog's queue, the signal
// queue, the framework's threads) and the exam watcher's answers.
//
// Guarantees.
// - Nothing happens before `start(safe:)`: no observer is installed and `requestReconcile` does nothing.
//   `start` runs once; a second call does nothing.
// - Reasons queue up to `kMaxPendingReasons` distinct texts; requests made in one turn of the main loop
//   coalesce into one pass, which receives them joined with ", ". A request while an apply is in flight
//   re-checks the pause reasons at once and leaves the pass to the running task.
// - A release by termination or a signal stops the controller for good: later inputs, requests and
//   releases do nothing.
// - Observable properties notify only on a real change.
// - Every callback and task holds the controller weakly and does nothing once it is gone; a cancelled
//   task requests nothing (the Control Center settle task is the one exception: it always reconciles).
//
// The types here are plain values, compared case and payload; the texts are looked up in the string
// catalog in the current language and may be built on any thread.
#pragma once

#include <sys/types.h>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "catalog/running_apps_monitor.h"
#include "hiding/allowlist.h"
#include "hiding/apply_outcome.h"
#include "hiding/assessment_mode_watcher.h"
#include "hiding/bar_change.h"
#include "hiding/bar_drag_monitor.h"
#include "hiding/controller/lease_book.h"
#include "hiding/controller/pause_reasons.h"
#include "hiding/controller/pictures_before_hiding.h"
#include "hiding/controller/system_item_access.h"
#include "hiding/controller/system_item_tracker.h"
#include "hiding/group_member.h"
#include "hiding/hiding_mechanism.h"
#include "hiding/hiding_target.h"
#include "hiding/peek_landing.h"
#include "hiding/session_notification_relay.h"
#include "menubar/app_identity.h"
#include "menubar/install_location.h"
#include "menubar/menu_bar_item.h"
#include "menubar/os_version_flags.h"
#include "runtime/clock.h"
#include "runtime/executor.h"
#include "runtime/handler_list.h"
#include "runtime/log.h"
#include "runtime/observation.h"
#include "runtime/subscription.h"
#include "runtime/task.h"
#include "runtime/uuid.h"

namespace ombrix {

class Bundles;
class DistributedNotificationCenter;
class FileSystem;
class InstalledAppsIndex;
class KnownOwnersStore;
class LoginSession;
class MenuBarCatalog;
class Preferences;
class SystemItemLedgerStore;
class Workspace;

class HidingController : public std::enable_shared_from_this<HidingController> {
public:
    // Why hiding is off. The first four carry a text: the other manager's name, the mechanism's
    // availability problem, the install-location problem, the failure text.
    using PauseReason = PauseReasons::Reason;

    // What the controller is doing. A new controller starts inactive with `nothingToHide`.
    struct State {
        enum class Kind {
            inactive,  // hiding is off for `reason`; every icon shows
            active,    // hiding holds for the running apps in `hiddenBundleIDs` since `since`
            applying,  // an apply is under way
        };

        Kind kind = Kind::inactive;
        PauseReason reason;                     // inactive
        std::set<std::string> hiddenBundleIDs;  // active
        Date since;                             // active

        static State inactive(PauseReason reason) { return {Kind::inactive, std::move(reason), {}, {}}; }
        static State active(std::set<std::string> hiddenBundleIDs, Date since) {
            return {Kind::active, {}, std::move(hiddenBundleIDs), since};
        }
        static State applying() { return {Kind::applying, {}, {}, {}}; }

        bool operator==(const State&) const = default;
    };

    // One time-bounded permission to show hidden icons, kept by the controller under a UUID.
    using Lease = LeaseBook::Lease;

    // No lease lasts longer than this.
    static constexpr Duration kMaxLeaseDuration = LeaseBook::kMaxDuration;

    // The localized short text of a pause reason.
    static std::string pauseText(const PauseReason& reason);
    // The localized detail text of a pause reason, none for the reasons without one. The person's pause
    // has a detail only while the divider hides icons (it explains ⌘-dragging across it).
    static std::optional<std::string> pauseDetail(const PauseReason& reason, const OSVersionFlags& flags);

    // Why one peek was or was not shown beside the chevron.
    struct PeekResult {
        enum class Kind { landed, refused };

        Kind kind = Kind::refused;
        std::optional<PeekLanding> landing;  // landed
        std::string reason;                  // refused

        static PeekResult landedAt(PeekLanding landing) { return {Kind::landed, std::move(landing), {}}; }
        static PeekResult refused(std::string reason) {
            return {Kind::refused, std::nullopt, std::move(reason)};
        }

        bool operator==(const PeekResult&) const = default;
    };

    // The one hidden icon shown beside the chevron below macOS 27, held open by one or more leases.
    struct Peek {
        std::string key;                   // the item key
        std::set<UUID> leases;             // the leases that hold it open
        std::optional<PeekResult> result;  // none while pending
        bool isQuiet = false;              // it serves a notification
        bool reusesReturning = false;      // still beside the chevron from an earlier peek

        bool operator==(const Peek&) const = default;
    };

    // Why the app cannot hide from where it runs (macOS 27 only).
    struct LocationProblem {
        InstallLocation location = InstallLocation::unknown;
        std::optional<std::string> text;  // the validator's text; none gives the controller's own
    };

    // What the controller needs from above its library, wired by the application environment. Every
    // function may be empty; an empty reader answers as stated.
    struct Services {
        std::shared_ptr<HidingMechanism> mechanism;  // required
        std::string ownBundleID = "com.velmorn.ombrix";
        pid_t ownPID = 0;
        std::shared_ptr<Workspace> workspace;
        std::shared_ptr<LoginSession> loginSession;
        std::shared_ptr<DistributedNotificationCenter> distributedNotifications;
        std::shared_ptr<FileSystem> fileSystem;             // the exam watcher's policy store
        std::shared_ptr<InstalledAppsIndex> installedApps;  // may be none
        std::shared_ptr<Bundles> bundles;                   // enclosing apps of helpers
        // Below macOS 27: the ⌘-drag monitor, made with the divider's hooks; none from 27 on.
        std::shared_ptr<BarDragMonitor> barDrags;
        // The permission center: Accessibility trust (empty: trusted) and an observer of its changes on
        // the main thread, ending with the subscription (empty: never changes).
        std::function<bool()> isAccessibilityTrusted;
        std::function<Subscription(std::function<void(bool trusted)>)> observeAccessibility;
        // The privacy guard: capture in use (empty: not), an observer of its changes on the main thread
        // (empty: never changes), the `hiding` client.
        std::function<bool()> isCaptureActive;
        std::function<Subscription(std::function<void(bool active)>)> observeCapture;
        std::function<void(bool active)> setPrivacyClient;
        // The install location's problem, none when hiding may work from here (empty: none).
        std::function<std::optional<LocationProblem>()> locationProblem;
        // How often the exam watcher looks; the watcher's own interval unless a test shortens it.
        Duration assessmentPollInterval = AssessmentModeWatcher::kPollInterval;
        // The system items' visibility values.
        SystemItemAccess systemItemAccess;
        // Pictures of the icons about to hide, taken before they hide. None: nothing is pictured.
        std::shared_ptr<PicturesBeforeHiding> pictures;
    };

    static constexpr size_t kMaxPendingReasons = 8;
    static constexpr size_t kMaxEvents = 200;
    // Control Center on macOS 26: hiding waits this long after it launched, or this long after it quit.
    static constexpr Duration kControlCenterSettle = std::chrono::seconds(2);
    static constexpr Duration kControlCenterGone = std::chrono::seconds(3600);
    // A settle further away than this arms no task.
    static constexpr Duration kControlCenterTaskLimit = std::chrono::seconds(60);
    // The watchdog hand-off.
    static constexpr Duration kWatchdogAgain = std::chrono::seconds(600);
    static constexpr Duration kHealthyBeforeResume = std::chrono::seconds(5);
    static constexpr Duration kHealthTick = std::chrono::milliseconds(250);
    static constexpr Duration kStallTick = std::chrono::milliseconds(1000);
    // The own-icon checks after an applied outcome.
    static constexpr Duration kOwnIconCheckDelays[] = {std::chrono::milliseconds(400),
                                                       std::chrono::milliseconds(1200)};
    // A quiet pass stays quiet this long after it settled.
    static constexpr Duration kQuietSettle = std::chrono::seconds(1);
    // A change the person asked for counts as recent this long.
    static constexpr Duration kRequestedRecent = std::chrono::seconds(15);

    // Main thread, runtime installed. Starts inactive with `nothingToHide` and unstarted.
    static std::shared_ptr<HidingController> make(std::shared_ptr<MenuBarCatalog> catalog,
                                                  std::shared_ptr<Preferences> preferences,
                                                  std::shared_ptr<KnownOwnersStore> known,
                                                  std::shared_ptr<RunningAppsMonitor> running,
                                                  std::shared_ptr<SystemItemLedgerStore> systemItems,
                                                  OSVersionFlags flags, Services services);
    HidingController(const HidingController&) = delete;
    HidingController& operator=(const HidingController&) = delete;
    ~HidingController();

    // ---- Object and inputs ----
    // Once per process: wires every input and asks for the first reconcile.
    void start(bool safe);
    void requestReconcile(const std::string& reason);
    // Logs the text and appends "HH:mm:ss.SSS", two spaces and the text to `events`.
    void noteEvent(const std::string& text);
    void barChanged(const std::string& reason, BarChange change);
    void scheduleControlCenterSettle(Instant at);

    void appLaunched(const RunningAppsMonitor::RunningApp& app);
    void appQuit(const RunningAppsMonitor::RunningApp& app);
    void newOwnersSeen(const std::vector<std::string>& ownerIDs);
    void catalogChanged();
    void accessibilityChanged(bool trusted);
    void captureChanged(bool inUse);
    void sessionResignedActive();
    void sessionBecameActive();
    void didWake();
    void assessmentChanged(bool active);

    // ---- Pause, resume and release ----
    std::optional<PauseReason> pauseReason() const { return pauseReasons_.current(); }
    void pause(const PauseReason& reason);
    bool pauseIfNeeded();
    void pauseByUser();
    void resume();
    void beginUpdateSuspension();
    bool offersResume() const { return pauseReasons_.offersResume(); }
    void noteUserChange(const std::string& reason);
    void mechanismReleased(ReleaseReason reason);
    // What the mechanism is given when hiding pauses for `reason`.
    static ReleaseReason releaseReason(const PauseReason& reason) {
        return PauseReasons::releaseReason(reason);
    }

    // ---- Hidden keys, status line and diagnostics ----
    std::set<std::string> hiddenOwnerKeys();
    std::set<std::string> hiddenKeys(const AppIdentity& app);
    std::vector<GroupMember> refreshSessionGroupMembers();
    int64_t hiddenRunningAppCount() const;
    std::string statusLine(bool namingSystemItem) const;
    std::string diagnosticSummary() const;
    static std::vector<std::string> itemKeyTexts(const std::vector<MenuBarItem>& items);
    std::string stateText(const State& state) const;

    // ---- What the reconcile pass and the apply outcome share ----
    void setState(State state);
    AllowlistInputs allowlistInputs();
    std::set<std::string> runningAppBundleIDs() const;
    std::optional<std::string> enclosingAppBundleID(const std::string& bundlePath);
    void scheduleVerification(std::vector<Duration> delays);
    void settleQuietPass();
    // The keys a peek shows beside the chevron now: the peek's key and the keys on their way back.
    std::set<std::string> peekKeysShown() const;

    // ---- Watchdog ----
    void watchdogReleased();

    // ---- System item units ----
    // Whether an owner key may be hidden at all; other subsystems ask it under the name `canHide`.
    bool isHideable(const std::string& ownerKey) const;
    bool canHide(const std::string& ownerKey) const { return isHideable(ownerKey); }
    // ---- Reconcile pass and apply outcome ----
    // The person's hidden choices of system items that count as hidden in the current read (below 27).
    std::set<std::string> hiddenUnitIDsNow() const;
    // Apps that show icons under the new-app policy "hide" and were never decided (below 27).
    std::set<std::string> undecidedOwners();
    std::optional<Instant> requestedAt() const { return requestedAt_; }
    static constexpr Duration kOwnIconWait = std::chrono::milliseconds(1500);
    static constexpr Duration kOwnIconAskAgain = std::chrono::milliseconds(100);
    static constexpr Duration kRetryDelays[] = {std::chrono::seconds(1), std::chrono::seconds(2),
                                                std::chrono::seconds(5)};
    static constexpr Duration kQuietAskRequested = std::chrono::milliseconds(100);
    static constexpr Duration kQuietAskEarly = std::chrono::milliseconds(500);
    static constexpr Duration kQuietAskLate = std::chrono::seconds(2);
    static constexpr Duration kQuietEarlyWait = std::chrono::seconds(10);

    // ---- Leases and peeks ----
    // Every icon shows for up to `duration`; the reconcile reason is "a notification" when quiet.
    UUID showEverythingTemporarily(bool quiet, bool takesNoPicture, Duration duration);
    // macOS 27: the given apps and system items show; below 27 every icon shows.
    UUID allowTemporarily(std::set<std::string> bundleIDs, std::set<int> systemItems, bool quiet,
                          bool unnamed, Duration duration);
    UUID beginClockLease(Duration duration);
    // Below 27: one icon beside the chevron; none when no reveal is possible now.
    std::optional<UUID> grantLease(const std::string& key, Duration duration, bool quiet);
    void endLease(const UUID& id);
    bool pruneExpiredLeases();
    bool canRevealWithLease() const;
    bool isQuiet(Date at) const;
    const std::map<UUID, Lease>& leases() const { return leases_->leases(); }
    bool needsReconcile() const { return needsReconcile_; }
    // The reasons of a pass that only serve peeks.
    static constexpr const char* kPeekOnlyReasons[] = {"a peek", "a notification"};

    // ---- Observable reads ----
    State state() const { return state_.get(); }
    std::vector<std::string> events() const { return events_.get(); }
    bool isSafeMode() const { return pauseReasons_.isSafeMode(); }
    bool isUserPaused() const { return pauseReasons_.isUserPaused(); }
    bool isWatchdogPaused() const { return pauseReasons_.isWatchdogPaused(); }
    bool isOwnIconLost() const { return pauseReasons_.isOwnIconLost(); }
    bool isUpdating() const { return pauseReasons_.isUpdating(); }
    std::optional<std::string> failure() const { return pauseReasons_.failure(); }
    bool isShowingEverything() const { return isShowingEverything_.get(); }
    bool isAssessmentOverruled() const { return pauseReasons_.isAssessmentOverruled(); }
    bool hasTemporaryLease() const { return leases_->hasTemporaryLease(); }
    bool hasQuietLease() const { return leases_->hasQuietLease(); }
    int64_t hiddenUnitCount() const { return hiddenUnitCount_.get(); }
    // The update suspension ends from outside (the environment), notifying only on a change.
    void setUpdating(bool updating);

    // ---- Plain reads for other subsystems ----
    const std::optional<HidingTarget>& heldTarget() const { return heldTarget_; }
    bool isApplying() const { return isApplying_; }
    std::optional<Instant> inactiveSince() const { return inactiveSince_; }
    const std::optional<Peek>& peek() const { return peek_; }
    const std::shared_ptr<HidingMechanism>& mechanism() const { return services_.mechanism; }
    const OSVersionFlags& osVersionFlags() const { return flags_; }
    const std::shared_ptr<AssessmentModeWatcher>& assessmentWatcher() const { return assessmentWatcher_; }
    pid_t ownPID() const { return services_.ownPID; }
    bool isStarted() const { return isStarted_; }

    // ---- System item tracking (below macOS 27) ----
    // After every catalog update: which units are drawn, missing since when, whose owner restarted,
    // which moves the divider made and whether macOS removed an item after one.
    void trackSystemItemUnits() { systemItemTracker_->track(); }
    // The item keys of the layout items the held target keeps hidden as units.
    std::set<std::string> heldHiddenItemKeys() const;

    // ---- ⌘-drags across the divider (below macOS 27) ----
    // On every published snapshot: judges the person's drags and puts icons on the wrong side back.
    void checkBarLayout();
    void scheduleBarDragScan();
    // A peeked icon the person dragged: it stays where it was put, and shows its app for good when it
    // was put on the shown side.
    void peekedIconDragged(const std::string& key, const SeparatorLayout& layout,
                           const std::vector<MenuBarItem>& items);
    // Hides or shows the owners whose icons the person dragged across; true when a choice changed.
    bool takeInDraggedApps(const SeparatorLayout& from, const SeparatorLayout& to,
                           const std::vector<MenuBarItem>& items);
    // An app owner the person may hide: not a path, not a unit, not this program, not a system owner.
    bool isHideableAppOwner(const std::string& ownerKey) const;
    // The follow-up scans while a drag is recent, and after a drag ended.
    static constexpr Duration kBarDragRescan = std::chrono::milliseconds(300);
    static constexpr Duration kBarDragEndedScan = std::chrono::milliseconds(600);
    const std::optional<SeparatorLayout>& lastCheckedBarLayout() const { return lastCheckedBarLayout_; }

    // Told when `resume()` ends an update suspension, on `executor` until the subscription ends.
    [[nodiscard]] Subscription addUpdateSuspensionEndedObserver(std::function<void()> observer,
                                                                Executor executor = Executor::mainLoop());

private:
    HidingController(std::shared_ptr<MenuBarCatalog> catalog, std::shared_ptr<Preferences> preferences,
                     std::shared_ptr<KnownOwnersStore> known, std::shared_ptr<RunningAppsMonitor> running,
                     std::shared_ptr<SystemItemLedgerStore> systemItems, OSVersionFlags flags,
                     Services services);

    // The reconcile pass: pauses and the wait for Control Center. It holds the controller weakly and
    // locks it again after each wait.
    static Task<void> reconcile(std::weak_ptr<HidingController> weak, std::string reasons);
    static Task<void> reconcileLoop(std::weak_ptr<HidingController> weak);
    static Task<void> controlCenterSettle(std::weak_ptr<HidingController> weak, Instant at);
    static Task<void> autoResume(std::weak_ptr<HidingController> weak);
    static Task<void> verifyOwnIcon(std::weak_ptr<HidingController> weak, std::vector<Duration> delays,
                                    Instant from, std::shared_ptr<HidingMechanism> mechanism);
    // One own-icon answer; false when the checks stop.
    bool judgeOwnIcon(const OwnIconAnswer& answer);
    void observeBarEnvironment();
    void startDragMonitor();
    void barDragEnded();
    void observePreferences();
    void updatePrivacyClient();
    void dropHeldTarget();
    bool isAccessibilityTrusted() const;
    bool isCaptureActive() const;
    bool readSessionOnConsole() const;
    bool isExtensionOrService(const std::optional<std::string>& bundleURL) const;
    bool isControlCenterOnMacOS26(const RunningAppsMonitor::RunningApp& app) const;
    std::vector<GroupMember> snapshotMembers() const;
    Instant now() const;
    Date date() const;

    std::shared_ptr<MenuBarCatalog> catalog_;
    std::shared_ptr<Preferences> preferences_;
    std::shared_ptr<KnownOwnersStore> known_;
    std::shared_ptr<RunningAppsMonitor> running_;
    std::shared_ptr<SystemItemLedgerStore> systemItems_;
    OSVersionFlags flags_;
    Services services_;

    Observable<State> state_;
    std::optional<Instant> inactiveSince_;
    HandlerList<void()> updateSuspensionEndedObservers_;
    // The mechanism's releases, the catalog, the permission center and the privacy guard, from `start`.
    std::vector<Subscription> inputObservations_;
    Observable<std::vector<std::string>> events_;
    PauseReasons pauseReasons_;
    Observable<bool> isShowingEverything_{false};
    bool quietPassPending_ = false;
    std::optional<Date> quietSettledAt_;
    std::set<std::string> quietEndedKeys_;
    int64_t quietEnds_ = 0;
    int64_t quietEndsSettled_ = 0;
    bool isStarted_ = false;
    bool isSessionActive_ = true;
    std::optional<std::string> locationProblem_;
    std::set<std::string> sessionUniverse_;
    std::map<std::string, GroupMember> sessionGroupMembers_;
    std::map<std::string, std::string> enclosingAppBundleIDs_;
    // Made with the controller, before anything can grant.
    std::shared_ptr<LeaseBook> leases_;
    std::optional<Peek> peek_;
    std::set<std::string> peeksReturning_;
    std::set<std::string> quietReturning_;
    bool needsReconcile_ = false;
    std::vector<std::string> pendingReasons_;
    std::optional<TaskHandle> reconcileTask_;
    bool isApplying_ = false;
    std::optional<AllowlistInputs> lastInputs_;
    std::optional<HidingTarget> heldTarget_;
    Observable<int64_t> hiddenUnitCount_{0};
    std::optional<Instant> controlCenterSettlesAt_;
    bool notedControlCenterRestart_ = false;
    std::optional<TaskHandle> controlCenterTask_;
    // Made with the controller, before the first catalog update.
    std::shared_ptr<SystemItemTracker> systemItemTracker_;

    // Reconcile pass and apply outcome: what one pass hands to its outcome.
    struct PassValues {
        std::string reasons;
        HidingTarget target;
        bool heldConflicts = false;
        int64_t quietEndsAtStart = 0;
        std::optional<Instant> requestedAtStart;
        std::set<std::string> returnedKeys;
        bool movesIcons = true;  // the mechanism's answer when the pass began
    };
    // What a pass decided before its waits, carried across them.
    struct PassPlan {
        PassValues pass;
        std::set<std::string> launched;
        AllowlistInputs inputs;
        std::optional<std::string> peekKey;  // a pending peek runs first
    };
    struct PictureRequest {
        std::shared_ptr<PicturesBeforeHiding> provider;
        std::set<std::string> owners;
        std::set<std::string> itemKeys;
    };
    // The pass's decisions; none when it pauses, waits for Control Center or has nothing to hide.
    std::optional<PassPlan> planPass(std::string reasons);
    // Marks the pass applying; false when it must first wait for the own icon to be drawn.
    bool prepareApply(PassPlan& plan);
    // The icons to picture before they first hide; none when there are none or no pictures.
    std::optional<PictureRequest> picturesBeforeApply(const PassPlan& plan) const;
    static Task<void> awaitOwnIconDrawn(std::weak_ptr<HidingController> weak);
    void requeuePass(const std::string& reasons, const std::set<std::string>& launched);
    std::set<std::string> pictureItemKeys(const HidingTarget& target,
                                          const std::set<std::string>& launched) const;
    bool heldConflicts(const HidingTarget& target, bool movesIcons) const;
    void handleOutcome(const ApplyOutcome& outcome, const PassValues& pass);
    void restrictionReleasedDuringApply(const std::string& reasons);
    int64_t countHiddenUnits(const HidingTarget& target) const;
    void noteApplied(const std::set<std::string>& hiddenBundleIDs, int64_t unitCount, int64_t quietEnds);
    std::string appliedEvent(const ApplyOutcome& outcome, const PassValues& pass) const;
    void dropReturnedPeekKeys(const std::set<std::string>& keys);
    void releasePendingPeek();
    void applyFailed(const RestrictionError& error, bool stillEngaged, bool conflicts);
    void scheduleRetry(Duration delay);
    void waitForQuietBar();
    static Task<void> reconcileAfter(std::weak_ptr<HidingController> weak, Duration delay, std::string reason,
                                     std::optional<TaskHandle> HidingController::*task);
    bool didAwaitOwnIcon_ = false;

    // Leases and peeks.
    static Task<bool> runPeek(std::weak_ptr<HidingController> weak, std::string key, HidingTarget target,
                              std::string reasons);
    void finishPeek(const std::string& key, const PeekResult& result, bool leftShown, bool quiet);
    bool releasePeekLease(const UUID& id);
    void returnPeekedIcon(const std::string& key, bool quiet);
    // Shows every icon at once, releasing the apply under way.
    UUID grantShowingEverything(Lease lease, Duration duration);
    void noteLeaseEnded(const Lease& lease);
    // The notes of leases that reached their expiry.
    void leasesExpired(const std::vector<LeaseBook::Ended>& ended);
    std::optional<std::string> runningPeekKey_;
    bool runningPeekQuiet_ = false;
    std::set<std::string> appliedHidden_;
    bool skipsPictureBeforeHiding_ = false;
    std::set<std::string> launchedHiddenKeys_;
    std::optional<Date> activeSince_;
    int64_t failedAttempts_ = 0;
    std::optional<TaskHandle> retryTask_;
    std::optional<Instant> waitingForQuietSince_;
    std::optional<TaskHandle> quietRetryTask_;
    std::optional<Instant> requestedAt_;
    std::shared_ptr<SessionNotificationRelay> sessionRelay_;
    std::optional<TaskHandle> verifyTask_;
    bool ownIconSeenDrawn_ = false;
    bool ownIconNeedsCheck_ = false;
    std::optional<Instant> lastWatchdogRelease_;
    std::optional<TaskHandle> autoResumeTask_;
    std::vector<Subscription> notificationTokens_;
    std::shared_ptr<AssessmentModeWatcher> assessmentWatcher_;
    Subscription preferencesObservation_;
    Logger log_;

    // ---- System item tracking and ⌘-drags across the divider ----
    // A system item's owner restarted: a peek of one of its items shows nothing any more.
    void systemItemOwnerRestarted();
    static Task<void> barDragScan(std::weak_ptr<HidingController> weak);
    static Task<void> barDragEndedScan(std::weak_ptr<HidingController> weak);

    std::optional<TaskHandle> barDragScanTask_;
    std::optional<SeparatorLayout> lastCheckedBarLayout_;
    std::optional<Date> lastCheckedBarLayoutAt_;
};

}  // namespace ombrix
