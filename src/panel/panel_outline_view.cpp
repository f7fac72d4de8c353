#include "panel/panel_outline_view.h"

#include "ui/shape.h"

namespace ombrix {

PanelOutlineView::PanelOutlineView(double cornerRadius) : cornerRadius_(cornerRadius) {}

void PanelOutlineView::setHidden(bool hidden) {
    if (hidden == isHidden_) {
        return;
    }
    isHidden_ = hidden;
    setNeedsDisplay();
}

void PanelOutlineView::setBorderColor(const render::Color& color) {
    if (color == borderColor_) {
        return;
    }
    borderColor_ = color;
    setNeedsDisplay();
}

bool PanelOutlineView::hitTest(Point /*point*/) const {
    return false;
}

void PanelOutlineView::draw(render::Canvas& canvas, const Rect& bounds) {
    if (isHidden_) {
        return;
    }
    // The line lies wholly inside the edge, so the container's rounded mask leaves all of it.
    const render::Path edge = ui::Shape::roundedRectangle(cornerRadius_, ui::RoundedCornerStyle::continuous)
                                  .path(bounds, kLineWidth / 2);
    canvas.strokePath(edge, borderColor_, kLineWidth);
}

}  // namespace ombrix
