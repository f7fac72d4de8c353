/*
 * Paints a themed backdrop's layers into one view, back to front, and asks for a redraw only when
 * what it shows or its corner radius changes. Each drawing pass builds the rounded outline once
 * and hands it to the local fill helper for every colour layer, so all layers share one outline.
 */
#include "themes/backdrop_fill_view.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace ombrix {

namespace {

render::Color colourOf(const RGBAColor& colour) {
    return render::Color{colour.red, colour.green, colour.blue, colour.alpha};
}

render::Color colourOf(const WindowMaterial::Tint& tint) {
    return render::Color{tint.red, tint.green, tint.blue, tint.alpha};
}

void fill(render::Canvas& canvas, const Rect& bounds, const render::Path& shape,
          const BackdropFillView::Fill& fill) {
    // A hidden fill, or one with no colours, paints nothing, so a default-built Fill draws
    // nothing.
    if (fill.isHidden || fill.colors.empty()) {
        return;
    }
    if (fill.colors.size() == 1) {
        canvas.fillPath(shape, colourOf(fill.colors.front()));
        return;
    }
    // Several colours make a vertical gradient across the bounds; with three colours the stops
    // fall at 0, 0.5 and 1, so the middle colour sits halfway down.
    render::LinearGradient gradient{
        Point{bounds.midX(), bounds.minY()}, Point{bounds.midX(), bounds.maxY()}, {}};
    const double last = static_cast<double>(fill.colors.size() - 1);
    for (std::size_t i = 0; i < fill.colors.size(); ++i) {
        gradient.stops.push_back({static_cast<double>(i) / last, colourOf(fill.colors[i])});
    }
    canvas.fillPath(shape, gradient);
}

}  // namespace

BackdropFillView::BackdropFillView(double cornerRadius, ui::RoundedCornerStyle cornerStyle,
                                   bool masksSolidFill)
    : cornerStyle_(cornerStyle), masksSolidFill_(masksSolidFill), cornerRadius_(cornerRadius) {}

bool BackdropFillView::setContents(Contents contents) {
    // Equal contents leave the view unmarked, so feeding the same contents on every update costs
    // no redraw.
    if (contents == contents_) {
        return false;
    }
    contents_ = std::move(contents);
    setNeedsDisplay();
    return true;
}

void BackdropFillView::setCornerRadius(double radius) {
    if (radius == cornerRadius_) {
        return;
    }
    cornerRadius_ = radius;
    setNeedsDisplay();
}

bool BackdropFillView::hitTest(Point /*point*/) const {
    return false;
}

void BackdropFillView::draw(render::Canvas& canvas, const Rect& bounds) {
    // A negative radius draws as square corners.
    const render::Path rounded =
        ui::Shape::roundedRectangle(std::max(cornerRadius_, 0.0), cornerStyle_).path(bounds);
    render::Path square;
    square.addRect(bounds);
    if (contents_.material) {
        canvas.fillPath(rounded, colourOf(contents_.material->look));
        if (contents_.material->tint) {
            canvas.fillPath(rounded, colourOf(*contents_.material->tint));
        }
    }
    fill(canvas, bounds, masksSolidFill_ ? rounded : square, contents_.solid);
    fill(canvas, bounds, rounded, contents_.frost);
    if (!contents_.field.isEmpty()) {
        // The restore undoes the clip, so anything drawn after the picture is not cut by it.
        canvas.save();
        canvas.clipToPath(rounded);
        // Smooth sampling stretches the small Blend picture without steps.
        canvas.drawImage(contents_.field, bounds, render::ImageStyle{});
        canvas.restore();
    }
    fill(canvas, bounds, rounded, contents_.overlay);
}

}  // namespace ombrix
