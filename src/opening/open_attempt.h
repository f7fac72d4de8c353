// The values one open carries across its strategies: the action asked for, the attempt's state, what a
// strategy came to and the press that showed nothing yet; what the open answers and what stays revealed
// after it; a macOS 27 system item's own plan; and the interface through which the run tries the
// strategies. Values besides the one interface; main thread, like the open.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "hiding/peek_landing.h"
#include "menubar/menu_bar_item.h"
#include "menubar/menu_session_monitor.h"
#include "menubar/system_item_opening.h"
#include "opening/open_strategy.h"
#include "opening/reveal_lease.h"
#include "runtime/clock.h"
#include "runtime/geometry.h"
#include "runtime/task.h"

namespace ombrix {

// Left click and "AXPress", or right click and "AXShowMenu".
enum class OpenAction { primary, secondary };

// A press that showed nothing within its evidence window; a later strategy checks whether it opened late.
struct UnansweredPress {
    OpenStrategy strategy = OpenStrategy::pressHidden;
    std::set<uint32_t> baseline;  // the window ids on screen before the press
    Instant pressedAt;
};

// The state of one open, carried across its strategies. Fields from `undrawnApplies` on are the
// strategies' to update; the leases are ended by whoever ends the open.
struct OpenAttempt {
    MenuBarItem item;  // as the current reading has it at the start of the open
    OpenAction action = OpenAction::primary;
    std::string label;  // the text after "open " in the open's log lines
    // Asked quietly (by the panel's search), and for a macOS system item: the open's lines name neither
    // the app nor its frames, and its reveals say so to hiding.
    bool quiet = false;
    bool unitOpen = false;
    // A reveal for this open shows every hidden icon (always below macOS 27).
    bool revealsEverything = true;
    // The checks for icons macOS does not draw apply (macOS 27, everything revealed, not quiet).
    bool undrawnApplies = false;
    std::string screens;              // the screen arrangement's signature
    std::set<pid_t> otherHiddenPIDs;  // other hidden apps the reading lists as not drawn
    bool isProvenUndrawn = false;
    std::optional<UnansweredPress> unansweredPress;
    bool openedInHiddenZone = false;
    bool isRetiredUnlisted = false;
    std::shared_ptr<RevealLease> placedLease;  // shows the item alone before it is pressed
    bool placementFellBack = false;
    std::optional<Rect> peekFrame;  // where the item landed beside the chevron
    bool openedAwayFromPeek = false;
    // The icon was shown alone before it was pressed, or pressed where it landed beside the chevron.
    bool placed = false;
    bool peeked = false;

    // Lines of a quiet or a system item's open name neither the app nor its frames.
    bool isTerse() const { return quiet || unitOpen; }
};

// What one strategy of an open came to; the run logs it and decides whether to go on.
struct StrategyResult {
    enum class Kind {
        // Something opened: `evidence` of it, `by` the strategy whose press opened it (an earlier one
        // when a press opened late) and, when the icon is revealed, `lease` keeping it so until the menu
        // closes.
        opened,
        // Revealed for the person to click: `lease`, the window ids on screen before (`baseline`) and the
        // end of the wait (`deadline`).
        awaitingClick,
        // Pressed once with nothing to read of what opens; counts as opened, held briefly.
        assumedOpened,
        failed,     // ran and nothing opened; `reason` says why
        skipped,    // did not apply; `reason` says why
        cancelled,  // a newer open or a cancel ended the run
    };
    Kind kind = Kind::cancelled;
    std::optional<MenuSessionMonitor::Evidence> evidence;  // `opened` only
    OpenStrategy by = OpenStrategy::pressHidden;           // `opened` only
    std::shared_ptr<RevealLease> lease;                    // `opened`, `awaitingClick`, `assumedOpened`
    std::set<uint32_t> baseline;                           // `awaitingClick` only
    Instant deadline;                                      // `awaitingClick` only
    std::string reason;                                    // `failed` and `skipped`

    // A result of `kind` with `reason`, and nothing else.
    static StrategyResult of(Kind kind, std::string reason = {}) {
        StrategyResult result;
        result.kind = kind;
        result.reason = std::move(reason);
        return result;
    }
};

// What stays revealed after an open; every kind carries the lease that keeps the icon shown.
struct OpenHold {
    enum class Kind {
        untilClosed,      // a menu or window opened: hold until it closes (`evidence`)
        untilUnitClosed,  // the same for a macOS 27 system item
        briefly,          // pressed with nothing to read of what opened: hold 1 s
        awaitingClick,    // revealed for the person's click (`baseline`, `deadline`)
    };
    Kind kind = Kind::briefly;
    std::shared_ptr<RevealLease> lease;
    std::optional<MenuSessionMonitor::Evidence> evidence;  // `untilClosed`, `untilUnitClosed`
    std::set<uint32_t> baseline;                           // `awaitingClick`: window ids before
    Instant deadline;                                      // `awaitingClick`
};

// The answer to one open.
struct OpenOutcome {
    enum class Kind {
        opened,            // `strategy` opened it, `timeToOpen` after the run began
        failed,            // `text` tells the person why
        openedApp,         // never drawn: the listed app opened instead; `text` is the hint
        cannotOpen,        // never drawn and nothing to open instead; `text` is the hint
        revealedForClick,  // shown for the person to click it
        cancelled,         // a newer open or a cancel ended it
    };
    Kind kind = Kind::cancelled;
    OpenStrategy strategy = OpenStrategy::pressHidden;
    Duration timeToOpen{0};
    std::string text;

    static OpenOutcome opened(OpenStrategy strategy, Duration timeToOpen);
    static OpenOutcome withText(Kind kind, std::string text);
    static OpenOutcome of(Kind kind) { return OpenOutcome{kind, OpenStrategy::pressHidden, Duration{0}, {}}; }
    bool operator==(const OpenOutcome&) const = default;
};

// What a run returns: its outcome and what stays revealed afterwards.
struct OpenRunResult {
    OpenOutcome outcome;
    std::optional<OpenHold> hold;
};

// The own open of a macOS 27 system item, worked out when its request begins; its lease (none when
// the item is proven not there) is the run's to end when the run stops before the plan runs.
struct UnitPlan {
    std::string identifier;                        // the unit, "system:spotlight"
    std::shared_ptr<RevealLease> lease;            // none: proven not there, nothing revealed
    std::string elementIdentifier;                 // its element's identifier in the agent
    std::vector<SystemItemOpening::Step27> steps;  // in order, `takeLease` first
    OpenAction action = OpenAction::primary;       // the open's, set when its request begins
};

// The outcome of asking to show the item beside the chevron.
struct PeekStep {
    enum class Kind {
        peeked,     // shown there: `lease` keeps it, `landing` says where
        notPeeked,  // not shown there: fall back to showing every hidden icon
        notInBar,   // macOS keeps it out of the menu bar: press it where it is
        cancelled,  // the open was cancelled while asking
    };
    Kind kind = Kind::notPeeked;
    std::shared_ptr<RevealLease> lease;
    std::optional<PeekLanding> landing;
};

// What showing an icon alone came to.
struct AlonePlacement {
    enum class Kind {
        notPlaced,  // press the icon where it is
        placed,     // shown alone and drawn: `lease` keeps it so
        cancelled,
    };
    Kind kind = Kind::notPlaced;
    std::shared_ptr<RevealLease> lease;
};

// What a system item's open came to. `failed` and `cancelled` carry no text: the run words them.
struct UnitOpenAnswer {
    enum class Kind { opened, failed, cannotOpen, cancelled };
    Kind kind = Kind::failed;
    Duration timeToOpen{0};        // `opened`, by `pressHidden` always
    std::string text;              // `cannotOpen`: the hint
    std::optional<OpenHold> hold;  // `opened` with `holdUntilClosed`
};

// How the run reaches the strategies and the system item plans. Every lease a strategy takes is
// accounted for before it returns: handed on in its result, parked in the attempt's `placedLease`,
// or ended. Main thread.
class StrategyRunner {
public:
    virtual ~StrategyRunner() = default;
    // Tries one strategy on the attempt, which it may change.
    virtual Task<StrategyResult> run(OpenStrategy strategy, OpenAttempt& attempt) = 0;
    // The item's own plan when it is a macOS 27 system item; none otherwise. May take a lease, labelled
    // `label` and quiet with the request.
    virtual std::optional<UnitPlan> plan(const MenuBarItem& item, const std::string& label, bool quiet) = 0;
    // Runs a plan in place of the strategies; ends or hands on its lease.
    virtual Task<OpenRunResult> runPlan(UnitPlan plan, std::string label, std::string displayName,
                                        Instant start) = 0;
};

}  // namespace ombrix
