// The answers the ⌘-drag monitor of the hiding library needs from the divider's layers above it: whether
// a press was the program's own (the drag slot's last press) and the stamp of the program's own-change
// instant after an ended drag. Whoever makes the monitor hands it these.
#pragma once

#include "hiding/bar_drag_monitor.h"

namespace ombrix {

BarDragMonitor::Hooks barDragHooks();

}  // namespace ombrix
