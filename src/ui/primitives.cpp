/*
 * Builds each primitive by wrapping its element from the detail factories; a colour is a filled
 * rectangle shape, and the empty view is a default View.
 */
#include "ui/primitives.h"

#include "ui/detail/elements.h"
#include "ui/shape.h"

namespace ombrix::ui {

View text(std::string content) {
    return View(detail::makeText(std::move(content)));
}

View symbol(std::string name) {
    return View(detail::makeSymbol(std::move(name)));
}

View color(ShapeStyle style) {
    return Shape::rectangle().fill(std::move(style));
}

View spacer(std::optional<double> minLength) {
    return View(detail::makeSpacer(minLength));
}

View divider() {
    return View(detail::makeDivider());
}

View emptyView() {
    return View();
}

}  // namespace ombrix::ui
