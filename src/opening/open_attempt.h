// The values one open carries across its strategies: the action asked for, the attempt's state, what a
// strategy came to and the press that showed nothing yet. Values only; main thread, like the open.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "menubar/menu_bar_item.h"
#include "menubar/menu_session_monitor.h"
#include "opening/open_strategy.h"
#include "opening/reveal_lease.h"
#include "runtime/clock.h"
#include "runtime/geometry.h"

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
    // The request the open belongs to: what it still writes of the opener waits for it to be current.
    int64_t generation = 0;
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

}  // namespace ombrix
