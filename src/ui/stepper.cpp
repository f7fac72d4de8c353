/*
 * Builds a stepper from a label beside two stacked arrow buttons. Each arrow is a filled triangle
 * on a bezel, made pressable with its action, and disabled and dimmed when it cannot act. The
 * bounded `stepper` function turns a binding and bounds into clamped increment and decrement
 * actions, and decides from the current value which arrows can act.
 */
#include "ui/stepper.h"

#include <algorithm>

#include "ui/containers.h"
#include "ui/control_look.h"
#include "ui/detail/elements.h"
#include "ui/primitives.h"
#include "ui/shape.h"

namespace ombrix::ui {

namespace {

// One arrow of the pair: its size and the triangle's inset in it.
constexpr double kArrowWidth = 13;
constexpr double kArrowHeight = 11;
constexpr double kTriangleInset = 3;
using control_look::kLabelSpacing;

// The triangle's apex lies at the middle of the min-y edge for the up arrow and of the max-y edge
// for the down one, with the base on the opposite edge.
Shape triangle(bool up) {
    return Shape::custom(up ? "upTriangle" : "downTriangle", [up](const Rect& r) {
        render::Path path;
        const double top = up ? r.minY() : r.maxY();
        const double bottom = up ? r.maxY() : r.minY();
        path.moveTo(Point{r.midX(), top});
        path.lineTo(Point{r.maxX(), bottom});
        path.lineTo(Point{r.minX(), bottom});
        path.close();
        return path;
    });
}

View arrow(bool up, bool canAct, std::function<void()> action, const EnvironmentValues& environment) {
    View shape = triangle(up)
                     .fill(ShapeStyle::primary())
                     .padding(kTriangleInset)
                     .frame(kArrowWidth, kArrowHeight)
                     .background(control_look::bezelColor(environment, false));
    // The press runs `action`. `disabled(!canAct)` below is what keeps a press on an arrow that
    // cannot act from reaching it.
    View pressable(detail::makePressable(std::move(shape), {{}, std::move(action)}));
    return pressable.disabled(!canAct)
        .opacity(canAct ? 1 : control_look::kDisabledOpacity)
        .accessibilityElement()
        .accessibilityLabel(up ? "Increment" : "Decrement")
        .accessibilityAddTraits(AccessibilityTrait::button);
}

}  // namespace

View Stepper::body() const {
    const EnvironmentValues& current = environment();
    render::StrokeStyle edge;
    edge.lineWidth = control_look::kEdgeWidth;
    // The arrows are stacked with no spacing, then clipped to one rounded rectangle and outlined
    // together. The outline ignores hit testing, so presses on it still reach the arrows.
    const View arrows = vstack(HorizontalAlignment::center, 0,
                               {arrow(true, canIncrement, onIncrement, current),
                                arrow(false, canDecrement, onDecrement, current)})
                            .clipShape(Shape::roundedRectangle(3))
                            .overlay(Shape::roundedRectangle(3)
                                         .strokeBorder(ShapeStyle::separator(), edge)
                                         .allowsHitTesting(false));
    return control_look::dimmedWhenDisabled(hstack(VerticalAlignment::center, kLabelSpacing, {label, arrows}),
                                            current);
}

View stepper(std::string title, Binding<double> value, double minimum, double maximum, double step) {
    const double current = value.get();
    // Bounds given in either order work. `std::clamp` needs `low <= high`, which this ordering
    // guarantees.
    const double low = std::min(minimum, maximum);
    const double high = std::max(minimum, maximum);
    auto by = [value, low, high](double delta) {
        return [value, low, high, delta] { value.set(std::clamp(value.get() + delta, low, high)); };
    };
    // The last two arguments read `current < high` and `current > low`, taken from the value as
    // the stepper is built. At `high` the increment arrow cannot act, and at `low` the decrement
    // arrow cannot.
    return Stepper{text(std::move(title)), by(step), by(-step), current<high, current> low};
}

}  // namespace ombrix::ui
