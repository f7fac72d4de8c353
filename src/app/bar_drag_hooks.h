// The answer the ⌘-drag monitor of the hiding library needs from the divider's layers above it: whether a
// press was the program's own (the drag slot's last press). Whoever makes the monitor hands it this.
#pragma once

#include "hiding/bar_drag_monitor.h"

namespace ombrix {

// For the program of `program`.
BarDragMonitor::Hooks barDragHooks(std::shared_ptr<ProgramContext> program);

}  // namespace ombrix
