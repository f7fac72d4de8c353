// The primitive views: text, symbols, colours, spacers, dividers and the empty view. Images are in
// image_view.h, shapes in shape.h.
//
// Text takes the font, line limit, truncation, shrinking and alignment of its environment and lays
// itself out by the text rules (text_layout.h). A symbol is the platform's named symbol (symbol_source.h)
// at the environment font's size and weight, in its foreground style and rendering mode. A colour fills
// all the room it is offered. A spacer grows along the stack it stands in, never below its minimum
// (8 points unless given); a divider is a one-point line across the stack's axis in the separator colour.
#pragma once

#include <optional>
#include <string>

#include "ui/shape_style.h"
#include "ui/view.h"

namespace ombrix::ui {

View text(std::string content);
View symbol(std::string name);
View color(ShapeStyle style);
View spacer(std::optional<double> minLength = std::nullopt);
View divider();
View emptyView();

}  // namespace ombrix::ui
