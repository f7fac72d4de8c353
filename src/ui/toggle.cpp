/*
 * Draws a toggle as a checkbox or a switch beside its label, and flips a bound boolean on a
 * completed press or on the space key. Toggle::body picks the control from toggleStyleKey and lays
 * it out with the label. It wraps the whole in a pressable that records the pressed state while a
 * press is held and flips isOn on release. The pressed state read during body selects the
 * control's pressed look. Accessibility, space activation and disabled dimming are layered on in
 * that order.
 */
#include "ui/toggle.h"

#include "ui/containers.h"
#include "ui/control_look.h"
#include "ui/detail/elements.h"
#include "ui/keyboard_navigation.h"
#include "ui/primitives.h"
#include "ui/shape.h"

namespace ombrix::ui {

namespace {

// A checkbox: its side, corners and the tick's stroke.
constexpr double kBoxSide = 14;
constexpr double kBoxCornerRadius = 3;
constexpr double kTickWidth = 2;
// A switch: its track and the knob's inset in it.
constexpr double kTrackWidth = 26;
constexpr double kTrackHeight = 15;
constexpr double kKnobInset = 1.5;
using control_look::kLabelSpacing;

// A tick drawn in the box's frame.
Shape tick() {
    // The points are fractions of the frame, so the tick scales with whatever box it overlays.
    return Shape::custom("tick", [](const Rect& r) {
        render::Path path;
        path.moveTo(Point{r.minX() + r.width() * 0.22, r.minY() + r.height() * 0.52});
        path.lineTo(Point{r.minX() + r.width() * 0.42, r.minY() + r.height() * 0.72});
        path.lineTo(Point{r.minX() + r.width() * 0.78, r.minY() + r.height() * 0.28});
        return path;
    });
}

View checkbox(bool on, bool pressed, const EnvironmentValues& environment) {
    const Shape box = Shape::roundedRectangle(kBoxCornerRadius);
    render::StrokeStyle edge;
    edge.lineWidth = control_look::kEdgeWidth;
    render::StrokeStyle tickStroke;
    tickStroke.lineWidth = kTickWidth;
    // On: accent fill, a white tick, and a press shown as 0.8 opacity. Off: the bezel colour,
    // which varies with the press, with a separator edge drawn inside the box.
    if (on) {
        return box.fill(ShapeStyle::accent())
            .overlay(tick().stroke(render::Color::white(), tickStroke))
            .opacity(pressed ? 0.8 : 1)
            .frame(kBoxSide, kBoxSide);
    }
    return box.fill(control_look::bezelColor(environment, pressed))
        .overlay(box.strokeBorder(ShapeStyle::separator(), edge))
        .frame(kBoxSide, kBoxSide);
}

View switchTrack(bool on, bool pressed, const EnvironmentValues& environment) {
    // The knob's diameter is 15 − 2 × 1.5 = 12, so with its inset padding it fills the track's
    // height; the overlay alignment puts it at the trailing end when on.
    const double knob = kTrackHeight - 2 * kKnobInset;
    ShapeStyle fill = on ? ShapeStyle::accent() : ShapeStyle(control_look::trackColor(environment));
    return Shape::capsule()
        .fill(std::move(fill))
        .overlay(Shape::circle()
                     .fill(control_look::knobColor(environment, pressed))
                     .frame(knob, knob)
                     .padding(kKnobInset),
                 on ? Alignment::trailing() : Alignment::leading())
        .frame(kTrackWidth, kTrackHeight);
}

}  // namespace

View Toggle::body() const {
    const EnvironmentValues& current = environment();
    const bool on = isOn.get();
    const bool pressed = isPressed.get();
    // Only switchStyle draws a switch; automatic and checkbox both draw the box.
    const bool isSwitch = current[toggleStyleKey] == ToggleStyle::switchStyle;
    const View control = isSwitch ? switchTrack(on, pressed, current) : checkbox(on, pressed, current);
    // A toggle whose label is hidden is the control alone, as wide as it is: nothing to push apart.
    const bool labelHidden = label.element() == View().element();
    // In the switch layout a spacer with a zero minimum pushes the track to the trailing edge; the
    // checkbox sits before its label.
    View content = labelHidden ? control
                   : isSwitch  ? hstack(VerticalAlignment::center, kLabelSpacing, {label, spacer(0), control})
                               : hstack(VerticalAlignment::center, kLabelSpacing, {control, label});
    const State<bool> pressing = isPressed;
    const Binding<bool> bound = isOn;
    // The first handler records whether the press is inside the toggle; the second flips the bound
    // value.
    detail::PressHandlers handlers{[pressing](bool inside) { pressing.set(inside); },
                                   [bound] { bound.set(!bound.get()); }};
    View toggleView = View(detail::makePressable(std::move(content), std::move(handlers)))
                          .accessibilityElement(AccessibilityChildBehavior::combine)
                          .accessibilityAddTraits(AccessibilityTrait::isToggle)
                          .accessibilityValue(on ? "1" : "0");
    toggleView = spaceActivated(std::move(toggleView), current, [bound] { bound.set(!bound.get()); });
    return control_look::dimmedWhenDisabled(std::move(toggleView), current);
}

View toggle(std::string title, Binding<bool> isOn) {
    return toggle(text(std::move(title)), std::move(isOn));
}

View toggle(View label, Binding<bool> isOn) {
    return Toggle{std::move(label), std::move(isOn)};
}

}  // namespace ombrix::ui
