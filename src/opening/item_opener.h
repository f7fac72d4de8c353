// ItemOpener: opens the menu of a hidden menu bar icon as if the person had clicked it. Callers ask with
// `open` and stop everything with `cancel` (both described with the requests, at the end of the class);
// the newest request always wins. The first part of the class is what an open reads and does at the
// moment it acts: where the icon really is now (its app's Accessibility element and frame, the frames
// the system menu bar agent draws, the status window a peek moved), whether a move has taken effect,
// and the click it posts at the icon.
//
// Thread and ownership. One instance per running program, made by the application environment and kept
// for the life of the program, always owned by a `std::shared_ptr`; main thread only. The work it spawns
// (a run, a hold) holds it weakly: an opener that goes away cancels its run and its hold, neither of which
// resumes afterwards, and the open waiting for the run answers `cancelled`. Accessibility reads leave the
// main thread: each runs as one job on the opener's serial queue, so a hung app costs its messaging timeout
// (0.5 s, set on every element touched) there while the main loop goes on running its timers. Nothing read is
// kept between calls: every call reads afresh.
//
// Waits. Every wait polls on the continuous clock (30 ms apart unless said otherwise) against an explicit
// bound and ends with no result, never an error, on timeout or when its task is cancelled; a cancelled
// task gets no result at its next check, without another read. A frame is stable once two polls in a row
// agree, so a success needs two polls at least one step apart.
//
// The click. A posted click and its waits are `OpenerClick`'s, which the opener alone owns.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "catalog/menu_bar_catalog.h"
#include "catalog/running_apps_monitor.h"
#include "catalog/system_item_ledger_store.h"
#include "config/preferences.h"
#include "hiding/controller/hiding_controller.h"
#include "hiding/peek_landing.h"
#include "menubar/curated_owners.h"
#include "menubar/drawn_snapshot.h"
#include "menubar/menu_bar_item.h"
#include "menubar/menu_session_monitor.h"
#include "menubar/os_version_flags.h"
#include "menubar/program_context.h"
#include "opening/menu_placement.h"
#include "opening/open_attempt.h"
#include "opening/open_strategy.h"
#include "opening/open_strategy_store.h"
#include "opening/opener_click.h"
#include "opening/opener_presses.h"
#include "opening/opener_reads.h"
#include "opening/reveal_hint_presenter.h"
#include "opening/reveal_lease.h"
#include "opening/substitute_apps.h"
#include "pictures/capture_coordinator.h"
#include "platform/accessibility.h"
#include "platform/code_signatures.h"
#include "platform/displays.h"
#include "platform/file_system.h"
#include "platform/permissions.h"
#include "platform/platform.h"
#include "platform/preferences_domains.h"
#include "platform/processes.h"
#include "platform/quartz_events.h"
#include "platform/screens.h"
#include "platform/status_bar.h"
#include "platform/window_list.h"
#include "platform/windows.h"
#include "platform/workspace.h"
#include "runtime/clock.h"
#include "runtime/geometry.h"
#include "runtime/log.h"
#include "runtime/observation.h"
#include "runtime/task.h"

namespace ombrix {

class ItemOpener : public std::enable_shared_from_this<ItemOpener> {
public:
    using Action = OpenAction;
    using Attempt = OpenAttempt;
    using StrategyResult = ombrix::StrategyResult;
    using UnansweredPress = ombrix::UnansweredPress;

    using PeekStep = ombrix::PeekStep;

    using LiveItem = OpenerReads::LiveItem;
    using FoundFrames = OpenerReads::FoundFrames;
    using AgreeingFrame = OpenerReads::AgreeingFrame;
    using DrawingWatch = OpenerReads::DrawingWatch;

    // What the opener reads and posts through. The display strips and the system item identity come
    // from the opener's geometry, which `app/` hands in.
    struct Environment {
        explicit Environment(OSVersionFlags versionFlags) : flags(versionFlags) {}

        std::shared_ptr<Accessibility> accessibility;
        std::shared_ptr<Workspace> workspace;
        std::shared_ptr<WindowList> windowList;
        std::shared_ptr<Displays> displays;
        std::shared_ptr<Screens> screens;
        std::shared_ptr<StatusBar> statusBar;
        std::shared_ptr<QuartzEvents> quartzEvents;
        std::shared_ptr<Windows> windows;
        std::shared_ptr<ProgramContext> program;
        // Every screen with its menu bar strip, top-left coordinates, in the screens' order.
        std::function<std::vector<MenuPlacement::Display>()> currentDisplays;
        // The macOS system item an icon is ("system:…"), none for an app's own icon.
        std::function<std::optional<std::string>(const MenuBarItem&)> systemItemID;
        // What the presses and the placement checks use: the evidence, the learned self-placing apps,
        // the running apps (none while the program is still being built), the program's own pid and the
        // macOS version.
        std::shared_ptr<MenuSessionMonitor> sessions;
        std::shared_ptr<OpenStrategyStore> strategies;
        std::shared_ptr<RunningAppsMonitor> running;
        pid_t ownPID = 0;
        OSVersionFlags flags;

        // Takes the platform's services above from `platform`.
        Environment& readingFrom(const Platform& platform);
    };

    explicit ItemOpener(Environment environment);
    ItemOpener(const ItemOpener&) = delete;
    ItemOpener& operator=(const ItemOpener&) = delete;
    ItemOpener(ItemOpener&&) = delete;
    ItemOpener& operator=(ItemOpener&&) = delete;
    ~ItemOpener();

    // What an open reads at the moment it acts.
    const std::shared_ptr<OpenerReads>& reads() const { return reads_; }
    // The presses and what they opened.
    const std::shared_ptr<OpenerPresses>& presses() const { return presses_; }

    using LateOpen = OpenerPresses::LateOpen;

private:
    // Notes a lease the opener took, so that it ends should the opener go while the lease is in force.
    std::shared_ptr<RevealLease> tracked(std::shared_ptr<RevealLease> lease) const;

    Environment env_;
    // The click and its waits; the opener is its only owner, so nothing clicks for an opener that went.
    std::shared_ptr<OpenerClick> click_;
    // Every lease taken, held weakly; the expired are dropped as new ones come.
    mutable std::vector<std::weak_ptr<RevealLease>> leases_;
    std::shared_ptr<OpenerReads> reads_;
    std::shared_ptr<OpenerPresses> presses_;
    Logger log_;

    // ---- Holding an opened icon until what opened closes ----
    //
    // Once an open succeeded, a hold keeps its reveal lease while the menu or window stays open, then
    // ends the lease with one reason text, which lets hiding return. A hold is one main-thread task
    // (`holdTask`) that belongs to the generation of the open that made it: a newer open or a cancel
    // raises `generation` and cancels the task, which then ends its lease with "a newer open or cancel"
    // at its next suspension; only the hold of the current generation clears `isBusy` and `holdTask`.
public:
    using Hold = OpenHold;

    // What only the holds use; the session monitor, the strategies and the version come with the
    // environment.
    struct HoldServices {
        // The caption asking for the person's click; none shows nothing.
        std::shared_ptr<RevealHintPresenter> hint;
    };

    // Every end of a hold that a newer open or a cancel cut short.
    static constexpr const char* kSupersededReason = "a newer open or cancel";
    // Every end of a lease still in force when the opener goes away.
    static constexpr const char* kOpenerGone = "the opener went away";
    // The two settling waits before a lease ends: the pause after a close, and at most 5 s for the
    // pointer to leave the bar. The close wait stops this long before the lease's cap so that both fit.
    static constexpr Duration kSettlePause = milliseconds(500);
    static constexpr Duration kCloseWaitMargin = kSettlePause + OpenerClick::kPointerWaitLimit;
    static constexpr Duration kRenewal = std::chrono::seconds(60);
    static constexpr Duration kBriefHold = std::chrono::seconds(1);
    // The person's click: the lease gains this much once the pointer is found in the bar, and the
    // hold then looks every `kClickPoll` for at most `kClickGrace`.
    static constexpr Duration kClickGraceRenewal = milliseconds(5250);
    static constexpr Duration kClickGrace = std::chrono::seconds(5);
    static constexpr Duration kClickPoll = milliseconds(100);
    // On macOS 27 a picture of an icon drawn less than this long ago is awaited before the lease ends.
    static constexpr Duration kFreshlyDrawn = std::chrono::seconds(1);

    ItemOpener(Environment environment, HoldServices holds);

    // The newest request's number; every open and cancel adds 1.
    int64_t generation() const { return generation_; }
    std::optional<int64_t> quietGeneration() const { return quietGeneration_; }
    std::optional<int64_t> unitGeneration() const { return unitGeneration_; }
    bool isQuiet() const { return quietGeneration_ == generation_; }
    bool isUnitOpen() const { return unitGeneration_ == generation_; }
    // True from the start of an open until it ended without a hold or its hold ended. Observable: a read
    // inside an observation tracking hears of the next change.
    bool isBusy() const { return isBusy_.get(); }
    const std::optional<TaskHandle>& holdTask() const { return holdTask_; }
    const std::shared_ptr<MenuSessionMonitor>& sessions() const { return env_.sessions; }
    const std::shared_ptr<OpenStrategyStore>& strategies() const { return env_.strategies; }
    // Pictures of the icons an open revealed; the application sets it once both exist.
    void setCaptureCoordinator(std::weak_ptr<CaptureCoordinator> coordinator) {
        captureCoordinator_ = std::move(coordinator);
    }

    // A new request supersedes the last: raises `generation` and notes whether it is quiet and whether
    // the item is a system item, cancels the running hold, takes the hint down and marks the opener
    // busy. Answers the request's generation.
    int64_t beginRequest(const MenuBarItem& item, bool quiet);
    // What a request does with the hold its run produced: a stale one's lease ends at once ("a newer
    // open started"); without a hold the opener is idle again; otherwise the hold starts as `holdTask`.
    void startHold(std::optional<Hold> hold, MenuBarItem item, Action action, int64_t generation);
    // The hold task: runs the hold by its kind, then `finishHold`.
    Task<void> keepHold(Hold hold, MenuBarItem item, Action action, int64_t generation);
    // Clears `isBusy` and `holdTask` when `generation` is still the current one; otherwise nothing.
    void finishHold(int64_t generation);
    // The name of the item in a hold's log lines: "a shown app", "a system item", its bundle
    // identifier, else its app's name.
    std::string holdLabel(const MenuBarItem& item) const;

    // The menu hold: keeps the lease while what `evidence` shows stays open, renewing it below macOS 27,
    // and ends it once that closed (after a picture, a pause and the pointer leaving the bar) or at the
    // lease's cap. Ends the lease before it returns.
    Task<void> holdWhileOpen(std::shared_ptr<RevealLease> lease, MenuSessionMonitor::Evidence evidence,
                             MenuBarItem item, std::string label);
    // The hold of a macOS 27 system item: until its menu closed, at most until the lease's cap.
    Task<void> holdUntilClosed(std::shared_ptr<RevealLease> lease, MenuSessionMonitor::Evidence evidence);
    // Waits for the person's click on an icon revealed for it, then holds what it opened; without a
    // click the lease ends with "no click". Ends the lease before it returns.
    Task<void> holdForClick(std::shared_ptr<RevealLease> lease, std::set<uint32_t> baseline, Instant deadline,
                            MenuBarItem item, Action action, std::string label, int64_t generation);
    // Whether the window `evidence` shows is popover-sized and opened at the item's live frame in a
    // menu bar.
    Task<bool> menuSitsAtItem(MenuSessionMonitor::Evidence evidence, MenuBarItem item);
    // Starts the picture of the revealed item; none when there is no coordinator or the open is quiet.
    std::optional<TaskHandle> startOpenedItemPicture(const MenuBarItem& item, std::optional<Instant> drawnAt);
    // Pictures the revealed item; on macOS 27 waits for the picture when the icon was not seen drawn or
    // was drawn less than 1 s ago (a cancellation then cancels the picture too).
    Task<void> pictureRevealedItem(MenuBarItem item, std::optional<Instant> drawnAt);

private:
    bool usesRestrictionService() const { return env_.flags.usesRestrictionService(); }
    void setBusy(bool busy);
    // The evidence of a menu that opened again after the hold saw it close; none when nothing opened.
    Task<std::optional<MenuSessionMonitor::Evidence>> reopened(MenuBarItem item, std::set<uint32_t> baseline,
                                                               Instant closeSeen);
    // One look (or, with `within`, a wait) for a window the person's click opened.
    Task<std::optional<MenuSessionMonitor::Evidence>> clickEvidence(const MenuBarItem& item,
                                                                    std::set<uint32_t> baseline,
                                                                    Duration within);
    void dismissHint();
    // The steps before a hold ends its lease: the picture (with `picture`), the pause and the wait for
    // the pointer to leave the bar. Answers the pointer wait; none once the task was cancelled.
    Task<std::optional<Duration>> settleBeforeEnd(MenuBarItem item, std::shared_ptr<RevealLease> lease,
                                                  bool picture);

    HoldServices holds_;
    int64_t generation_ = 0;
    std::optional<int64_t> quietGeneration_;
    std::optional<int64_t> unitGeneration_;
    Observable<bool> isBusy_{false};
    std::optional<TaskHandle> holdTask_;
    std::weak_ptr<CaptureCoordinator> captureCoordinator_;

    // ---- Requests and the run ----
    //
    // `open` is the one request: it supersedes the request before it (its run and its hold are
    // cancelled, and what they still finish is dropped by the generation check), starts one run task
    // (`operation`), and hands the hold its run returned to a hold task. The run refreshes the item from
    // the catalog, checks Accessibility and the owner process, orders the strategies (a learned one
    // first), tries them one after the other on one `Attempt`, learns from the answer and, when nothing
    // opened, looks once more for a late open or opens the app listed for an icon macOS never draws.
    // Every lease the run holds ends before it returns, or travels on in its hold.
public:
    using OpenOutcome = ombrix::OpenOutcome;

    using RunResult = OpenRunResult;

    using UnitPlan = ombrix::UnitPlan;

    using StrategyRunner = ombrix::StrategyRunner;

    // What only the requests and the run use beside the environment.
    struct RequestServices {
        std::shared_ptr<MenuBarCatalog> catalog;
        std::shared_ptr<HidingController> hiding;
        std::shared_ptr<Preferences> preferences;
        std::shared_ptr<Processes> processes;
        std::shared_ptr<CodeSignatures> codeSignatures;
        std::shared_ptr<FileSystem> fileSystem;
        // Whether clicks at revealed icons may be posted (with `preferences`); none allows none.
        std::shared_ptr<Permissions> permissions;
        // When the pictures first saw an icon drawn; none (or a gone picture service) knows nothing.
        std::function<std::optional<Instant>(const MenuBarItemKey&)> firstSeenDrawn;
        // Stands in for `isDrawnStateUnsettled` where a script decides it; none: the opener's own rule.
        std::function<bool(const MenuBarItem&)> isDrawnStateUnsettled;
        // What a macOS 27 system item's open reads: whether macOS last found it there, and its own
        // setting.
        std::shared_ptr<SystemItemLedgerStore> ledger;
        std::shared_ptr<PreferencesDomains> preferencesDomains;
        // The person's name of a macOS system item identifier; none for one it does not know.
        std::function<std::optional<std::string>(const std::string&)> systemItemName;
        // The strategies; none tries nothing (every strategy is skipped).
        std::shared_ptr<StrategyRunner> strategies;
    };

    // The late-open watch after the loop waits this long for an icon proven undrawn before it.
    static constexpr Duration kUndrawnLateWatch = milliseconds(400);
    // The signature check of an installed copy of a listed app: basic validation, no network.
    static constexpr uint32_t kSignatureCheckFlags =
        CodeSignatureFlag::basicValidateOnly | CodeSignatureFlag::noNetworkAccess;

    ItemOpener(Environment environment, HoldServices holds, RequestServices requests);

    // At launch, and again after every change of the catalog's snapshot (macOS 27 only): forgets the
    // undrawn records of apps whose icon the snapshot shows drawn. Only the newest call re-arms.
    void start();

    // Opens the item's menu as if the person had clicked it. Never fails otherwise than by its outcome;
    // a cancellation of the calling task cancels the run too.
    Task<OpenOutcome> open(MenuBarItem item, Action action, bool quiet);
    // Ends the current run and hold at once; `isBusy` becomes false.
    void cancel();
    // The body of one open, on the attempt its request began.
    Task<RunResult> run(MenuBarItem item, Action action, std::optional<UnitPlan> plan,
                        std::shared_ptr<Attempt> attempt);
    // The snapshot's drawn frame of a hidden app may come from a temporary reveal: the bar was quiet
    // when the drawn state was read, and the person hides the owner.
    bool isDrawnStateUnsettled(const MenuBarItem& item) const;
    // Processes of other icons the snapshot lists as not drawn that are hidden (by the person, or on
    // macOS 27 by running outside the Applications and System folders).
    std::set<pid_t> otherHiddenPIDs(const MenuBarItem& besides) const;
    // Logs that a newer open or a cancel ended the open begun at `since`; `cancelled`, no hold.
    RunResult supersededResult(const std::string& label, Instant since) const;
    // Opens the app listed for an icon macOS never draws; never a hold.
    Task<RunResult> openInstead(const Attempt& attempt, std::string displayName, Instant start);
    // A signal 0 to the pid succeeds or is refused for lack of permission; a pid of 0 or below is none.
    bool isOwnerRunning(pid_t pid) const;
    // The name the person knows the icon by, for texts.
    std::string displayName(const MenuBarItem& item) const;

    const std::optional<TaskHandle>& operation() const { return operation_; }
    // Whether the current open placed the icon alone, or pressed it beside the chevron; an attempt of
    // an older open writes neither.
    bool lastOpenWasPlaced() const { return currentAttempt_ && currentAttempt_->placed; }
    bool lastOpenWasPeeked() const { return currentAttempt_ && currentAttempt_->peeked; }
    const std::set<std::string>& unusableSubstitutes() const { return unusableSubstitutes_; }
    const std::map<std::string, std::string>& substituteURLs() const { return substituteURLs_; }

private:
    struct RunState;
    // The strategies of the order, one after the other, then the end of the run.
    Task<RunResult> tryStrategies(Attempt& attempt, std::vector<OpenStrategy> order,
                                  std::shared_ptr<RunState> state);
    Task<RunResult> endOfRun(Attempt& attempt, std::shared_ptr<RunState> state);
    Task<StrategyResult> runStrategy(OpenStrategy strategy, Attempt& attempt);
    // Notes in the strategy store whether `strategy` worked, for primary opens the task still runs.
    Task<void> learn(OpenStrategy strategy, bool worked, Action action, std::string key);
    // The location of an installed copy of the listed app signed as listed: the remembered one when it
    // still passes, else a search.
    Task<std::optional<std::string>> substituteLocation(CuratedOwners::OpensInstead app, std::string label);
    // What a request does once its run answered.
    void finishRun(RunResult result, MenuBarItem item, Action action, int64_t generation);

    // One pass of `start`: the records of apps the snapshot shows drawn are forgotten.
    void forgetRecordsOfDrawnIcons();

    RequestServices requests_;
    int64_t drawWatchGeneration_ = 0;
    std::optional<TaskHandle> operation_;
    // The newest request's attempt, which its run fills in.
    std::shared_ptr<Attempt> currentAttempt_;
    std::set<std::string> unusableSubstitutes_;
    std::map<std::string, std::string> substituteURLs_;
    // ---- Revealing an icon below macOS 27, pressing it, and clicking it ----
    //
    // Below macOS 27 an icon is first asked to stand alone beside the chevron (a peek): the opener
    // registers a peek lease and reads the hiding controller's peek record until it landed, was refused,
    // or 5 s passed. Without a peek every hidden icon of the app (or every one) is revealed instead. The
    // icon is then pressed through Accessibility, pressed once more when its menu opened misplaced, and,
    // when the press showed nothing and the person allows it, clicked with a posted click. Every lease
    // taken here is handed on inside an `opened` result or ended before the answer returns.
public:
    // Where a posted click aims: the icon's frame now, top-left coordinates; none when not found.
    using ClickLocator = std::function<Task<std::optional<Rect>>()>;
    // Whether a menu bar is shown at a point, top-left coordinates.
    using BarTest = std::function<Task<bool>(Point)>;

    // The peek: how long the chevron's pending length is waited for, and how often it is looked at; the
    // same for the landing; how long the icon may stay beside the chevron.
    static constexpr Duration kChevronWait = std::chrono::seconds(1);
    static constexpr Duration kChevronPoll = milliseconds(20);
    static constexpr Duration kPeekWait = std::chrono::seconds(5);
    static constexpr Duration kPeekPoll = milliseconds(10);
    static constexpr Duration kRevealFor = std::chrono::seconds(60);
    // The press waits this long after the landing, and this long before a second press.
    static constexpr Duration kAfterLanding = milliseconds(100);
    static constexpr Duration kSecondPressDelay = milliseconds(500);
    // A posted click waits this long for what it opens, counted from the request to click.
    static constexpr Duration kClickEvidenceWait = milliseconds(800);
    // The one refusal of a peek after which the icon is pressed where it is.
    static constexpr const char* kKeptOutOfBar = "macOS keeps the item out of the menu bar";
    // Every lease the reveal-then-press ends, it ends with this.
    static constexpr const char* kRevealThenClickEnded = "reveal then click did not open it";

    // Asks for the item to be shown beside the chevron and waits for the answer. Only `peeked` leaves
    // a lease active (the caller's to end); it also sets the attempt's `peekFrame`.
    Task<PeekStep> peekBesideChevron(Attempt& attempt);
    // The `revealThenClick` strategy below macOS 27: peek or reveal, press, press again when misplaced,
    // click when the press showed nothing.
    Task<StrategyResult> revealThenPress(Attempt& attempt);
    // Posts a click at the centre of the frame `locator` finds, once the buttons are up and `barTest`
    // finds a shown bar there, and waits 800 ms for what it opens. Neither ends nor extends `lease`:
    // `opened` (always by `revealThenClick`) hands it on, otherwise it stays the caller's.
    Task<StrategyResult> clickAndAwaitEvidence(Attempt& attempt, std::shared_ptr<RevealLease> lease,
                                               ClickLocator locator, BarTest barTest);

private:
    // Steps of `revealThenPress` once the icon is in view: the late look, the presses, the click.
    Task<StrategyResult> pressInView(Attempt& attempt, std::shared_ptr<RevealLease> lease,
                                     std::optional<PeekLanding> landing, std::optional<FoundFrames> inBar,
                                     Instant inBarAt, Instant callStart);
    // The lease for every hidden icon of the item's app (or every icon) when no peek placed it.
    std::shared_ptr<RevealLease> revealApp(const Attempt& attempt, Duration duration = kRevealFor);
    bool clicksHiddenIcons() const;
    // ---- Pressing a hidden icon on macOS 27: shown alone first, the draw waits, system items ----
    //
    // On macOS 27 a hidden icon is not drawn, yet its app still reports a frame for it and a press opens
    // the menu wherever that frame lies: under the chevron, off screen. `pressHidden` presses the icon
    // where it is when that is where a menu belongs, and otherwise first shows it alone in the bar
    // through a lease for its app (`placeAlone`), so that its menu opens beside it. A macOS system item,
    // drawn by the menu bar agent, follows a fixed plan instead (`planUnitOpen`, `runUnitOpen`). Every
    // lease these steps take is accounted for before they answer: handed on in a result, parked in the
    // attempt's `placedLease`, or ended with one reason. Main thread; every wait is a cancellable sleep
    // on the continuous clock after which the task's cancellation is looked at.
public:
    // What the hidden presses and the system items' own opens use besides the environment.
    // The own open of a macOS 27 system item: press its wrapper in the menu bar agent under a lease
    // taken when the open begins, watch for the window, then hold the lease or give the icon back.
    using UnitOpen27 = UnitPlan;
    using UnitOpenAnswer = ombrix::UnitOpenAnswer;

    using Placement = AlonePlacement;

    // A placement's reveal lasts this long; the icon must be drawn within `kAloneDrawWait`.
    static constexpr Duration kAloneLease = std::chrono::seconds(60);
    static constexpr Duration kAloneDrawWait = milliseconds(500);
    // An icon drawn before its draw wait began, with no earlier sighting known, counts as drawn this
    // long before.
    static constexpr Duration kDrawnBefore = std::chrono::seconds(1);
    // A placed icon's presses: the pause before the late look and the second press.
    static constexpr Duration kSecondPressPause = milliseconds(300);
    static constexpr const char* kSpotlightID = "system:spotlight";
    // A system item's open: its lease, how long its wrapper is sought and how often, how long every
    // icon must have shown before a wrapper not found proves the item not there, and the window wait.
    static constexpr Duration kUnitLease = std::chrono::seconds(60);
    static constexpr Duration kWrapperWithin = milliseconds(1500);
    static constexpr Duration kEverythingShownFor = milliseconds(150);
    static constexpr Duration kUnitWindowWait = milliseconds(600);
    static constexpr const char* kControlCenterID = "com.apple.controlcenter";

    // The strategy `pressHidden`: finds the item's element, asks `placeAlone`, and presses the icon once
    // where it is, or hands the placed icon to `pressPlaced`.
    Task<StrategyResult> pressHidden(Attempt& attempt);
    // Presses the placed icon, looks once for a late open 300 ms after a press that showed nothing, and
    // presses a second time when it found none; never presses a misplaced menu again.
    Task<StrategyResult> pressPlaced(Attempt& attempt, std::string action,
                                     std::shared_ptr<RevealLease> lease);
    // Whether to show the icon alone before it is pressed, and showing it: not placed, cancelled, or the
    // lease that keeps it shown.
    Task<Placement> placeAlone(Attempt& attempt, std::optional<LiveItem> live);
    // Reveals the item's app for a placement and waits 500 ms for it to be drawn, without the checks of
    // `placeAlone`: placed (drawn), not placed (not drawn in time; the lease ended) or cancelled.
    Task<Placement> revealForPlacement(Attempt& attempt);
    // Since when the icon counts as drawn: now when it was drawn during the wait; else the pictures'
    // first sighting, or 1 s before now.
    Instant drawnSince(bool alreadyDrawn, const MenuBarItem& item) const;
    // "its frame fresh after <ms> ms".
    static std::string freshFrameNote(Duration after);
    // On macOS 27, after a reveal that did not draw the icon: when the catalog no longer lists it, notes
    // its process as undrawn and unlisted and marks the attempt retired.
    Task<void> retireIfUnlisted(Attempt& attempt);
    // A macOS 27 system item's plan, made when its open begins (a lease it takes is labelled with that
    // request's quiet state); none below 27, without trust, or for an item the strategies open.
    std::optional<UnitOpen27> planUnitOpen(const MenuBarItem& item);
    // Carries the plan out for `action`; `start` is when the run began. Ends or hands on its lease.
    Task<UnitOpenAnswer> runUnitOpen(UnitOpen27 plan, Action action, std::string displayName,
                                     std::string label, Instant start);
    // The Accessibility frame each icon had when it was last shown alone and fresh.
    const std::unordered_map<MenuBarItemKey, Rect>& soloFrames() const { return soloFrames_; }

private:
    // Shows the icon alone under a new lease and checks where it was drawn.
    Task<Placement> showAlone(Attempt& attempt, std::optional<LiveItem> live, bool unsettled);
    // Whether the live frame is still the remembered solo frame, chained to the chevron or drawn icons.
    Task<bool> isPressableWhereItIs(const Attempt& attempt, const std::optional<LiveItem>& live,
                                    const DrawnSnapshot& drawn);
    // The press answered nothing at all, and the item is Spotlight on macOS 27: `assumedOpened`.
    std::optional<StrategyResult> spotlightAnswer(const StrategyResult& pressed, Attempt& attempt,
                                                  std::shared_ptr<RevealLease> lease) const;
    // Every icon shows and has for 150 ms: hiding inactive and disengaged.
    bool hasShownEverythingFor150ms() const;
    // Notes in the ledger that the unit was not there now.
    void markNotThere(const std::string& unitID);
    std::shared_ptr<RevealLease> appLease(const MenuBarItem& item, bool isQuiet, bool isUnnamed,
                                          const std::string& label) const;

    std::unordered_map<MenuBarItemKey, Rect> soloFrames_;
    // ---- Revealing an icon to click it, or for the person's click; icons macOS never draws ----
    //
    // On macOS 27 `revealThenClick` reveals the icon for a minute (or takes over the lease that showed
    // it alone), waits until the menu bar agent draws it, looks once more for a late open and posts a
    // click at the drawn icon. `revealForClick`, the last strategy, reveals the icon for 8 s, shows the
    // hint under it and leaves the click to the person. A reveal that drew another hidden icon but not
    // this one proves it undrawn: the strategy store notes it per app and screen arrangement, the panel
    // says so in the icon's tooltip, and `start` forgets the note once the icon is drawn again.
public:
    static constexpr Duration kDrawAfterReveal = milliseconds(1500);
    // An icon drawn during the wait is given this long before it is clicked.
    static constexpr Duration kSettleAfterDraw = milliseconds(100);
    static constexpr Duration kForClickLease = std::chrono::seconds(8);
    // The wait for the person's click ends this long before the lease, while the icon still shows.
    static constexpr Duration kClickDeadlineMargin = milliseconds(250);
    static constexpr const char* kRevealForClickEnded = "could not reveal it for a click";
    static constexpr const char* kClickHintKey = "Click the icon to open it";
    static constexpr const char* kRightClickHintKey = "Right-click the icon to open its menu";
    static constexpr const char* kUndrawnTooltipKey =
        "This icon does not appear in the menu bar, so its menu cannot open. It may be turned off in "
        "System Settings › Menu Bar.";
    static constexpr const char* kUndrawnInsteadTooltipKey =
        "This icon does not appear in the menu bar; it may be turned off in System Settings › Menu Bar. "
        "A click opens %@ instead.";

    // The draw wait after a reveal: the item's app's drawn frames, or none. Where the undrawn checks
    // apply, an icon not drawn while another hidden icon was is proven undrawn (noted in the store and
    // the attempt); a drawn one forgets its app's records.
    Task<std::optional<FoundFrames>> waitUntilDrawnAfterReveal(Attempt& attempt);
    // The second line of a panel cell's tooltip for an icon proven undrawn on macOS 27; none otherwise.
    std::optional<std::string> undrawnTooltip(const MenuBarItem& item) const;
    // The `revealThenClick` strategy: `revealThenPress` below macOS 27; on 27 reveal, draw, click.
    Task<StrategyResult> revealThenClick(Attempt& attempt);
    // The `revealForClick` strategy: `awaitingClick` with the lease once the icon shows and the hint is up.
    Task<StrategyResult> revealForClick(Attempt& attempt);
    // This process's launch, as the undrawn records note it.
    std::string launchIdentifier() const;

private:
    // The 27 path of `revealThenClick` once the lease shows the icon.
    Task<StrategyResult> clickRevealed(Attempt& attempt, std::shared_ptr<RevealLease> lease);
    // Where the icon shows once revealed: the drawn frames on 27, the settled bar frame below.
    Task<std::optional<FoundFrames>> revealedForClickFrames(Attempt& attempt);
};

}  // namespace ombrix
