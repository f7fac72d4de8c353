/*
 * Draws the checkerboard as a light grey fill with one custom path of dark squares over it, built
 * from the rect the shape is given; clipping the stack cuts edge squares that run past it.
 */
#include "settings/theme/theme_checkerboard.h"

#include <cmath>

#include "render/color.h"
#include "ui/containers.h"
#include "ui/primitives.h"
#include "ui/shape.h"

namespace ombrix {

render::Path ThemeCheckerboard::darkSquares(const Rect& rect) {
    render::Path path;
    // Rounding up gives a partial last row or column its squares too; a 10-point height gives
    // ceil(2.5) = 3 rows.
    const auto rows = static_cast<int>(std::ceil(rect.height() / kSquare));
    const auto columns = static_cast<int>(std::ceil(rect.width() / kSquare));
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            if ((i + j) % 2 == 0) {
                path.addRect(Rect(rect.minX() + kSquare * j, rect.minY() + kSquare * i, kSquare, kSquare));
            }
        }
    }
    return path;
}

ui::View ThemeCheckerboard::body() const {
    return ui::zstack({ui::color(ui::ShapeStyle::color(render::Color::grey(kLightWhite))),
                       ui::Shape::custom("checkerboard", &ThemeCheckerboard::darkSquares)
                           .fill(ui::ShapeStyle::color(render::Color::grey(kDarkWhite)))})
        .clipped()
        .accessibilityHidden();
}

}  // namespace ombrix
