#include "app/bar_drag_hooks.h"

#include "separator/moves/separator_drag.h"
#include "separator/separator_bar.h"

namespace ombrix {

BarDragMonitor::Hooks barDragHooks() {
    return BarDragMonitor::Hooks{
        [](Point point) { return SeparatorDrag::isOwnRecentPress(point); },
        [] { SeparatorBar::noteLengthChange(); },
    };
}

}  // namespace ombrix
