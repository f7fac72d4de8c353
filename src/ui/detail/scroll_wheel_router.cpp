#include "ui/detail/scroll_wheel_router.h"

#include <cmath>

#include "ui/detail/graph_core.h"
#include "ui/detail/node.h"
#include "ui/detail/scroll_element.h"

namespace ombrix::ui::detail {

namespace {

// The innermost scroll view at `point` that scrolls along `axis`, front-most first: anywhere in its
// frame, drawn or not, as a scroll view takes the wheel over its empty parts too.
Node* scrollViewAt(Node& node, Point point, Axis axis) {
    if (!node.isPlaced() || !node.element->takesInput()) {
        return nullptr;
    }
    const std::optional<ScrollTarget> target = scrollTarget(node);
    // Content scrolled out of a scroll view is not there to scroll.
    if (target && !node.frame.contains(point)) {
        return nullptr;
    }
    for (auto child = node.children.rbegin(); child != node.children.rend(); ++child) {
        if (Node* found = scrollViewAt(**child, point, axis)) {
            return found;
        }
    }
    return target && contains(target->axes, axis) ? &node : nullptr;
}

}  // namespace

bool routeScrollWheel(GraphCore& core, const ScrollWheelEvent& event) {
    const double unit = event.hasPreciseDeltas ? 1 : ScrollWheelEvent::kLineHeight;
    const double dx = std::isfinite(event.deltaX) ? event.deltaX * unit : 0;
    const double dy = std::isfinite(event.deltaY) ? event.deltaY * unit : 0;
    if (dx == 0 && dy == 0) {
        return false;
    }
    const Axis main = std::abs(dx) > std::abs(dy) ? Axis::horizontal : Axis::vertical;
    Node* node = scrollViewAt(core.root(), event.location, main);
    if (node == nullptr) {
        return false;
    }
    const std::optional<ScrollTarget> target = scrollTarget(*node);
    // A positive delta brings the content down, towards its start: the offset falls.
    core.scroll(*node, Point{target->offset.x - dx, target->offset.y - dy});
    return true;
}

}  // namespace ombrix::ui::detail
