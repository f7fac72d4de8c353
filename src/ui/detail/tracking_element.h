// Internal to the view layer: a view that follows the person's primary press from down to up, in its own
// coordinates (origin at its top-left, y down), as controls that track the pointer need (a slider's knob,
// a row being dragged).
#pragma once

#include <functional>

#include "runtime/geometry.h"
#include "ui/detail/elements.h"

namespace ombrix::ui::detail {

struct TrackingHandlers {
    // Each gets the pointer in the view's own coordinates and the view's size at that moment.
    std::function<void(Point, Size)> began;
    std::function<void(Point, Size)> moved;
    std::function<void(Point, Size)> ended;
    // The press will not end here (the view left the graph, or another press began).
    std::function<void()> cancelled;
};

// The view takes primary presses anywhere in its frame.
ElementPointer makeTracking(View content, TrackingHandlers handlers);

}  // namespace ombrix::ui::detail
