// SeparatorPeek: the divider's peek, one hidden icon brought beside the chevron for a moment while the
// divider keeps hiding the others, so that the icon can be opened.
//
// A peek is one task, started while the divider holds the target: it waits for a quiet bar, reads it,
// checks the icon, then brings it over by a direct move of its window, else by a narrowing (below macOS
// 26, while not switched off) or a brief collapse followed by a ⌘-drag beside the chevron, tried once
// more through a collapse when the drop did not hold. Every ending but the very first refusal passes
// through `finish`, which counts it and logs one line.
//
// Ownership: the divider mechanism owns its one peek and hands it out as its `PeekCapability`; the peek
// reaches the divider through `Divider`, which the mechanism implements, and keeps the mechanism alive
// while a peek runs. The peek's generation is the divider's: a release or a newer apply makes it stale,
// and it asks again after every wait and before every change. Threads: the peek runs on the main thread;
// its tally and its narrowing switch sit behind their own lock and may be read from any thread. The
// lock is never held while calling the divider, except that the narrowing switch is written inside the
// divider's own currency test (`Divider::whileCurrent`), so the divider's lock is always taken first.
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

#include "hiding/hiding_target.h"
#include "hiding/peek_capability.h"
#include "hiding/peek_outcome.h"
#include "menubar/bar_context.h"
#include "menubar/bar_layout_read.h"
#include "menubar/os_version_flags.h"
#include "menubar/program_context.h"
#include "menubar/screen_geometry.h"
#include "menubar/separator_layout.h"
#include "platform/window_list.h"
#include "runtime/clock.h"
#include "runtime/log.h"
#include "runtime/task.h"
#include "separator/moves/menu_bar_activity.h"
#include "separator/moves/separator_currency.h"
#include "separator/moves/separator_drag.h"
#include "separator/moves/separator_move.h"
#include "separator/peek_counts.h"
#include "separator/quiet_bar_sample.h"
#include "separator/settle_wait.h"

namespace ombrix {

class SeparatorBar;

class SeparatorPeek final : public PeekCapability {
public:
    // The quiet gate's pace and limit, and the reuse of a last read.
    static constexpr Duration kQuietPoll = std::chrono::milliseconds(30);
    static constexpr Duration kQuietLimit = std::chrono::milliseconds(800);
    // The direct move's landing poll.
    static constexpr Duration kDirectPoll = std::chrono::milliseconds(10);
    static constexpr Duration kDirectLimit = std::chrono::milliseconds(600);
    // The drag's landing poll: the release counted this long before the pointer shows again, the
    // earliest look that may confirm, how long the bar must hold still, the pace and the limit.
    static constexpr Duration kReleaseLead = std::chrono::milliseconds(40);
    static constexpr Duration kLandingMinimum = std::chrono::milliseconds(250);
    static constexpr Duration kLandingStill = std::chrono::milliseconds(80);
    static constexpr Duration kLandingPoll = std::chrono::milliseconds(10);
    static constexpr Duration kLandingLimit = std::chrono::milliseconds(1500);
    static constexpr double kLandingSlack = 0.5;
    // The divider's right edge must move left by the icon's width less this.
    static constexpr double kPushSlack = 2;
    // A drop that did not hold is tried once more only this early in the peek.
    static constexpr Duration kRetryBefore = std::chrono::milliseconds(2800);
    static constexpr Duration kSettleFirstDelay = std::chrono::milliseconds(100);
    static constexpr const char* kStale = "a release or a newer apply came first";
    static constexpr const char* kNarrowingShowedOther = "a narrowing for a peek showed another hidden icon";

    // What a peek takes from the divider when it starts.
    struct Start {
        uint64_t generation = 0;
        std::shared_ptr<SeparatorBar> bar;
        std::optional<BarLayoutRead> lastRead;
        bool trustsLastRead = false;  // no bar change noted since it was taken
        std::set<std::string> pins;   // pinned keys and pin candidates
        std::unordered_set<SeparatorMove::Subject> unreachable;
        std::optional<std::string> narrowingOff;  // the apply's, else the peek's own
    };

    // The front app's menus, none when they cannot be read, and the notches, for a narrowing plan.
    struct MenusAndNotches {
        std::optional<Rect> menus;
        std::vector<Rect> notches;
    };

    // What the peek needs of the divider that hands it out. Main thread, but for `isCurrent`.
    class Divider {
    public:
        Divider() = default;
        Divider(const Divider&) = delete;
        Divider& operator=(const Divider&) = delete;

        // Inside the divider's lock: when it holds `target` (not latched, expanded, the same keys, a
        // divider), a new generation with the peek in flight; none otherwise. The start's narrowing
        // switch is the apply's.
        virtual std::optional<Start> beginPeek(const HidingTarget& target) = 0;
        // Clears the peek in flight while `generation` is current.
        virtual void endPeek(uint64_t generation) = 0;
        // Runs `write` in the same critical section as the test that `generation` is current and the
        // stop not latched; whether it ran.
        virtual bool whileCurrent(uint64_t generation, const std::function<void()>& write) = 0;
        virtual bool isCurrent(uint64_t generation) const = 0;
        // Keeps a fresh read of the whole bar as the last one while `generation` is current.
        virtual void storePeekRead(uint64_t generation, const BarLayoutRead& read, Instant at) = 0;
        virtual void storeLayout(const SeparatorLayout& layout) = 0;
        // What the synthetic moves ask for currency; holding it keeps the divider alive.
        virtual std::shared_ptr<const SeparatorCurrency> currency() const = 0;
        virtual Task<QuietBarSample> sample(std::optional<BarLayoutRead> lastRead) = 0;
        virtual Task<void> waitAfterOwnChange() = 0;
        virtual Task<SettleWait::Refresh> refresh(BarLayoutRead read) = 0;
        // None when the generation moved on; else the time after the change.
        virtual std::optional<Instant> expand(uint64_t generation, SeparatorBar& bar) = 0;
        virtual std::optional<Instant> collapse(uint64_t generation, SeparatorBar& bar) = 0;
        virtual Task<std::optional<Instant>> narrow(std::shared_ptr<SeparatorBar> bar, double length,
                                                    uint64_t generation) = 0;
        virtual Task<SettleWait::Settling> settle(BarLayoutRead read, SettleWait::Request request) = 0;
        virtual MenusAndNotches menusAndNotches() const = 0;
        virtual bool isButtonDown() const = 0;
        virtual bool hidePointer() = 0;
        virtual void showPointer() = 0;
        virtual void recordUnitMove(const std::string& key, const SeparatorLayout& layout,
                                    const std::set<std::string>& hiddenUnitIDs) = 0;

    protected:
        ~Divider() = default;
    };

    // What the peek uses of the platform and of the program.
    struct Services {
        explicit Services(OSVersionFlags flags) : flags(flags) {}

        OSVersionFlags flags;
        std::shared_ptr<ProgramContext> program;
        std::shared_ptr<SeparatorDrag> drag;
        std::shared_ptr<WindowList> windowList;
        std::shared_ptr<ScreenGeometry> geometry;
        // A fresh read of the whole bar, made on the bar scanner's own queue.
        std::function<Task<BarLayoutRead>(BarContext context)> readBarLayout;
        std::function<std::optional<WindowServerConnection>(WindowNumber window)> windowOwnerConnection;
        // The pointer in top-left screen coordinates; none when it cannot be learned.
        std::function<std::optional<Point>()> pointerLocation;
    };

    SeparatorPeek(Divider& divider, Services services);

    // Brings the icon with `key` beside the chevron while the divider keeps hiding the others; refused
    // at once, with nothing counted or logged, when the divider does not hold `target`.
    Task<PeekOutcome> peek(std::string key, HidingTarget target) override;

    // The tally of peeks so far, and why peeks no longer narrow (none while they may).
    PeekCounts counts() const;
    std::optional<std::string> narrowingOff() const;

    // The finish step every ending but the first refusal passes through: ends the peek in flight while
    // `generation` is current, counts the outcome and logs one line with the notes. Answers the outcome
    // unchanged.
    PeekOutcome finish(PeekOutcome outcome, Instant startedAt, uint64_t generation,
                       const std::vector<std::string>& notes);

    // The verdict with the mouse-up rule left out, as checked right before a change: the program's own
    // drags leave mouse-ups behind.
    static MenuBarActivity::Verdict changeVerdict(MenuBarActivity activity);

private:
    // The icon's own status window, for a direct move.
    struct DirectTarget {
        uint32_t window = 0;
        int32_t connection = 0;
        pid_t appPID = 0;
        pid_t ownerPID = 0;
    };

    // The running values of one peek, handed on from stage to stage.
    struct Run {
        std::string key;
        HidingTarget target;
        Instant startedAt;
        Start start;
        std::set<std::string> hiddenKeys;  // lower-cased
        std::vector<std::string> notes;    // logged after the outcome
        BarLayoutRead read;                // the marked read every stage uses
        SettleWait::Refresh current;       // the latest layout and status windows
        double itemWidth = 0;              // in the layout of the checks
        std::optional<DirectTarget> direct;
        bool moved = false;  // a direct move was made that did not land
        // Bringing the icon into view, and the drag.
        PeekTier tier = PeekTier::collapse;
        bool narrowed = false;
        bool secondDrop = false;
        Rect rememberedSeparator;
        std::optional<Instant> collapsedAt;
        int64_t othersShownSum = 0;
    };

    Task<PeekOutcome> afterStart(Run run);
    // Each tier answers an ending, or none to go on (see the tier).
    Task<std::optional<PeekOutcome>> directTier(Run& run);                   // none: hand over
    Task<std::optional<PeekOutcome>> handOver(Run& run);                     // always an ending
    Task<std::optional<PeekOutcome>> narrowingTier(Run& run, bool& inView);  // none: collapse
    Task<std::optional<PeekOutcome>> collapseTier(Run& run);                 // none: drag
    Task<std::optional<PeekOutcome>> dragTier(Run& run);                     // none: retry collapsed
    // The values the brief-collapse tier starts from when entered from outside it.
    static void enterCollapse(Run& run, bool narrowed);

    // A peek that found its generation replaced or the stop latched.
    PeekOutcome stale(const Run& run, bool leftShown);
    // A peek that gives up after it changed the bar: expands the divider again for its generation, then
    // refuses with `reason`, or with the stale reason when the expand did not take place.
    Task<PeekOutcome> reexpandAndRefuse(const Run& run, std::string reason, bool leftShown);
    // The icon's own window, when a direct move can be aimed at it on this macOS.
    std::optional<DirectTarget> directTarget(const Run& run) const;
    // Marks the other icons the peek must not move as pinned in `read`.
    static void markPins(BarLayoutRead& read, const std::string& key, const Start& start,
                         const HidingTarget& target, const std::set<std::string>& hiddenKeys);
    // The line `finish` logs.
    static std::string line(const PeekOutcome& outcome, int64_t elapsedMilliseconds,
                            const std::vector<std::string>& notes);

    Divider& divider_;
    Services services_;
    Logger log_;
    mutable std::mutex mutex_;
    PeekCounts counts_;
    std::optional<std::string> narrowingOff_;
};

}  // namespace ombrix
