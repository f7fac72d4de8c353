/*
 * The hook's closure shares ownership of the program context, keeping it alive as long as the
 * monitor holds the hooks.
 */
#include "app/bar_drag_hooks.h"

#include "separator/moves/separator_drag.h"

namespace ombrix {

BarDragMonitor::Hooks barDragHooks(std::shared_ptr<ProgramContext> program) {
    return BarDragMonitor::Hooks{
        [program](Point point) { return SeparatorDrag::isOwnRecentPress(*program, point); },
    };
}

}  // namespace ombrix
