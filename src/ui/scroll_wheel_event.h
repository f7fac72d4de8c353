// The scroll wheel or trackpad as views see it: a scroll at a point of the graph.
//
// Deltas follow the platform event: a positive `deltaY` moves the content down (towards its top), a
// positive `deltaX` moves it right. Precise deltas (a trackpad, a Magic Mouse) are points; others are
// lines of the wheel, which a scroll view turns into points. The phases are the gesture's and the
// momentum's after it (EventPhase, platform/event.h).
#pragma once

#include <cstdint>

#include "platform/event.h"
#include "runtime/geometry.h"

namespace ombrix::ui {

struct ScrollWheelEvent {
    Point location;
    Point screenLocation;
    double deltaX = 0;
    double deltaY = 0;
    bool hasPreciseDeltas = true;
    EventPhase phase = EventPhase::none;
    EventPhase momentumPhase = EventPhase::none;
    uint64_t modifiers = 0;
    // Seconds on the event clock; wheel paging counts the time between clicks.
    double timestamp = 0;

    // Points a line of a wheel without precise deltas scrolls.
    static constexpr double kLineHeight = 10;

    bool operator==(const ScrollWheelEvent&) const = default;
};

}  // namespace ombrix::ui
