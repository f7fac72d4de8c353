// ItemOpener: opens the menu of a hidden menu bar icon as if the person had clicked it. Callers ask with
// `open` and stop everything with `cancel`; the newest request always wins. The opener keeps the requests,
// the run and its strategy loop and the attempt records. What an open reads at the moment it acts
// (`OpenerReads`), its presses (`OpenerPresses`), its posted click (`OpenerClick`), what stays revealed
// after it (`OpenerHolds`) and the app opened instead of an icon macOS never draws (`SubstituteApps`) are
// collaborators it owns; the strategies it tries are objects over the kit it hands them
// (`OpenerStrategies`), which holds those weakly and never reaches back into the opener.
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
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalog/menu_bar_catalog.h"
#include "catalog/running_apps_monitor.h"
#include "catalog/system_item_ledger_store.h"
#include "config/preferences.h"
#include "hiding/controller/hiding_controller.h"
#include "menubar/menu_bar_item.h"
#include "menubar/menu_session_monitor.h"
#include "menubar/os_version_flags.h"
#include "menubar/program_context.h"
#include "opening/open_attempt.h"
#include "opening/open_strategy_store.h"
#include "opening/opened_item_pictures.h"
#include "opening/opener_click.h"
#include "opening/opener_holds.h"
#include "opening/opener_leases.h"
#include "opening/opener_presses.h"
#include "opening/opener_reads.h"
#include "opening/reveal_hint_presenter.h"
#include "opening/strategy_kit.h"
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
#include "runtime/log.h"
#include "runtime/observation.h"
#include "runtime/task.h"

namespace ombrix {

class ItemOpener : public std::enable_shared_from_this<ItemOpener> {
public:
    using Action = OpenAction;
    using Attempt = OpenAttempt;
    using OpenOutcome = ombrix::OpenOutcome;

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
        // The coordinator that pictures the icons an open revealed, asked for as an open needs it (the
        // application builds it after the opener); none, or none answered, takes no picture.
        std::function<std::shared_ptr<CaptureCoordinator>()> captures;

        // Takes the platform's services above from `platform`.
        Environment& readingFrom(const Platform& platform);
    };

    // What only the holds use; the session monitor, the strategies and the version come with the
    // environment.
    struct HoldServices {
        // The caption asking for the person's click; none shows nothing.
        std::shared_ptr<RevealHintPresenter> hint;
    };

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
        // Makes the strategies over the kit the opener hands them; none: the program's own.
        std::function<std::shared_ptr<StrategyRunner>(const StrategyKit&)> strategies;
    };

    explicit ItemOpener(Environment environment);
    ItemOpener(Environment environment, HoldServices holds);
    ItemOpener(Environment environment, HoldServices holds, RequestServices requests);
    ItemOpener(const ItemOpener&) = delete;
    ItemOpener& operator=(const ItemOpener&) = delete;
    ItemOpener(ItemOpener&&) = delete;
    ItemOpener& operator=(ItemOpener&&) = delete;
    ~ItemOpener();

    // At launch, and again after every change of the catalog's snapshot (macOS 27 only): forgets the
    // undrawn records of apps whose icon the snapshot shows drawn. Only the newest call re-arms.
    void start();

    // Opens the item's menu as if the person had clicked it. Never fails otherwise than by its outcome;
    // a cancellation of the calling task cancels the run too.
    //
    // `open` is the one request: it supersedes the request before it (its run and its hold are
    // cancelled, and what they still finish is dropped by the generation check), starts one run task,
    // and hands the hold its run returned to the holds. The run refreshes the item from the catalog,
    // checks Accessibility and the owner process, orders the strategies (a learned one first), tries them
    // one after the other on one `Attempt`, learns from the answer and, when nothing opened, looks once
    // more for a late open or opens the app listed for an icon macOS never draws. Every lease the run
    // holds ends before it returns, or travels on in its hold.
    Task<OpenOutcome> open(MenuBarItem item, Action action, bool quiet);
    // Ends the current run and hold at once; `isBusy` becomes false.
    void cancel();

    // True from the start of an open until it ended without a hold or its hold ended. Observable: a read
    // inside an observation tracking hears of the next change.
    bool isBusy() const { return isBusy_.get(); }
    // Whether the current open placed the icon alone, or pressed it beside the chevron; an attempt of
    // an older open writes neither.
    bool lastOpenWasPlaced() const { return currentAttempt_ && currentAttempt_->placed; }
    bool lastOpenWasPeeked() const { return currentAttempt_ && currentAttempt_->peeked; }
    // The second line of a panel cell's tooltip for an icon proven undrawn on macOS 27; none otherwise.
    std::optional<std::string> undrawnTooltip(const MenuBarItem& item) const;

private:
    struct RunState;

    // Every end of a lease still in force when the opener goes away.
    static constexpr const char* kOpenerGone = "the opener went away";
    // The late-open watch after the loop waits this long for an icon proven undrawn before it.
    static constexpr Duration kUndrawnLateWatch = milliseconds(400);

    // A new request supersedes the last: raises `generation_` and notes whether it is quiet and whether
    // the item is a system item, stops the running hold, takes the hint down and marks the opener busy.
    // Answers the request's generation.
    int64_t beginRequest(const MenuBarItem& item, bool quiet);
    // What a request does once its run answered.
    void finishRun(OpenRunResult result, MenuBarItem item, Action action, int64_t generation);
    // What a request does with the hold its run produced: a stale one's lease ends at once ("a newer
    // open started"); without a hold the opener is idle again; otherwise the hold starts, asking only
    // whether its request is still the newest. Only the hold of the current request clears `isBusy`.
    void startHold(std::optional<OpenHold> hold, MenuBarItem item, Action action, int64_t generation);
    void finishHold(int64_t generation);
    bool isQuiet() const { return quietGeneration_ == generation_; }
    bool isUnitOpen() const { return unitGeneration_ == generation_; }
    bool usesRestrictionService() const { return env_.flags.usesRestrictionService(); }
    void setBusy(bool busy);

    // The body of one open, on the attempt its request began.
    Task<OpenRunResult> run(MenuBarItem item, Action action, std::optional<UnitPlan> plan,
                            std::shared_ptr<Attempt> attempt);
    // The strategies of the order, one after the other, then the end of the run.
    Task<OpenRunResult> tryStrategies(Attempt& attempt, std::vector<OpenStrategy> order,
                                      std::shared_ptr<RunState> state);
    Task<OpenRunResult> endOfRun(Attempt& attempt, std::shared_ptr<RunState> state);
    Task<StrategyResult> runStrategy(OpenStrategy strategy, Attempt& attempt);
    // Notes in the strategy store whether `strategy` worked, for primary opens the task still runs.
    Task<void> learn(OpenStrategy strategy, bool worked, Action action, std::string key);
    // The name the person knows the icon by, for texts.
    std::string displayName(const MenuBarItem& item) const;
    // One pass of `start`: the records of apps the snapshot shows drawn are forgotten.
    void forgetRecordsOfDrawnIcons();

    // What the holds, the app opened instead and the strategies read, from the environment, the hold
    // services and the request services.
    static OpenerHolds::Services holdServices(const Environment& environment, const HoldServices& holds);
    SubstituteApps::Services substituteServices() const;
    StrategyServices strategyServices(std::shared_ptr<RevealHintPresenter> hint) const;

    Environment env_;
    // The click and its waits; the opener is its only owner, so nothing clicks for an opener that went.
    std::shared_ptr<OpenerClick> click_;
    // Every lease the opener and its strategies took, ended should the opener go while one is in force.
    std::shared_ptr<OpenerLeases> leases_ = std::make_shared<OpenerLeases>();
    std::shared_ptr<OpenerReads> reads_;
    std::shared_ptr<OpenerPresses> presses_;
    std::shared_ptr<OpenedItemPictures> pictures_;
    Logger log_;
    std::shared_ptr<OpenerHolds> holds_;
    RequestServices requests_;
    std::unique_ptr<SubstituteApps> substitutes_;
    std::shared_ptr<StrategyRunner> strategies_;

    int64_t generation_ = 0;
    std::optional<int64_t> quietGeneration_;
    std::optional<int64_t> unitGeneration_;
    Observable<bool> isBusy_{false};
    int64_t drawWatchGeneration_ = 0;
    std::optional<TaskHandle> operation_;
    // The newest request's attempt, which its run fills in.
    std::shared_ptr<Attempt> currentAttempt_;
};

}  // namespace ombrix
