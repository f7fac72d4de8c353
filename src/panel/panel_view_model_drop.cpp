// The panel model's geometry for a cell drag: where on the panel a screen point lies, which slot it aims
// at, and which edge of the content it rests at.
#include <algorithm>

#include "panel/panel_view_model.h"

namespace ombrix {

namespace {

// Closer than this to a side of the content viewport, a dragging pointer scrolls or pages that way.
constexpr double kEdgeBand = 16;

}  // namespace

// Checks run in a fixed order: the menu bar wins even when the panel is hidden or in another mode,
// then mode, empty state and frame rule the point out, and only then are the viewport, edge and
// slot worked out.
PanelDropLocation PanelViewModel::dropLocation(Point screenPoint) const {
    using Edge = PanelDropTarget::Edge;
    using Kind = PanelGridPlan::Overflow::Kind;
    if (services_.geometry && services_.geometry->isInMenuBar(screenPoint)) {
        return PanelDropLocation::overMenuBar();
    }
    if (mode_.peek() != PanelMode::items || emptyState() || !panelFrameOnScreen_) {
        return PanelDropLocation::outside();
    }
    const std::optional<Rect> frame = panelFrameOnScreen_();
    if (!frame || !frame->contains(screenPoint)) {
        return PanelDropLocation::outside();
    }
    // Panel coordinates: origin at the top left, y down.
    const Point point{screenPoint.x - frame->minX(), frame->maxY() - screenPoint.y};
    const PanelGridPlan& plan = plan_.peek();
    const bool grid = plan.style == PanelStyle::grid;
    const double side = grid ? plan.grid.cell : plan.list.rowHeight;
    const double width = grid ? plan.span(plan.shape.columns, plan.grid.cell) : plan.list.width;
    // The content is centred across the panel width and starts below the search band; with a panel
    // 600 wide and content 400 wide, the viewport starts at x 100. A point in the panel but
    // outside this rectangle gets neither slot nor edge.
    const Rect viewport(std::max((plan.size.width - width) / 2, 0.0), plan.searchBand, width,
                        plan.span(plan.shape.rows, side));
    if (!viewport.contains(point)) {
        return PanelDropLocation::inPanel(std::nullopt, std::nullopt);
    }
    // Edge bands apply only along the axis that overflows, and a horizontal overflow takes
    // precedence over a vertical one.
    const bool horizontal =
        plan.overflow.isPages(PanelAxis::horizontal) || plan.overflow.kind == Kind::scrollHorizontal;
    const bool vertical =
        plan.overflow.isPages(PanelAxis::vertical) || plan.overflow.kind == Kind::scrollVertical;
    std::optional<Edge> edge;
    if (horizontal) {
        const double left = point.x - viewport.minX();
        const double right = viewport.maxX() - point.x;
        // With the viewport from x 100 to 500, x 110 is 10 from the left, under the 16 band, so
        // the edge is leading; an exact tie picks leading or top.
        if (std::min(left, right) < kEdgeBand) {
            edge = left <= right ? Edge::leading : Edge::trailing;
        }
    } else if (vertical) {
        const double top = point.y - viewport.minY();
        const double bottom = viewport.maxY() - point.y;
        if (std::min(top, bottom) < kEdgeBand) {
            edge = top <= bottom ? Edge::top : Edge::bottom;
        }
    }
    // Viewport coordinates become content coordinates by adding what is paged or scrolled out of
    // view; on page 2 of a horizontal pager 400 wide, x gains 800.
    Point content{point.x - viewport.minX(), point.y - viewport.minY()};
    switch (plan.overflow.kind) {
        case Kind::pages:
            if (plan.overflow.axis == PanelAxis::horizontal) {
                content.x += viewport.width() * static_cast<double>(currentPage_.peek());
            } else {
                content.y += viewport.height() * static_cast<double>(currentPage_.peek());
            }
            break;
        case Kind::scrollVertical:
            content.y += scrollOffset_.y;
            break;
        case Kind::scrollHorizontal:
            content.x += scrollOffset_.x;
            break;
        case Kind::none:
            break;
    }
    std::optional<PanelDropLocation::Slot> slot;
    // Slot and edge are independent: a point in an edge band can still aim at a slot.
    if (const std::optional<PanelGridPlan::DropSlot> aimed = plan.dropSlot(content)) {
        slot = PanelDropLocation::Slot{aimed->index, aimed->isBefore};
    }
    return PanelDropLocation::inPanel(slot, edge);
}

}  // namespace ombrix
