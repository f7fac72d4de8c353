/*
 * Draws the add symbol as a plus centred over a dashed rounded square of `side` points. The
 * square's corner radius is 0.225 of the side and the plus is half the side, so a 40-point square
 * gets 9-point corners and a 20-point plus. The dashes use the tertiary style, or the separator
 * style when contrast is increased. The plus uses the secondary style.
 */
#include "panel/views/add_symbol.h"

#include "render/canvas.h"
#include "ui/containers.h"
#include "ui/font.h"
#include "ui/primitives.h"
#include "ui/shape.h"

namespace ombrix {

// A new style is built on each call. The dash pattern alternates `kDashOn` points of line with
// `kDashOff` points of gap along the outline's path.
render::StrokeStyle AddSymbol::dashes() {
    render::StrokeStyle stroke;
    stroke.lineWidth = 1;
    stroke.cap = render::LineCap::butt;
    stroke.join = render::LineJoin::miter;
    stroke.miterLimit = render::StrokeStyle::kDefaultMiterLimit;
    stroke.dash = {kDashOn, kDashOff};
    return stroke;
}

ui::View AddSymbol::body() const {
    // The environment is read when the body is built, so a change in contrast takes effect on the
    // next render.
    const bool increased = ui::environment().colorSchemeContrast == ui::ColorSchemeContrast::increased;
    // The zstack centres the plus on the outline, and the frame fixes both layers to `side` by
    // `side`.
    return ui::zstack(
               {
                   ui::Shape::roundedRectangle(cornerRadius(side), ui::RoundedCornerStyle::continuous)
                       .strokeBorder(increased ? ui::ShapeStyle::separator() : ui::ShapeStyle::tertiary(),
                                     dashes()),
                   ui::symbol("plus")
                       .font(ui::Font::system(plusSize(side), render::FontWeight::medium))
                       .foregroundStyle(ui::ShapeStyle::secondary()),
               })
        .frame(side, side)
        .accessibilityHidden();
}

}  // namespace ombrix
