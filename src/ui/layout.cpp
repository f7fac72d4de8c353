/*
 * Gives custom layouts their subview handles. Sizing and priority are asked of the layout engine,
 * and place records an origin in the placements vector at the subview's index.
 */
#include "ui/layout.h"

#include "ui/detail/layout_engine.h"

namespace ombrix::ui {

Size LayoutSubview::sizeThatFits(ProposedSize proposal) const {
    return engine_->sizeThatFits(*node_, proposal);
}

void LayoutSubview::place(Point position, UnitPoint anchor, ProposedSize proposal) const {
    if (placements_ == nullptr || index_ >= placements_->size()) {
        return;
    }
    // The anchor shifts the origin. Anchor (0.5, 0.5) at (100, 100) with a 40×20 size gives origin
    // (80, 90).
    const Size size = engine_->sizeThatFits(*node_, proposal);
    (*placements_)[index_] = detail::SubviewPlacement{
        true, Point{position.x - anchor.x * size.width, position.y - anchor.y * size.height}, proposal};
}

double LayoutSubview::priority() const {
    return engine_->priority(*node_);
}

}  // namespace ombrix::ui
