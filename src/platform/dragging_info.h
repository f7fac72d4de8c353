// A drag of files from another app (the Finder) over one of the program's windows, as the window's
// dragging destination sees it: the drag comes in, moves, leaves, or is dropped.
//
// A value. Locations are Cocoa points, as an event's are (event.h). The dragged items are file URLs
// ("file:///Users/..."), in the order the person picked them.
#pragma once

#include <string>
#include <vector>

#include "platform/window_list.h"
#include "runtime/geometry.h"

namespace ombrix {

enum class DraggingPhase { entered, updated, exited, perform };

struct DraggingInfo {
    DraggingPhase phase = DraggingPhase::entered;
    WindowNumber windowNumber = 0;
    Point locationInWindow;
    Point locationOnScreen;
    std::vector<std::string> fileURLs;

    bool operator==(const DraggingInfo&) const = default;
};

}  // namespace ombrix
