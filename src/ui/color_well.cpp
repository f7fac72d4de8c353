/*
 * Draws a colour well as a bezel holding an inset swatch of the bound colour, and wraps it as one
 * pressable accessibility element that runs the owner's activation callback. The body reads the
 * binding each time it runs. hex renders the colour for the spoken value when no name is given.
 */
#include "ui/color_well.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ui/control_look.h"
#include "ui/detail/elements.h"
#include "ui/shape.h"

namespace ombrix::ui {

namespace {

constexpr double kCornerRadius = 4;
constexpr double kSwatchInset = 4;
constexpr double kSwatchCornerRadius = 2;

// Non-finite values count as 0, and the rest are clamped to 0...1 before scaling and rounding, so
// 0.5 gives 128 and 1.2 gives 255.
int channel(double value) {
    return static_cast<int>(std::lround(std::clamp(std::isfinite(value) ? value : 0.0, 0.0, 1.0) * 255));
}

}  // namespace

std::string ColorWell::hex(const render::Color& color) {
    // Nine characters and the terminator fit, since the clamp keeps each channel to two hex
    // digits.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X%02X", channel(color.r), channel(color.g),
                  channel(color.b), channel(color.a));
    return buffer;
}

View ColorWell::body() const {
    const EnvironmentValues& current = environment();
    const render::Color shown = selection.get();
    render::StrokeStyle edge;
    edge.lineWidth = control_look::kEdgeWidth;
    const Shape bezel = Shape::roundedRectangle(kCornerRadius);
    const Shape swatch = Shape::roundedRectangle(kSwatchCornerRadius);
    // The swatch is layered white, then the colour, then its edge, so a translucent colour is seen
    // over white; the padding insets it 4 points inside the bezel.
    View well = bezel.fill(control_look::bezelColor(current, false))
                    .overlay(swatch.fill(render::Color::white())
                                 .overlay(swatch.fill(shown))
                                 .overlay(swatch.strokeBorder(ShapeStyle::separator(), edge))
                                 .padding(kSwatchInset))
                    .overlay(bezel.strokeBorder(ShapeStyle::separator(), edge))
                    .frame(kWidth, kHeight);
    // The press handlers carry only the activation, with no pressed-state callback; the dimming
    // wraps the whole accessible element.
    return control_look::dimmedWhenDisabled(
        View(detail::makePressable(std::move(well), {{}, onActivate}))
            .accessibilityElement()
            .accessibilityAddTraits(AccessibilityTrait::button)
            .accessibilityRole("AXColorWell")
            .accessibilityValue(spokenName.empty() ? hex(shown) : spokenName),
        current);
}

View colorWell(Binding<render::Color> selection, std::function<void()> onActivate) {
    return ColorWell{std::move(selection), std::move(onActivate)};
}

}  // namespace ombrix::ui
