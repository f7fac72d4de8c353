#include "ui/detail/draw_context.h"

#include "ui/detail/element.h"
#include "ui/detail/node.h"

namespace ombrix::ui::detail {

void DrawContext::draw(const Node& node) {
    if (!node.isPlaced() || node.paintBounds.isNull()) {
        return;
    }
    if (clip_ && !node.paintBounds.intersects(*clip_)) {
        return;
    }
    node.element->draw(node, *this);
}

void DrawContext::drawChildren(const Node& node) {
    for (const auto& child : node.children) {
        draw(*child);
    }
}

}  // namespace ombrix::ui::detail
