// SeparatorMechanism: the hiding mechanism below macOS 27. It owns the divider (`SeparatorBar`) and
// hides icons by keeping them left of it and expanding it to 10000 points; a release collapses it and
// every icon shows again.
//
// One generation number orders everything: each apply, peek and release raises it, and an apply or a
// peek goes on only while its own number is current and the stop is not latched (`isCurrent`), asking
// again after every wait and before every change. A release never waits for an older task: it raises
// the number, collapses the divider and ends a pending synthetic press.
//
// Ownership: the application makes the program's one instance at launch and keeps it for the life of
// the process. Tests build their own over a simulated Mac. What it keeps from one apply to the next
// (pins, reach, postponement, back-off, narrowing) is a `SeparatorMemory` inside its state; read it
// through `memory()`. Threads: the whole state record lives behind one mutex. Every write made for an apply
// or a peek happens in the same critical section as its currency test. No critical section waits, touches the
// status item, posts events, logs or calls an observer; beginning the power activity is the one outside call
// made inside one, and ending it always happens after the lock is left. `release`, `clearStopLatch`,
// `addReleaseObserver`, `barMayHaveChanged` and the read-only properties may be called from any thread;
// `release` never waits for the main thread: work that needs the main thread (collapsing, the mark) runs at
// once on the main thread and is queued from any other. Release leaves the state lock before it ends a
// pending synthetic press under the press slot's lock. The divider, the placing task and the settle waits run
// on the main thread. The mechanism cancels none of its tasks; a wait or loop whose task was cancelled anyway
// ends as if its generation had moved on (a cancelled sleep ends at once, with no time passing).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "hiding/hiding_mechanism.h"
#include "hiding/peek_outcome.h"
#include "hiding/quiet_rule.h"
#include "hiding/separator_verification.h"
#include "menubar/bar_context.h"
#include "menubar/bar_layout_read.h"
#include "menubar/os_version_flags.h"
#include "menubar/program_context.h"
#include "menubar/screen_geometry.h"
#include "menubar/separator_layout.h"
#include "menubar/status_window.h"
#include "menubar/system_item_units.h"
#include "platform/accessibility.h"
#include "platform/platform.h"
#include "platform/window_list.h"
#include "platform/workspace.h"
#include "runtime/clock.h"
#include "runtime/log.h"
#include "runtime/task.h"
#include "separator/menu_bar_owner_reader.h"
#include "separator/menu_sessions.h"
#include "separator/moves/menu_bar_activity.h"
#include "separator/moves/separator_currency.h"
#include "separator/moves/separator_drag.h"
#include "separator/moves/separator_move.h"
#include "separator/moves/separator_wait.h"
#include "separator/panel_state.h"
#include "separator/peek_counts.h"
#include "separator/quiet_bar_sample.h"
#include "separator/quiet_bar_sampler.h"
#include "separator/separator_apply_record.h"
#include "separator/separator_apply_report.h"
#include "separator/separator_bar.h"
#include "separator/separator_memory.h"
#include "separator/separator_peek.h"
#include "separator/settle_wait.h"

namespace ombrix {

class SeparatorMechanism final : public HidingMechanism,
                                 public SystemItemMoves,
                                 public SeparatorCurrency,
                                 public std::enable_shared_from_this<SeparatorMechanism>,
                                 private SeparatorPeek::Divider {
public:
    static constexpr const char* kActivityReason = "Ombrix is hiding menu bar items";
    // The placing task tests at once, then after this delay, doubling up to `kPlacingDelayLimit`.
    static constexpr Duration kFirstPlacingDelay = std::chrono::milliseconds(100);
    static constexpr Duration kPlacingDelayLimit = std::chrono::seconds(5);
    // How far a status window may be from the divider's frame and its display's top and still be it.
    static constexpr double kPlacedTolerance = 2;
    // The tallest a status window in the bar is.
    static constexpr double kStatusWindowMaxHeight = 50;

    // What the mechanism uses of the platform and of its neighbours.
    struct Environment {
        explicit Environment(OSVersionFlags flags) : flags(flags) {}

        // The running macOS.
        OSVersionFlags flags;
        // The running program's own records: its status items and the instant it last changed them.
        std::shared_ptr<ProgramContext> program;
        // The program's synthetic moves.
        std::shared_ptr<SeparatorDrag> drag;
        std::shared_ptr<StatusBar> statusBar;
        std::shared_ptr<WindowList> windowList;
        std::shared_ptr<ProcessActivities> activities;
        std::shared_ptr<ScreenGeometry> geometry;
        // Ends a synthetic press that has not been let go, under the press slot's own lock; empty until
        // the synthetic moves exist. Called without the state lock held.
        std::function<void()> releasePendingPress;
        // Whether the panel is open; closed while none. The application makes the panel after the
        // mechanism and hands over what answers for it (`PanelState`).
        std::shared_ptr<const PanelState> panel;
        // A system item's visibility default as text, and one pid per owner process of a unit: read
        // just before a system item moves, so a later removal by macOS can be traced to the move.
        std::function<std::string(const SystemItemUnits::VisibilityDefault&)> systemPreferenceValue;
        std::function<std::vector<pid_t>(const std::string& unitID)> systemItemOwnerPIDs;
        // What the quiet-bar sample reads of the person's input, the running apps and the session.
        std::shared_ptr<HIDState> hidState;
        std::shared_ptr<Windows> windows;          // the pointer and the pressed buttons
        std::shared_ptr<Application> application;  // the modifier keys held
        std::shared_ptr<LoginSession> loginSession;
        std::function<std::vector<RunningApplicationRef>()> runningApplications;
        // The pointer in top-left screen coordinates, as an event made without a source reads it; none
        // when no such event can be made.
        std::function<std::optional<Point>()> pointerLocation;
        // The menu session monitor's answers; no own menu and no other app's menu while none. The
        // application makes the monitor after the mechanism and hands over what answers for it.
        std::shared_ptr<const MenuSessions> menuSessions;
        // A fresh read of the whole bar, made on the bar scanner's own queue.
        std::function<Task<BarLayoutRead>(BarContext context)> readBarLayout;
        // The window server connection that owns a window; none when it cannot be learned.
        std::function<std::optional<WindowServerConnection>(WindowNumber window)> windowOwnerConnection;
        // Hides the pointer on the main display where the window server lets a background app do so,
        // answering whether it did; shows it again. Main thread.
        std::function<bool()> hidePointer;
        std::function<void()> showPointer;
        // The menu bar's owner and the Accessibility reads of its menus, for narrowing.
        std::shared_ptr<Workspace> workspace;
        std::shared_ptr<Accessibility> accessibility;
    };

    // The newest system item moves kept for the hiding controller.
    static constexpr size_t kUnitMovesKept = 32;

    using Postponed = SeparatorMemory::Postponed;
    using Reach = SeparatorMemory::Reach;

    using ApplyRecord = SeparatorApplyRecord;
    using Report = SeparatorApplyReport;

    // The quiet-bar sample.
    using Sample = QuietBarSample;

    // The mechanism's whole state, behind one mutex.
    struct State {
        std::shared_ptr<SeparatorBar> bar;
        uint64_t generation = 0;
        bool stopLatched = false;
        bool isExpanded = false;  // expanded or narrowed
        std::optional<Instant> expandedAt;
        bool applyInFlight = false;  // an apply or a peek runs
        std::optional<HidingTarget> held;
        std::optional<Date> sessionReturnedAt;
        // What is kept from one apply to the next: the last read, pins, reach, postponement, back-off,
        // narrowing and the last apply's record.
        SeparatorMemory memory;
        std::optional<SeparatorLayout> lastLayout;
        std::optional<ProcessActivityToken> activity;
        std::vector<SystemItemUnits::Move> unitMoves;
    };

    // What an apply takes when it begins.
    struct Start {
        uint64_t generation = 0;
        std::optional<HidingTarget> previous;
        bool wasExpanded = false;
        std::shared_ptr<SeparatorBar> bar;
        std::optional<Postponed> postponed;
        std::optional<BarLayoutRead> lastRead;
        std::optional<Instant> lastReadAt;
        bool barChanged = false;
        std::optional<SeparatorWait> wait;
        int interruptions = 0;
        std::optional<Instant> interruptedAt;
    };

    using Refresh = SettleWait::Refresh;
    using Settling = SettleWait::Settling;
    using SettleRequest = SettleWait::Request;

    // Always owned by a shared pointer: the placing task holds it weakly.
    explicit SeparatorMechanism(Environment environment);
    static Environment environment(const Platform& platform, OSVersionFlags flags,
                                   std::shared_ptr<ProgramContext> program);
    // What the divider's quiet-bar sampler reads, taken from its environment.
    static QuietBarSampler::Input samplerInput(const Environment& env);

    // HidingMechanism.
    std::string name() const override;
    std::optional<std::string> availabilityProblem() const override;
    bool isEngaged() const override;
    bool isStopLatched() const override;
    Task<ApplyOutcome> apply(HidingTarget target) override;
    bool holds(const HidingTarget& target) const override;
    void release(ReleaseReason reason) override;
    void clearStopLatch() override;
    // Main thread: creates the divider once and starts the task that waits for macOS to place it.
    void install() override;
    Task<OwnIconAnswer> ownIconProblem() override;
    std::vector<std::string> diagnosticLines() const override;
    void barMayHaveChanged(BarChange change) override;
    bool movesIcons() const override { return true; }
    SeparatorPeek* peekCapability() override { return &peek_; }
    SystemItemMoves* systemItemMoves() override { return this; }

    // SystemItemMoves.
    std::vector<SystemItemUnits::Move> takeUnitMoves() override;
    // The pinned keys now, read under the lock.
    std::set<std::string> pinnedKeys() const override;
    void forgetPins() override;

    bool isCurrent(uint64_t generation) const override;
    bool isExpanded() const;
    // Whether an apply or a peek is under way (nothing else tells while the divider is expanded).
    bool isApplyInFlight() const;
    // What the divider keeps from one apply to the next, as it stands now: a copy taken under the lock.
    SeparatorMemory memory() const;
    // Before an item moves: when it is a system item the target hides and its unit has a visibility
    // default on this macOS, records the move with the default's value now (the newest 32 are kept).
    void recordUnitMove(const std::string& key, const SeparatorLayout& layout,
                        const std::set<std::string>& hiddenUnitIDs) override;

    // What the drag phase hands over when the person took the mouse during its drags.
    struct Interruption {
        std::string reason;
        uint64_t generation = 0;
        std::set<std::string> hiddenKeys;
        std::set<std::string> loweredKeys;
        HidingTarget target;
        Start start;
        bool narrowed = false;  // the divider was narrowed for the drags and reached its length
        BarLayoutRead read;
        SeparatorLayout baseline;  // the drag phase's latest layout
        Instant startedAt;         // when the apply began
    };

    // ---- The apply's frame: what one apply carries from phase to phase. The phases take it by
    // reference from the apply's own task; nothing else sees it.
    struct ApplyRun {
        Instant startedAt;
        HidingTarget target;
        std::set<std::string> hiddenKeys;   // as the target names them
        std::set<std::string> loweredKeys;  // the same, lower-cased
        QuietRule rule = QuietRule::requested;
        Start start;
        Report report;
        BarLayoutRead read;                // the apply's fresh read, which every re-read refreshes
        SeparatorLayout layout;            // the read's layout with the pins marked
        Instant readAt;                    // when the read began
        std::vector<SeparatorMove> moves;  // the planned moves
        // The latest re-read after the first read; none while nothing was re-read.
        std::optional<SeparatorLayout> latestLayout;
        bool directMoved = false;  // some icon was moved by this apply
        bool narrowed = false;     // the divider is narrowed by this apply

        uint64_t generation() const { return start.generation; }
    };

    // What the placement check reads on the main thread.
    struct Placement {
        bool reshown = false;  // macOS had hidden the divider and it was shown again
        bool isPlaced = false;
        double age = 0;  // seconds since the divider was created
        BarContext context;
    };

    // The newest of the back-offs after the person took the mouse during moves.
    static constexpr Duration kRequestedBackOff = SeparatorMemory::kRequestedBackOff;
    static constexpr const char* kBackOffReason = "moves back off after the person took the mouse";
    // An apply whose divider is missing from the bar is put off, not failed, this long after creation.
    static constexpr double kPlacementGraceSeconds = 5;

    // How a run of direct moves ended, and what it moved.
    struct DirectRun {
        enum class Kind { interrupted, done, superseded };
        Kind kind = Kind::done;
        std::string reason;                   // interrupted
        std::optional<std::string> evidence;  // interrupted
        std::optional<std::string> stopped;   // done: why the run stopped early
        std::set<std::string> moved;          // keys whose direct move went through, landed or not
        std::optional<Instant> lastMovedAt;
        std::optional<std::string> unlanded;  // the key that twice did not land
    };
    // A direct move lands when the icon shows on its side and two polls in a row find the same frame,
    // within this long of the move's return; a move gets two attempts.
    static constexpr Duration kDirectLandingDeadline = std::chrono::milliseconds(600);
    static constexpr Duration kDirectLandingPoll = std::chrono::milliseconds(10);

    // What the direct-move phase hands to the narrowing or brief-collapse phase after a run.
    struct DirectMoveHandOff {
        // The planned subjects that did not land directly (the chevron always among them when planned).
        std::unordered_set<SeparatorMove::Subject> remaining;
        Refresh refresh;  // the read right after the run
        std::optional<Instant> lastMovedAt;
        Instant readAt;  // when the run was over
        std::optional<std::string> unlanded;
        int movedCount = 0;
    };

    // What the narrowing or brief-collapse phase hands to the ⌘-drag phase.
    struct DragHandOff {
        bool narrowed = false;
        double narrowedLength = 0;
        double dropX = 0;
        bool collapsed = false;
        bool collapseSettled = false;
        std::optional<Rect> menus;
        int movedCount = 0;
        Refresh current;
        Sample sample;
    };

    // What the verification decides about what the mechanism holds.
    enum class AfterVerify { notCurrent, holdTarget, collapseAll, keepPrevious };

    // What the read-time pin bookkeeping is given, for the apply of `generation`, and answers.
    struct PinInputs : SeparatorMemory::PinInputs {
        uint64_t generation = 0;
    };
    using PinAnswer = SeparatorMemory::PinAnswer;
    static constexpr Duration kPinConfirmAfter = SeparatorMemory::kPinConfirmAfter;
    static constexpr Duration kPinLookInterval = std::chrono::milliseconds(100);
    // A read counts for pins only when the own change is at least this old.
    static constexpr Duration kTrustedAfterChange = std::chrono::seconds(1);

    // The result of a landing wait after a ⌘-drag.
    struct Landing {
        Refresh last;
        bool landed = false;
    };
    static constexpr Duration kLandingDeadline = std::chrono::seconds(1);
    static constexpr Duration kLandingPoll = std::chrono::milliseconds(20);
    // The short wait of a narrowed divider for the buttons to go up before it expands.
    static constexpr Duration kButtonsUpDeadline = std::chrono::seconds(1);
    static constexpr Duration kButtonsUpPoll = std::chrono::milliseconds(20);
    static constexpr Duration kExpandFirstDelay = std::chrono::milliseconds(100);

    // The reason moves wait after the person took the mouse, while the back-off lasts.
    static std::optional<std::string> moveBackOff(const Start& start, QuietRule rule, Instant now);
    static AfterVerify holdAfterVerify(State& state, uint64_t generation,
                                       const SeparatorVerification& verification, const HidingTarget& target,
                                       const std::optional<HidingTarget>& previous);
    // The memory's pin bookkeeping while the generation is current; else its marks, unchanged.
    static PinAnswer updatePins(State& state, const PinInputs& inputs);
    // Marks `isPinned` on the items the pins, the undecided owners, the peeked keys, the pending units
    // and the stale keys of the read name.
    static void markPins(SeparatorLayout& layout, const std::set<std::string>& pins,
                         const HidingTarget& target, const std::set<std::string>& loweredKeys,
                         const BarLayoutRead& read);

    static std::string applyRecordText(const ApplyRecord& record, Instant now);
    static std::string peekCountsText(const PeekCounts& counts);
    // The diagnostics lines over what the divider remembers, from "Last full read" on: the last read,
    // the last apply, narrowing, the peeks, the wait, and while moves back off, when they may go again.
    static std::vector<std::string> memoryLines(const SeparatorMemory& memory, const OSVersionFlags& flags,
                                                const PeekCounts& peeks,
                                                const std::optional<std::string>& peekNarrowingOff,
                                                Instant now);

    static std::string resultText(const ApplyOutcome& outcome, bool quietNotes);

    // The verdict on the sample's activity; when busy, the sample's evidence goes into the report.
    static MenuBarActivity::Verdict busyVerdict(const Sample& sample, bool needsMoves, QuietRule rule,
                                                Report& report);
    // When a hidden bar alone stands against the apply, whether to go ahead: judged by the age of the
    // start's last read and the length of its ongoing wait.
    static bool toleratesHiddenBar(const MenuBarActivity& activity, bool needsMoves, QuietRule rule,
                                   const Start& start, Instant now);

    // Whether macOS shows a window at the divider's frame in a menu bar: the first display that a
    // window overlaps horizontally, with its top within 2 points, decides that window; it is the
    // divider when its minX and width are each within 2 points of the frame's.
    static bool isBarPlaced(const std::optional<Rect>& divider, const std::vector<StatusWindow>& windows,
                            const std::vector<Rect>& displays);
    // None when the read knows neither own window; else whether one of them (the chevron's first) is
    // listed and lies in a menu bar. False means the menu bar is hidden.
    static std::optional<bool> ownWindowsInBar(const BarLayoutRead& read,
                                               const std::vector<StatusWindow>& windows,
                                               const std::vector<Rect>& bars);
    // The first display holding the point one point left of the rect's right edge, at its middle.
    static std::optional<Rect> displayUnderRightEnd(const Rect& rect, const std::vector<Rect>& displays);

    // Texts of the evidence and log lines.
    static std::string frameText(const std::optional<Rect>& frame);
    static std::string windowText(const StatusWindow& window);
    static std::string windowText(std::optional<uint32_t> id, const std::vector<StatusWindow>& windows);
    static std::string barOutOfViewText(const BarLayoutRead& read, const std::vector<StatusWindow>& windows);
    // "a system item" for a system item, "chevron x 1200 w 40", or the key and its frame text.
    static std::string subjectText(const SeparatorMove::Subject& subject, const SeparatorLayout& layout);
    // The subjects' texts, then the divider's frame and the displays, for the log line about subjects
    // the drags could not reach.
    static std::string unreachableText(const std::vector<SeparatorMove::Subject>& subjects,
                                       const SeparatorLayout& layout);
    // How the drags made room: "narrowing" or "collapse".
    static std::string phaseText(bool narrowed);
    // "240 ms" when settled, "not after 1003 ms" when not.
    static std::string settleText(const Settling& settling) { return SettleWait::text(settling); }

private:
    // The apply's phases and the steps the apply and the peek build on: only the mechanism and,
    // through `SeparatorPeek::Divider`, its peek call them.
    // Inside the caller's own use of the state: none while the stop is latched, else a new generation
    // with the apply in flight.
    std::optional<Start> beginApply();
    // Main thread: one re-reading of the bar, stored as the latest layout.
    Task<Refresh> refresh(BarLayoutRead read) override;
    // Narrowing or brief collapse: entry A after a run of direct moves, entry B at the choice.
    Task<ApplyOutcome> narrowOrCollapseAfterDirectMoves(ApplyRun& run, DirectMoveHandOff handOff);
    Task<ApplyOutcome> narrowOrCollapse(ApplyRun& run);
    // The ⌘-drags, after a fresh sample of the bar.
    Task<ApplyOutcome> enterCommandDrags(ApplyRun& run, DragHandOff handOff);
    Task<ApplyOutcome> commandDragPhase(ApplyRun& run, DragHandOff handOff);
    // Every ending of an apply: keeps the quiet-bar wait, records the apply as the last one, clears the
    // apply in flight while it is current, and logs its one line (at debug while a wait repeats the same
    // reason and nothing moved). Answers the outcome unchanged.
    ApplyOutcome logStep(ApplyOutcome outcome, Instant start, uint64_t generation, Report& report,
                         const std::set<std::string>& hiddenKeys, const HidingTarget& target);
    // Main thread. When the generation is current: expanded (and the power activity begun when none is
    // held), the divider made 10000 points long when placed; the time after the change. None otherwise.
    std::optional<Instant> expand(uint64_t generation, SeparatorBar& bar) override;
    // Narrowing: when the generation is current, the divider counts as expanded (keeping the instant of
    // an expansion already in place) and is made `length` points long when placed; the time after the
    // change. None otherwise.
    Task<std::optional<Instant>> narrow(std::shared_ptr<SeparatorBar> bar, double length,
                                        uint64_t generation) override;
    // Main thread. When the generation is current: collapsed, the divider's collapsed look when placed,
    // and the power activity ended; the time after the change. None otherwise.
    std::optional<Instant> collapse(uint64_t generation, SeparatorBar& bar) override;
    // Sleeps until `kUnstableAfterChange` after the own-change instant; at once before any stamp.
    Task<void> waitAfterOwnChange() override;
    // The settle wait over this mechanism's readings; a release ends it at its next reading.
    Task<Settling> settle(BarLayoutRead read, SettleRequest request) override;
    // The planned moves without those of the skipped subjects.
    static std::vector<SeparatorMove> reachableMoves(
        const SeparatorLayout& layout, const std::set<std::string>& hiddenKeys,
        const std::unordered_set<SeparatorMove::Subject>& skipping);
    // The target's hidden bundle identifiers and unit identifiers, lower-cased.
    static std::set<std::string> lowercasedKeys(const HidingTarget& target);
    // Hands the outcome to the log step with the run's values and answers it.
    ApplyOutcome endApply(ApplyRun& run, ApplyOutcome outcome);
    // Main thread: shows the divider again when macOS hid it, and reads its placement.
    Placement readPlacement();
    // While the generation is current (the stop latch not consulted): no longer expanded, nothing held,
    // the power activity ended.
    void forgetExpansion(uint64_t generation);
    void storeLayout(const SeparatorLayout& layout) override;
    static void dropHeldAndPostpone(State& state, const std::set<std::string>& keys);
    // Counts the interruption and puts the apply off with moves needed; holds what was held before.
    static void noteInterruption(State& state, Instant at, const std::set<std::string>& loweredKeys,
                                 const Start& start);
    // Whether a left, right or centre mouse button is down in the HID state.
    bool isButtonDown() const override;
    // Main thread: hides the pointer where allowed (true when hidden), and shows it again.
    bool hidePointer() override;
    void showPointer() override;
    // The child task of one ⌘-drag: runs the drag and leaves its result in the box.
    static Task<void> commandDragTask(std::shared_ptr<SeparatorDrag> drag, SeparatorMove move,
                                      std::shared_ptr<const SeparatorCurrency> mechanism, uint64_t generation,
                                      Point home, std::shared_ptr<std::optional<SeparatorDrag::Result>> box);
    // The phases, in the order they follow each other.
    // After the read: stores it, keeps the pins, plans, gates and moves icons directly.
    Task<ApplyOutcome> directMovePhase(ApplyRun& run);
    Task<DirectRun> runDirectMove(ApplyRun& run);
    // The choice between narrowing and a brief collapse, and the change, for the moves still needed.
    Task<ApplyOutcome> chooseNarrowingOrCollapse(ApplyRun& run, Refresh current,
                                                 std::vector<SeparatorMove> moves, bool unsettled,
                                                 int movedCount);
    // The stage after the move phases: clears the postponement, then expands (after the buttons go up
    // when narrowed), verifies in place, or checks the bar is quiet and expands.
    Task<ApplyOutcome> expandStage(ApplyRun& run);
    Task<ApplyOutcome> verifyInPlace(ApplyRun& run);
    Task<ApplyOutcome> quietCheckThenExpand(ApplyRun& run);
    // From the expand step on, without a quiet check.
    Task<ApplyOutcome> expandSettleVerify(ApplyRun& run);
    Task<ApplyOutcome> verifyAndDecide(ApplyRun& run, const SeparatorLayout& layout);
    // Samples every 0.02 s for at most 1 s while a button is down or a ⌘-drag pends.
    Task<void> waitForButtonsUp(ApplyRun& run);
    Task<Landing> waitForWindowLanding(ApplyRun& run, const SeparatorMove& move);
    // Looks at once and every 0.02 s until `landed` holds, 1 s passed or the apply is no longer current.
    Task<Landing> waitForLanding(ApplyRun& run, std::function<bool(const Refresh&)> landed);
    Task<Landing> waitForSideLanding(ApplyRun& run, const SeparatorMove& move);
    // Diagnostics texts.
    static std::string heldText(const std::optional<HidingTarget>& held);
    static std::string peekNarrowingText(const OSVersionFlags& flags,
                                         const std::optional<std::string>& narrowingOff,
                                         const std::optional<std::string>& peekNarrowingOff);
    // Counts the interruption and puts the apply off; puts the divider back the way the person had it
    // (collapsed with nothing hidden before, expanded again over what was hidden when the bar allows);
    // ends through the log step.
    Task<ApplyOutcome> recoverFromInterruption(Interruption interruption, Report& report);
    // The sampler's quiet sample, with the session's last return on record.
    Task<Sample> quietSample(bool needsMoves, std::optional<BarLayoutRead> lastRead, QuietRule rule);
    std::optional<Date> sessionReturnedAt() const;
    // The quiet-bar sample with the session's last return on record; `lastRead` finds the own windows
    // and the apps with icons.
    Task<Sample> sample(std::optional<BarLayoutRead> lastRead) override;

    // What the peek uses of the divider.
    std::optional<SeparatorPeek::Start> beginPeek(const HidingTarget& target) override;
    void endPeek(uint64_t generation) override;
    bool whileCurrent(uint64_t generation, const std::function<void()>& write) override;
    void storePeekRead(uint64_t generation, const BarLayoutRead& read, Instant at) override;
    std::shared_ptr<const SeparatorCurrency> currency() const override { return shared_from_this(); }
    SeparatorPeek::MenusAndNotches menusAndNotches() const override;
    static SeparatorPeek::Services peekServices(const Environment& env);

    static Task<void> placeBar(std::weak_ptr<SeparatorMechanism> self, std::shared_ptr<SeparatorBar> bar);
    bool placedTest(const std::optional<Rect>& divider) const;
    // Runs `step` on the main thread: at once when called there, else queued.
    static void onMainThread(std::function<void()> step);

    Environment env_;
    Logger log_;
    mutable std::mutex mutex_;
    State state_;
    QuietBarSampler sampler_;
    MenuBarOwnerReader owners_;
    SeparatorPeek peek_;
};

}  // namespace ombrix
