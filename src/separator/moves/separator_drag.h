// SeparatorDrag: the one place where the program makes and posts synthetic mouse events to move menu bar
// icons across the divider. So far it holds the drag slot's record of the program's own last press, and
// tells the ⌘-drag monitor whether a press it sees was the program's own.
//
// Threads: any. The slot lives behind its own process-wide mutex, held only to copy or store the record;
// no other lock is taken while it is held and nothing is called out. Instants come from the installed
// runtime's continuous clock. The record lives as long as the process; tests that press clear it again
// with `resetSlot`.
#pragma once

#include <optional>

#include "runtime/clock.h"
#include "runtime/geometry.h"

namespace ombrix {

class SeparatorDrag {
public:
    // A press this recent, this close, is the program's own.
    static constexpr Duration kOwnPressAge = std::chrono::seconds(1);
    static constexpr double kOwnPressDistance = 2;

    // Where and when the latest press was posted, in global coordinates (origin at the first screen's
    // top-left, y down).
    struct LastPress {
        Point point;
        Instant at;

        bool operator==(const LastPress&) const = default;
    };

    // The process-wide slot: the press in progress and the last press. Overwritten by every press and
    // never cleared.
    struct Slot {
        std::optional<LastPress> lastPress;
    };

    // Records a press the program posts now at `point` (global coordinates).
    static void notePress(Point point);
    // A copy of the last press; none before the first.
    static std::optional<LastPress> lastPress();
    // True when the program's own last press is less than a second old and lies within 2 points of
    // `point` (global coordinates) on both axes.
    static bool isOwnRecentPress(Point point);
    // Forgets the slot (tests, between worlds on their own clocks).
    static void resetSlot();
};

}  // namespace ombrix
