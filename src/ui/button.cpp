#include "ui/button.h"

#include "ui/detail/elements.h"
#include "ui/keyboard_navigation.h"
#include "ui/primitives.h"
#include "ui/shape.h"

namespace ombrix::ui {

namespace {

// A push button's bezel: its corners, the room around the label, its least height and its edge.
constexpr double kBezelCornerRadius = 5;
constexpr double kBezelHorizontalPadding = 8;
constexpr double kBezelVerticalPadding = 3;
constexpr double kBezelMinHeight = 22;
constexpr double kBezelEdgeWidth = 0.5;
// How a pressed borderless button and a disabled button dim.
constexpr double kPressedOpacity = 0.55;
constexpr double kDisabledOpacity = 0.4;
// How much darker a pressed bezel is.
constexpr double kButtonPressedDarkening = 0.12;

render::Color bezelColor(const EnvironmentValues& environment, bool pressed) {
    const bool dark = environment.colorScheme == ColorScheme::dark;
    const double base = dark ? 0.42 : 1.0;
    const double shade = pressed ? base - kButtonPressedDarkening : base;
    return render::Color{shade, shade, shade, dark ? 0.9 : 1.0};
}

// A push button's title stays on one line at its full width, whatever room its row offers, so the
// button keeps one width whether it is enabled or not and never wraps its title.
View bezel(View label, ShapeStyle fill) {
    const Shape shape = Shape::roundedRectangle(kBezelCornerRadius);
    render::StrokeStyle edge;
    edge.lineWidth = kBezelEdgeWidth;
    return label.lineLimit(1)
        .fixedSize(true, false)
        .padding(EdgeInsets{kBezelVerticalPadding, kBezelHorizontalPadding, kBezelVerticalPadding,
                            kBezelHorizontalPadding})
        .frame(FrameLimits{.minHeight = kBezelMinHeight})
        .background(shape.fill(std::move(fill)))
        .overlay(shape.strokeBorder(ShapeStyle::separator(), edge));
}

View styled(const View& label, ButtonStyle style, bool pressed, const EnvironmentValues& environment) {
    switch (style) {
        case ButtonStyle::plain:
            return label.opacity(pressed ? kPressedOpacity : 1);
        case ButtonStyle::borderless:
        case ButtonStyle::link:
            return label.foregroundStyle(ShapeStyle::accent()).opacity(pressed ? kPressedOpacity : 1);
        case ButtonStyle::borderedProminent: {
            const render::Color accent = environment.resolvedAccentColor();
            const double shade = pressed ? 1 - kButtonPressedDarkening : 1;
            return bezel(label.foregroundStyle(render::Color::white()),
                         render::Color{accent.r * shade, accent.g * shade, accent.b * shade, accent.a});
        }
        case ButtonStyle::automatic:
        case ButtonStyle::bordered:
            break;
    }
    return bezel(label, bezelColor(environment, pressed));
}

}  // namespace

View Button::body() const {
    const EnvironmentValues& current = environment();
    const State<bool> pressed = isPressed;
    View content = styled(label, current[buttonStyleKey], pressed.get(), current);
    detail::PressHandlers handlers{[pressed](bool inside) { pressed.set(inside); }, action};
    View pressable =
        spaceActivated(View(detail::makePressable(std::move(content), std::move(handlers))), current, action);
    return pressable.accessibilityElement(AccessibilityChildBehavior::combine)
        .accessibilityAddTraits(AccessibilityTrait::button)
        .opacity(current.isEnabled ? 1 : kDisabledOpacity);
}

View button(std::string title, std::function<void()> action) {
    return button(text(std::move(title)), std::move(action));
}

View button(View label, std::function<void()> action) {
    return Button{std::move(label), std::move(action)};
}

}  // namespace ombrix::ui
