// Internal to the view layer: takes a scroll of the wheel or trackpad to the scroll view under the
// pointer.
//
// The scroll goes to the innermost, front-most scroll view whose frame holds the point (drawn there or
// not) and that scrolls along the scroll's main axis (the larger delta's); hidden views and content
// scrolled out of sight take none. That view moves by the deltas as the person's own scroll, kept within
// its content. Nothing at the point that scrolls: the scroll is not handled.
#pragma once

#include "ui/scroll_wheel_event.h"

namespace ombrix::ui::detail {

class GraphCore;

bool routeScrollWheel(GraphCore& core, const ScrollWheelEvent& event);

}  // namespace ombrix::ui::detail
