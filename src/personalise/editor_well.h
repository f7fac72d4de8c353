// EditorWell: the 48-point square of the editor's sub-editors in which a chosen emoji or image shows,
// a rounded rectangle with continuous corners filled with the text background colour and bordered
// inside its edge in the separator colour. The emoji well and the image well share its look; the image
// well draws only its dashed edge while it has nothing to show.
//
// Pure helpers building view values; main thread.
#pragma once

#include "render/color.h"
#include "ui/environment_values.h"
#include "ui/shape.h"
#include "ui/view.h"

namespace ombrix {

struct EditorWell {
    static constexpr double kSide = 48;
    static constexpr double kCornerRadius = 10;
    static constexpr double kBorderWidth = 1;
    // The text background colour of each appearance.
    static constexpr render::Color kLightTextBackground = render::Color::white();
    static constexpr render::Color kDarkTextBackground = render::Color::fromRgb8(30, 30, 30);

    static ui::Shape shape();
    static render::Color textBackground(ui::ColorScheme scheme);
    // The filled square with its border, as large as its frame.
    static ui::View background();
};

}  // namespace ombrix
