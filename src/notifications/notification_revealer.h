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
#include "config/preferences.h"
#include "hiding/allowlist.h"
#include "hiding/controller/hiding_controller.h"
#include "menubar/app_identity.h"
#include "menubar/menu_session_monitor.h"
#include "menubar/screen_geometry.h"
#include "notifications/badge_change.h"
#include "notifications/notification_overrides.h"
#include "notifications/notification_reveal_policy.h"
#include "notifications/reveal_proxy_host.h"
#include "notifications/reveal_rules.h"
#include "notifications/reveal_schedule.h"
#include "platform/platform.h"
#include "runtime/clock.h"
#include "runtime/handler_list.h"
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

    // One showing of a hidden app, from its request to its end. The showing's run reads and writes it.
    struct Showing {
        std::string ownerID;  // as the monitor gave it
        std::string key;      // the owner id in lower case: the key in `showings`
        std::string label;    // "notification #" and the reactor's number, for log lines
        BadgeEvent event;
        Instant requestedAt;
        Phase phase = Phase::pending;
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
        // Observed: the opener is opening an icon.
        std::function<bool()> isOpenerBusy;
        // The refresher shows an app to picture it.
        std::function<bool()> isRefreshing;
        // Observed: the capture coordinator refreshes or takes a picture.
        std::function<bool()> isCapturing;
        // The chevron, while it is connected; none otherwise.
        std::function<std::shared_ptr<RevealProxyHost>()> proxyHost;
        // The pointer and the mouse buttons, the screens and the menu bars, screen-parameter changes,
        // the login session.
        std::shared_ptr<Windows> windows;
        std::shared_ptr<Screens> screens;
        std::shared_ptr<ScreenGeometry> geometry;
        std::shared_ptr<Workspace> workspace;
        std::shared_ptr<LoginSession> loginSession;
        // macOS 15 to 26 hide behind the divider and show a picture beside the chevron.
        bool usesSeparatorMechanism = true;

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

    explicit NotificationRevealer(Services services);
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
    // The showing has begun to reveal its app: the phase is `revealing`; the policy hears of it.
    void begin(const std::shared_ptr<Showing>& showing);
    // The icon is drawn: its shown time starts now for the showing's seconds.
    void markDrawn(const std::shared_ptr<Showing>& showing);
    // A showing that never began ends for `reason`.
    void drop(const std::shared_ptr<Showing>& showing, const std::string& reason);
    // A showing ends for `reason`; the policy hears of it when it had begun.
    void finish(const std::shared_ptr<Showing>& showing, const std::string& reason);
    // A showing must end now for `reason`: its run is cancelled and it is forgotten.
    void stop(const std::shared_ptr<Showing>& showing, const std::string& reason);
    // Takes the showing out of `showings` when it is the one there.
    void forget(const std::shared_ptr<Showing>& showing);
    // The app's showing was judged not shown: once twice, the reactor leaves the app alone until the
    // displays change.
    void countFailure(const std::string& ownerID);
    // Why a begun showing must end now: its app is no longer hidden, quit, or would show the apps
    // outside Applications; none when it may go on.
    std::optional<std::string> stopReason(const Showing& showing) const;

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
    bool chevronHasWindow() const;
    bool isSessionActive() const;
    void applyHidingState();
    void armHidingObservation(int64_t generation);
    void screenParametersChanged();
    void notifyShownChange();
    double uptimeNow() const;
    std::map<std::string, AppOverride> overridesInForce() const;

    Services services_;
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
