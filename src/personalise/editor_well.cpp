/*
 * Builds the well's continuous rounded shape and its background: the shape filled with the text
 * background of the current colour scheme, under a separator-coloured border drawn inside its
 * edge.
 */
#include "personalise/editor_well.h"

#include "ui/containers.h"
#include "ui/shape_style.h"

namespace ombrix {

ui::Shape EditorWell::shape() {
    return ui::Shape::roundedRectangle(kCornerRadius, ui::RoundedCornerStyle::continuous);
}

render::Color EditorWell::textBackground(ui::ColorScheme scheme) {
    return scheme == ui::ColorScheme::dark ? kDarkTextBackground : kLightTextBackground;
}

ui::View EditorWell::background() {
    return ui::zstack(
        {shape().fill(ui::ShapeStyle::color(textBackground(ui::environment().colorScheme))),
         shape().strokeBorder(ui::ShapeStyle::separator(), render::StrokeStyle{.lineWidth = kBorderWidth})});
}

}  // namespace ombrix
