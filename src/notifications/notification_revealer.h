// NotificationRevealer: shows a hidden app's menu bar icon for a while after the app got a new
// notification (a showing): on macOS 27 and later the icon itself, below 27 a picture of it beside the
// chevron.
//
// This is the revealer's front: it takes the reactor's requests and lengthenings, answers the facts the
// reactor decides on (whether an app can be shown on its own, unfinished and failed showings, why the
// menu bar is busy), ends every showing when hiding pauses and running ones whose app must no longer
// show, forgets failures when the displays change, and writes its diagnostics line. A request makes the
// showing's record; the showing's run (its wait for a quiet bar, the reveal and the hold) drives the
// record from `pending` to its end through the operations below.
//
// The run. Each accepted request gets one task on the main thread: it polls every 0.25 s until the bar
// is quiet (at least 1 s after the request, at most 15 s), asks the policy once more and begins the
// showing: from macOS 27 a quiet reveal lease lets the app's own icons into the bar; below 27 the
// chevron draws a picture of the icon beside itself (a proxy), and a click on the proxy opens the app's
// item. Every await can let other code finish the showing, so the run checks cancellation, `isFinished`
// and its deadline again after each one. A cancelled run never touches the revealer again: whoever
// cancels it (a pause, an early end, the revealer going away) has accounted for the showing.
//
// Every showing ends through `notShown` (it never began), `finish` (it began; the lease ends, then the
// policy hears of it, then it is counted and logged), `endEarly` (a change of the inputs) and `remove`,
// each counted once. From macOS 27 the end watches for 3 s that the app's icons really left the bar.
//
// Owner and thread. The environment makes one revealer for the life of the process and starts it once;
// everything runs on the main thread. At most one showing per app lives in `showings`, keyed by the
// lower-cased owner id; a showing leaves it when it is forgotten (dropped, finished or stopped) and is
// never brought back. The counters only grow. Nothing is stored on disk.
//
// Its policy (the reactor) and the chevron are held weakly: a policy that is gone is told nothing, and a
// chevron that is gone leaves the bar busy below macOS 27.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "catalog/menu_bar_catalog.h"
#include "catalog/running_apps_monitor.h"
#include "config/preferences.h"
#include "hiding/allowlist.h"
#include "hiding/controller/hiding_controller.h"
#include "menubar/app_identity.h"
#include "menubar/bar_context.h"
#include "menubar/menu_bar_item.h"
#include "menubar/menu_session_monitor.h"
#include "menubar/os_version_flags.h"
#include "menubar/screen_geometry.h"
#include "notifications/badge_change.h"
#include "notifications/notification_overrides.h"
#include "notifications/notification_reveal_policy.h"
#include "notifications/reveal_proxy_host.h"
#include "notifications/reveal_rules.h"
#include "notifications/reveal_schedule.h"
#include "notifications/revealer_bar_reads.h"
#include "opening/reveal_lease.h"
#include "pictures/capture_coordinator.h"
#include "pictures/captured_image_provider.h"
#include "pictures/glyph_extractor.h"
#include "platform/platform.h"
#include "runtime/clock.h"
#include "runtime/handler_list.h"
#include "runtime/image.h"
#include "runtime/log.h"
#include "runtime/subscription.h"
#include "runtime/task.h"

namespace ombrix {

class LoginSession;
class Screens;
class Windows;
class Workspace;

class NotificationRevealer : public std::enable_shared_from_this<NotificationRevealer> {
public:
    // The stage a showing is in.
    enum class Phase { pending, revealing, shown, holding, ending };
    // "pending", "revealing", "shown", "holding", "ending"; any other text gives none.
    static const char* text(Phase phase);
    static std::optional<Phase> phase(const std::string& text);

    // The picture a proxy shows: the icon, whether it is a template, and the bar tone of a coloured one.
    struct ProxyPicture {
        Image image;
        bool isTemplate = false;
        std::optional<GlyphExtractor::BarTone> barTone;
    };

    // One showing of a hidden app, from its request to its end. The showing's run reads and writes it.
    struct Showing {
        std::string ownerID;  // as the monitor gave it
        std::string key;      // the owner id in lower case: the key in `showings`
        std::string label;    // "notification #" and the reactor's number, for log lines
        BadgeEvent event;
        Instant requestedAt;
        Phase phase = Phase::pending;
        std::shared_ptr<RevealLease> lease;  // from macOS 27, once begun
        int seconds = NotificationOverrides::kDefaultShowingSeconds;
        // When the icon was first seen drawn; the schedule of its shown time from then on.
        std::optional<Instant> drawnAt;
        std::optional<RevealSchedule> schedule;
        bool didStart = false;    // it has begun to reveal the app
        bool isFinished = false;  // it is over
        TaskHandle task;          // the run, when one runs

        // What the run reads and writes between its begin and its end.
        std::vector<MenuBarItem> items;  // the owner's items as the catalog listed them at the begin
        std::set<pid_t> pids;            // their processes
        std::set<pid_t> excluded;        // processes whose icons are not the person's other visible icons
        Rect display = Rect::null();     // the display the showing reads, top-left coordinates
        Point barPoint;                  // a point in that display's menu bar
        std::vector<Rect> notches;       // the screens' notch gaps
        std::optional<RevealWatch> watch;
        std::optional<Instant> leasedAt;
        std::optional<RevealWindDown> windDown;
        std::optional<double> windDownAt;   // monotonic seconds
        std::optional<Rect> iconFrame;      // the widest drawn frame of the icon, or the proxy's
        std::set<uint32_t> windowBaseline;  // the windows on screen before the reveal
        std::optional<MenuSessionMonitor::Evidence> menu;
        bool menuIsIndirect = false;
        std::optional<double> lastOtherHold;  // monotonic seconds
        std::set<EndHold::Kind> holds;
        bool disturbed = false;
        std::optional<ProxyPicture> proxyPicture;  // below macOS 27, once begun
        double proxyWidth = 0;
        bool clicked = false;
        std::set<uint32_t> visibleBefore;  // the status windows in the bar before the proxy appeared
        bool roomChecked = false;
        int64_t displacedReads = 0;
    };

    // Counters for the diagnostics line: totals, and maps from reason text to count.
    struct Counts {
        int64_t requested = 0;
        int64_t shown = 0;
        int64_t extended = 0;
        std::map<std::string, int64_t> notShown;
        std::map<std::string, int64_t> held;
        std::map<std::string, int64_t> endedEarly;
        std::map<std::string, int64_t> dropped;  // ended before they started
        int64_t unjudged = 0;
        int64_t overSeventy = 0;  // ended more than 70 s after the icon was drawn
        int64_t stillDrawn = 0;   // still drawn 3 s after the end
        int64_t clicked = 0;

        bool operator==(const Counts&) const = default;
    };

    // What the revealer reads. Closures left empty answer false, none or nothing; the observed ones
    // register with the observation that is open.
    struct Services {
        std::shared_ptr<Preferences> preferences;
        // Observed: the catalog's apps.
        std::function<std::vector<MenuBarCatalog::CatalogApp>()> catalogApps;
        // Observed: the hiding controller's state. And whether it applies right now.
        std::function<HidingController::State()> hidingState;
        std::function<bool()> isHidingApplying;
        // The keys of an app's icons that hiding hides, and the inputs of the allowlist as they are now.
        std::function<std::set<std::string>(const AppIdentity&)> hiddenKeys;
        std::function<AllowlistInputs()> allowlistInputs;
        // The panel's window is in its open phase.
        std::function<bool()> isPanelOpen;
        // A menu of the program itself is being tracked.
        std::function<bool()> isOwnMenuTracking;
        // The menus and windows of other apps, for the menu of a shown app; none sees no menu.
        std::shared_ptr<MenuSessionMonitor> sessions;
        // Observed: the opener is opening an icon.
        std::function<bool()> isOpenerBusy;
        // The refresher shows an app to picture it.
        std::function<bool()> isRefreshing;
        // The chevron, while it is connected; none otherwise.
        std::function<std::shared_ptr<RevealProxyHost>()> proxyHost;
        // The pointer and the mouse buttons, the screens and the menu bars, screen-parameter changes,
        // the login session.
        std::shared_ptr<Windows> windows;
        std::shared_ptr<Screens> screens;
        std::shared_ptr<ScreenGeometry> geometry;
        std::shared_ptr<Workspace> workspace;
        std::shared_ptr<LoginSession> loginSession;
        // Which processes run now: a showing ends once none it began with does.
        std::shared_ptr<RunningAppsMonitor> running;
        // The reads of the bar a showing waits on and is watched by; none reads as a quiet bar that
        // cannot be read.
        std::shared_ptr<RevealerBarReads> reads;
        // The program's own items and the notch gaps as they are now.
        std::function<BarContext()> barContext;
        // A lease of the hiding controller for the reveal, labelled and logged as given; none (or none
        // answered) grants nothing.
        std::function<std::shared_ptr<RevealLease>(RevealLease::Reveal, std::string label, Logger log,
                                                   Duration duration)>
            grantLease;
        // The pictures of icons a proxy shows; none: no picture, so no proxy.
        std::shared_ptr<CapturedImageProvider> images;
        // Opens the item's menu with its primary action, quietly, for a click on its proxy.
        std::function<Task<void>(MenuBarItem)> openItem;
        // Pictures a shown app's icons for the panel from macOS 27; none takes no picture. Observed: a
        // refresh or a picture it takes makes the bar busy. Whether Screen Recording is granted; whether the
        // panel draws the owner's captured picture, and noting its badge change as dealt with (the
        // refresher's, both empty: every picture is wanted).
        std::shared_ptr<CaptureCoordinator> captures;
        std::function<bool()> isScreenCaptureGranted;
        std::function<bool(const std::string& ownerID)> usesCapturedPicture;
        std::function<void(const std::string& ownerID)> markTried;
        pid_t ownPID = 0;

        // Takes the platform's services above from `platform`.
        Services& readingFrom(const Platform& platform);
    };

    // Replies to requests and lengthenings.
    static constexpr const char* kNotOnThisSystem = "none: not on this system";
    static constexpr const char* kShowsAlready = "none: it shows already";
    static constexpr const char* kWillShow = "show: once the menu bar is quiet";
    static constexpr const char* kNothingShows = "none: nothing shows";
    static constexpr const char* kNotBegun = "none: its showing has not begun";
    static constexpr const char* kLastsAsLongAsItMay = "none: the showing lasts as long as it may";
    static constexpr const char* kLastsLonger = "the showing lasts longer";
    // A lengthening moves the end at most this far past the end of the first length (seconds).
    static constexpr double kLongestLengthening = RevealLimits{}.extensionBeyondFirst;
    // The pointer counts as at the menu bar this long after it was last seen there (or a button down).
    static constexpr Duration kPointerMemory = seconds(1);
    // A showing ending this long after its icon was drawn counts as over seventy (seconds).
    static constexpr double kOverSeventySeconds = 70;

    // The wait for a quiet bar: every poll, never sooner than this after the request, and no longer.
    static constexpr Duration kPoll = milliseconds(250);
    static constexpr Duration kQuietAfterRequest = seconds(1);
    static constexpr Duration kLongestWait = seconds(15);
    // A lease lets the app in for this long; the watch renews it.
    static constexpr Duration kLeaseDuration = seconds(15);
    // A proxy: its picture's point size, its narrowest width and the room around the picture (points).
    static constexpr double kProxyPointSize = 18;
    static constexpr double kProxyMinWidth = 22;
    static constexpr double kProxyPadding = 8;
    // The room check looks only this long after the proxy was drawn (seconds).
    static constexpr double kRoomCheckAfter = 0.5;
    // Around a proxy the pointer counts as near: this far left and right of it and below it (points).
    static constexpr double kProxyNearLeft = 240;
    static constexpr double kProxyNearRight = 40;
    static constexpr double kNearBelow = 120;
    // The proxy's own frame, grown by this on every side, holds a pointer that is near.
    static constexpr double kProxyFrameSlack = 4;
    // After an end from macOS 27: how long, how often, and how many complete reads in a row without the
    // app prove that its icons left.
    static constexpr Duration kStillDrawnCheck = seconds(3);
    static constexpr Duration kStillDrawnPoll = milliseconds(100);
    static constexpr int kReadsWithoutApp = 2;

    // Texts of the wait and the begin.
    static constexpr const char* kStayedBusy = "the menu bar stayed busy";
    static constexpr const char* kPointerMayHaveLeft = "the pointer may have just left the menu bar";
    static constexpr const char* kCouldNotRead = "the menu bar could not be read";
    static constexpr const char* kNoReaction = "no reaction";
    static constexpr const char* kNoIcon = "it has no icon";
    static constexpr const char* kNoPicture = "it has no picture to show";
    static constexpr const char* kIconPushed = "a visible icon pushed into « »";
    static constexpr const char* kTimeIsOver = "its time is over";
    static constexpr const char* kEndedEarly = "ended early";

    // `flags`: macOS 15 to 26 hide behind the divider and show a picture beside the chevron.
    NotificationRevealer(Services services, OSVersionFlags flags);
    ~NotificationRevealer();
    NotificationRevealer(const NotificationRevealer&) = delete;
    NotificationRevealer& operator=(const NotificationRevealer&) = delete;

    // The policy asked before and while showings run; held weakly. Set once by the environment, which
    // makes the policy after the revealer because the policy asks the revealer for its facts.
    void setPolicy(std::weak_ptr<NotificationRevealPolicy> policy) { policy_ = std::move(policy); }

    // Once: remembers the displays, follows screen-parameter changes and the hiding state.
    void start();
    bool isStarted() const { return isStarted_; }

    // ---- the reactor's requests
    // Makes a showing of the app numbered "notification #" `ordinal`; the reply says what happened.
    std::string requestShowing(const std::string& ownerID, const BadgeEvent& event, int64_t ordinal);
    // Moves the end of the app's shown time later, when it may; the reply says what happened.
    std::string extendShowing(const std::string& ownerID);

    // ---- facts for the reactor
    // Unfinished showings, leaving out the one of `excluding` (any letter case) when given.
    int activeShowingCount(const std::optional<std::string>& excluding = std::nullopt) const;
    bool canShowAlone(const std::string& ownerID) const;
    bool hasUnfinishedShowing(const std::string& ownerID) const;
    int failedShowings(const std::string& ownerID) const;
    // Why the menu bar is busy now; none when it is not. Notes the pointer when it is at the menu bar.
    std::optional<std::string> busyReason();

    // ---- what others read
    // The lower-cased owner ids of the showings that have begun.
    std::set<std::string> shownOwnerIDs() const;
    // Some showing is being revealed now.
    bool hasRevealingShowing() const;
    // How long a showing of the app lasts, in seconds.
    int showingSeconds(const std::string& ownerID) const;
    // Called when a showing begins and when one that had begun leaves `showings`, on `executor`.
    [[nodiscard]] Subscription addShownChangeObserver(std::function<void()> observer,
                                                      Executor executor = Executor::mainLoop());
    // One line for the diagnostics report.
    std::string statusLine() const;
    const Counts& counts() const { return counts_; }
    const std::map<std::string, std::shared_ptr<Showing>>& showings() const { return showings_; }
    // The app's showing in `showings`, any letter case; null without one.
    std::shared_ptr<Showing> showing(const std::string& ownerID) const;

    // ---- the showing's run
    // One showing from its wait to its end; the body of the showing's task.
    Task<void> run(std::shared_ptr<Showing> showing);
    // Waits until the bar is quiet and begins the showing: true once it has begun; false when it was
    // dropped, finished by someone else, or the task was cancelled.
    Task<bool> waitForQuietBar(std::shared_ptr<Showing> showing);
    // Begins the showing with the wait's last bar read (from macOS 27) and the windows on screen then.
    // True when it began; false when it was dropped as not shown. Does not suspend.
    bool begin(const std::shared_ptr<Showing>& showing, const std::optional<BarRead>& read,
               const std::set<uint32_t>& baseline);
    // The processes whose icons are not the person's other visible icons while a showing runs.
    std::set<pid_t> excludedPIDs() const;
    // The width of a proxy whose picture is `pictureWidth` points wide.
    static double proxyWidth(double pictureWidth);
    // The keys a lease lets into the bar for an app: its hidden keys, leaving out those that are hidden
    // owners of their own other than the app's `key`.
    std::set<std::string> leaseKeys(const AppIdentity& app, const std::string& key) const;
    // The picture a proxy of `item` shows; none without one.
    std::optional<ProxyPicture> proxyPicture(const MenuBarItem& item) const;
    // The showing's lease lets its app into the bar now: hiding holds none of the lease's apps back.
    bool leaseIsInForce(const Showing& showing) const;
    // The icon is drawn: its shown time starts now for the showing's seconds.
    void markDrawn(const std::shared_ptr<Showing>& showing);
    // Why a begun showing must end now: its app is no longer hidden, quit, or would show the apps
    // outside Applications; none when it may go on.
    std::optional<std::string> reasonToEnd(const Showing& showing) const;

    // ---- watching a begun showing until its end
    // The reveal watch reads the bar this often, and waits this long after the first draw for the icon
    // to settle, and this long after the lease took effect before a missing icon counts.
    static constexpr Duration kRevealPoll = milliseconds(30);
    static constexpr Duration kSettleAfterDraw = seconds(1);
    static constexpr Duration kMissingAfterApplied = milliseconds(1500);
    // The watch gives up this long after the first draw, after the lease took effect, or after the
    // lease was registered, whichever applies first.
    static constexpr Duration kJudgeAfterDraw = seconds(2);
    static constexpr Duration kJudgeAfterApplied = milliseconds(2500);
    static constexpr Duration kJudgeAfterLease = seconds(5);
    // Good readings that judge a settled icon, and complete readings without it that judge it missing.
    static constexpr int kGoodReads = 3;
    static constexpr int kMissingReads = 3;
    // While shown, the lease keeps at least this much time, renewed up to a full lease.
    static constexpr Duration kLeaseMargin = seconds(5);
    // No showing lasts longer than its seconds plus the longest lengthening, the longest menu hold and
    // the pointer's hold after its first draw.
    static constexpr double kLongestBeyondSeconds = 120 + 600 + 10;
    // Complete reads in a row without the chevron, or without the app's icon, that end a shown icon;
    // passes in a row without room that end a proxy.
    static constexpr int kReadsWithoutChevron = 3;
    static constexpr int kReadsWithoutIcon = 3;
    static constexpr int kPassesWithoutRoom = 3;
    static constexpr const char* kLongest = "the longest a showing may last";
    static constexpr const char* kLeaseRanOut = "its lease ran out";
    static constexpr const char* kCancelled = "cancelled";
    static constexpr const char* kNeverDrawn = "never drawn";
    static constexpr const char* kIconWent = "its icon went";
    static constexpr const char* kNoRoom = "no room beside the chevron";
    static constexpr const char* kOutOfView = "the chevron stayed out of view";

    // From macOS 27: follows the bar after the reveal until the icon is judged; the outcome.
    Task<RevealOutcome> watchReveal(std::shared_ptr<Showing> showing);
    // Acts on the outcome: a shown icon is held until its end; any other is counted and ended.
    Task<void> judge(std::shared_ptr<Showing> showing, RevealOutcome outcome);
    // Starts a picture of a shown app's icons for the panel, when the panel draws captured pictures and
    // one can be taken; returns at once.
    void pictureShownApp(const std::shared_ptr<Showing>& showing);
    static Task<void> pictureShown(std::shared_ptr<CaptureCoordinator> captures,
                                   std::weak_ptr<Showing> showing, std::vector<MenuBarItem> items);
    // Keeps a shown icon revealed and answers why it must end.
    Task<std::string> holdReveal(std::shared_ptr<Showing> showing);
    // One step of following the shown app's menu: it opened at the icon, or it closed.
    Task<void> watchMenu(std::shared_ptr<Showing> showing);
    // What holds a shown icon once its time is over; `now` in monotonic seconds.
    HoldInputs holdInputs(const Showing& showing, double now) const;
    // What holds a showing of either kind, with whether the pointer is near it; no menu of the app.
    HoldInputs commonHoldInputs(const Showing& showing, double now, bool pointerNear) const;
    // The pointer is in a menu bar, or just around and below the shown icon.
    bool pointerIsNearIcon(const Showing& showing) const;
    // Below macOS 27: waits for the proxy to be drawn, ends it without room or when it pushed a visible
    // icon out, and holds it until its end.
    Task<void> watchProxy(std::shared_ptr<Showing> showing);
    // The shared hold of a showing whose schedule started, at monotonic `now`: winds it down when the
    // policy asks, holds it while `inputs` hold it once its time is over; the end reason after the
    // second verdict to end in a row (`endPending` carries the first), none while it goes on.
    std::optional<std::string> holdStep(Showing& showing, double now, bool& endPending,
                                        const std::function<HoldInputs()>& inputs);
    // The app's showing was judged not shown: once twice, the reactor leaves the app alone until the
    // displays change.
    void countFailure(const std::string& ownerID);

    // ---- ending
    // Drops a showing that never began, for `reason`; nothing when it has finished already.
    void notShown(const std::shared_ptr<Showing>& showing, const std::string& reason);
    // Marks a showing finished: ends its lease, tells the policy when it had begun, counts an end over
    // 70 s after the draw, logs. Leaves it in `showings`.
    void finish(const std::shared_ptr<Showing>& showing, const std::string& reason);
    // Takes the showing out of `showings` when it is the very record there; refreshes the proxies.
    void remove(const std::shared_ptr<Showing>& showing);
    // A showing must end now for `reason`: its run is cancelled, it is counted and removed.
    void endEarly(const std::shared_ptr<Showing>& showing, const std::string& reason);
    // The showing's own end: finish, the phase `ending`, from macOS 27 the still-drawn check, remove.
    Task<void> end(std::shared_ptr<Showing> showing, std::string reason);
    // From macOS 27, for 3 s after an end: counts the showing when its app is still drawn then.
    Task<void> checkStillDrawn(std::shared_ptr<Showing> showing);

    // ---- proxies beside the chevron (below macOS 27)
    // Hands the chevron the proxies of the begun, unfinished, unclicked showings, oldest request first.
    void updateProxies();
    // The drawn proxy's Cocoa frame, also kept as the showing's `iconFrame` (top-left); none when it was
    // clicked, the chevron is gone or it is not drawn.
    std::optional<Rect> proxyFrame(Showing& showing);
    // The proxy took the room of icons visible before it: true from the second read with one missing.
    bool roomIsTaken(Showing& showing);
    // What holds a proxy showing once its time is over; `now` in monotonic seconds.
    HoldInputs proxyHoldInputs(const Showing& showing, double now) const;
    // The pointer is in a menu bar, or below the bar near the proxy.
    bool pointerIsNearProxy(const Showing& showing) const;
    // The proxy at `frame` (Cocoa) fits in the bar; without room only while the chevron's bar is drawn.
    Task<bool> proxyHasRoom(Rect frame);
    // A click on the showing's proxy: opens its first item, then ends the showing.
    void proxyClicked(const std::shared_ptr<Showing>& showing);

    // ---- rules
    // "none" when empty, else each entry as its count, a space and its reason, sorted by reason and
    // joined with ", ".
    static std::string describeCounts(const std::map<std::string, int64_t>& counts);
    // The key filter: keeps a key whose lower-case form is not among `lowercasedKeys`.
    static bool passesKeyFilter(const std::string& key, const std::set<std::string>& lowercasedKeys);
    // A text of the displays' arrangement: each screen's frame and notch; equal arrangements, equal texts.
    std::string screenSignature() const;

private:
    std::optional<MenuBarCatalog::CatalogApp> catalogApp(const std::string& ownerID) const;
    bool hasRunningAppOutsideApplications() const;
    // The running apps list the process; true when there is no list to ask.
    bool isRunning(pid_t pid) const;
    // A refresh of the pictures runs, or a picture is being taken.
    bool isCapturing() const;
    bool chevronHasWindow() const;
    std::shared_ptr<RevealProxyHost> host() const;
    // The showing's task: the run, while the revealer exists.
    static Task<void> runShowing(std::weak_ptr<NotificationRevealer> weak, std::shared_ptr<Showing> showing);
    // Until the showing's time is over: keeps it while it may go on, notes its icon drawn, ends it.
    Task<void> watchShowing(std::shared_ptr<Showing> showing);
    // The bar's state as the wait stores it in the showing before it begins.
    void prepare(Showing& showing, const BarContext& context) const;
    bool beginProxy(const std::shared_ptr<Showing>& showing);
    void didBegin(const std::shared_ptr<Showing>& showing, const char* line);
    static Task<void> openClickedItem(std::weak_ptr<NotificationRevealer> weak,
                                      std::weak_ptr<Showing> showing, MenuBarItem item);
    std::set<std::string> lowercasedHiddenOwners() const;
    Point pointerLocation() const;
    double firstScreenHeight() const;
    bool isSessionActive() const;
    void applyHidingState();
    void armHidingObservation(int64_t generation);
    void screenParametersChanged();
    void notifyShownChange();
    double uptimeNow() const;
    std::map<std::string, AppOverride> overridesInForce() const;

    Services services_;
    OSVersionFlags flags_;
    std::weak_ptr<NotificationRevealPolicy> policy_;
    Logger log_{"com.velmorn.ombrix", "notifications"};
    std::map<std::string, std::shared_ptr<Showing>> showings_;
    std::map<std::string, int> failures_;
    std::string screenSignature_;
    std::optional<Instant> pointerSeenAt_;
    Counts counts_;
    bool isStarted_ = false;
    int64_t observationGeneration_ = 0;
    std::vector<Subscription> tokens_;
    HandlerList<void()> shownChangeObservers_;
};

}  // namespace ombrix
