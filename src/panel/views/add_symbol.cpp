#include "panel/views/add_symbol.h"

#include "render/canvas.h"
#include "ui/containers.h"
#include "ui/font.h"
#include "ui/primitives.h"
#include "ui/shape.h"

namespace ombrix {

ui::View AddSymbol::body() const {
    const bool increased = ui::environment().colorSchemeContrast == ui::ColorSchemeContrast::increased;
    render::StrokeStyle dashes;
    dashes.lineWidth = 1;
    dashes.cap = render::LineCap::butt;
    dashes.join = render::LineJoin::miter;
    dashes.miterLimit = render::StrokeStyle::kDefaultMiterLimit;
    dashes.dash = {kDashOn, kDashOff};
    return ui::zstack(
               {
                   ui::Shape::roundedRectangle(cornerRadius(side), ui::RoundedCornerStyle::continuous)
                       .strokeBorder(increased ? ui::ShapeStyle::separator() : ui::ShapeStyle::tertiary(),
                                     dashes),
                   ui::symbol("plus")
                       .font(ui::Font::system(plusSize(side), render::FontWeight::medium))
                       .foregroundStyle(ui::ShapeStyle::secondary()),
               })
        .frame(side, side)
        .accessibilityHidden();
}

}  // namespace ombrix
