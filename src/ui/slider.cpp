/*
 * Builds a slider as a capsule track and a circular knob inside a tracking element. Its press,
 * drag and release turn the pointer's x into a value and write it to the binding. constrained()
 * clamps and steps every value that body(), valueAt() and adjusted() produce, and KnobLayout
 * places the knob at the value's fraction of the range. Accessibility sees one adjustable element
 * carrying the formatted value, with increment and decrement only while enabled.
 */
#include "ui/slider.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ui/containers.h"
#include "ui/control_look.h"
#include "ui/detail/tracking_element.h"
#include "ui/layout.h"
#include "ui/primitives.h"
#include "ui/shape.h"

namespace ombrix::ui {

namespace {

constexpr double kTrackThickness = 4;
// Without a step, an assistive app's increment or decrement moves the value by this part of the range.
constexpr double kUnsteppedAdjustment = 0.1;

// Puts the knob at a fraction of the way along the bounds, its centre travelling inside half its side
// from either end.
class KnobLayout final : public Layout {
public:
    KnobLayout(double fraction, double side) : fraction_(fraction), side_(side) {}

    // Takes the offered width, or one knob side when none is offered, and is one knob tall.
    Size sizeThatFits(ProposedSize proposal, LayoutSubviews) const override {
        return Size{proposal.width.value_or(side_), side_};
    }
    void placeSubviews(const Rect& bounds, ProposedSize, LayoutSubviews subviews) const override {
        // The knob's leading edge runs from minX to maxX − side. With width 200, side 20 and
        // fraction 0.5, the edge is at 90 and the centre at 100.
        const double travel = std::max(0.0, bounds.width() - side_);
        for (const LayoutSubview& knob : subviews) {
            knob.place(Point{bounds.minX() + travel * fraction_, bounds.midY()}, UnitPoint::leading(),
                       ProposedSize(side_, side_));
        }
    }
    bool equals(const Layout& other) const override {
        // Layouts match only with the same fraction and side, so a moved value counts as a changed
        // layout.
        const auto* knob = dynamic_cast<const KnobLayout*>(&other);
        return knob != nullptr && knob->fraction_ == fraction_ && knob->side_ == side_;
    }

private:
    double fraction_;
    double side_;
};

std::string formatted(double value) {
    char buffer[32];
    // %g keeps six significant digits, so 0.5 gives "0.5" and 1234567 gives "1.23457e+06".
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

}  // namespace

// Reversed bounds are swapped, and a non-finite value falls to the lower bound. A positive step
// rounds to the nearest multiple from the lower bound. With 0...10 and step 4, 9 becomes 8, and 10
// rounds to 12 before being clamped back to 10.
double Slider::constrained(double v) const {
    const double low = std::min(minimum, maximum);
    const double high = std::max(minimum, maximum);
    if (!std::isfinite(v)) {
        return low;
    }
    double result = std::clamp(v, low, high);
    if (options.step && *options.step > 0) {
        result = low + std::round((result - low) / *options.step) * *options.step;
        // The last step may overshoot the upper bound when the range is no multiple of the step.
        result = std::clamp(result, low, high);
    }
    return result;
}

double Slider::adjusted(AccessibilityAdjustmentDirection direction) const {
    // Without a usable step, one adjustment is a tenth of the range, so 0...50 moves 20 to 25. The
    // start is constrained first, so a bound value out of range snaps in before it moves.
    const double by = options.step && *options.step > 0 ? *options.step
                                                        : std::abs(maximum - minimum) * kUnsteppedAdjustment;
    const double from = constrained(value.get());
    return constrained(direction == AccessibilityAdjustmentDirection::increment ? from + by : from - by);
}

double Slider::valueAt(double x, double length) const {
    // Uses the same travel as KnobLayout: x at half a knob side gives minimum, and x at the length
    // less half a side gives maximum. Keeping travel at least 1 avoids dividing by zero when the
    // slider is no wider than its knob.
    const double travel = std::max(1.0, length - kKnobSide);
    const double fraction = std::clamp((x - kKnobSide / 2) / travel, 0.0, 1.0);
    return constrained(minimum + fraction * (maximum - minimum));
}

View Slider::body() const {
    const EnvironmentValues& current = environment();
    const double shown = constrained(value.get());
    const double span = maximum - minimum;
    // An empty range shows the knob at the start.
    const double fraction = span != 0 ? (shown - minimum) / span : 0;
    // The handlers hold their own copy of the slider, binding included, for use after body()
    // returns.
    const Slider self = *this;
    auto setAt = [self](Point at, Size size) {
        const double next = self.valueAt(at.x, size.width);
        // Writes only on a change, so drag moves within one step send nothing.
        if (next != self.value.get()) {
            self.value.set(next);
        }
    };
    auto editing = [self](bool on) {
        if (self.options.onEditingChanged) {
            self.options.onEditingChanged(on);
        }
    };
    detail::TrackingHandlers handlers;
    // Editing starts before the first value is written and ends after the last. A cancel ends
    // editing without writing, leaving the value the drag last set.
    handlers.began = [setAt, editing](Point at, Size size) {
        editing(true);
        setAt(at, size);
    };
    handlers.moved = setAt;
    handlers.ended = [setAt, editing](Point at, Size size) {
        setAt(at, size);
        editing(false);
    };
    handlers.cancelled = [editing] { editing(false); };

    render::StrokeStyle edge;
    edge.lineWidth = control_look::kEdgeWidth;
    // The track fills the width at a fixed thickness. It is padded by half a knob at each end so
    // that its ends lie under the knob's centre at either extreme.
    const View track = Shape::capsule()
                           .fill(control_look::trackColor(current))
                           .frame(FrameLimits{.maxWidth = kInfinity})
                           .frame(std::nullopt, kTrackThickness);
    const View knob = Shape::circle()
                          .fill(control_look::knobColor(current, false))
                          .overlay(Shape::circle().strokeBorder(ShapeStyle::separator(), edge))
                          .shadow(render::Color::grey(0, 0.3), 1)
                          .frame(kKnobSide, kKnobSide);
    // The knob sits on a layer as wide as the track, pushed along by a leading space.
    const View content = zstack(Alignment::leading(),
                                {track.padding(Edges::horizontal, kKnobSide / 2),
                                 customLayout(std::make_shared<KnobLayout>(fraction, kKnobSide), {knob})})
                             .frame(FrameLimits{.minWidth = kKnobSide,
                                                .idealWidth = kTrackLength,
                                                .maxWidth = kInfinity,
                                                .minHeight = kKnobSide});
    View element = View(detail::makeTracking(content, std::move(handlers)))
                       .accessibilityElement()
                       .accessibilityAddTraits(AccessibilityTrait::adjustable)
                       .accessibilityValue(formatted(shown));
    // A disabled slider is still a slider to VoiceOver, but offers nothing to do.
    if (current.isEnabled) {
        // Only an enabled slider offers increment and decrement, and the new value is constrained
        // and written only when it changes.
        element = element.accessibilityAdjustableAction([self](AccessibilityAdjustmentDirection direction) {
            const double next = self.adjusted(direction);
            if (next != self.value.get()) {
                self.value.set(next);
            }
        });
    }
    return control_look::dimmedWhenDisabled(element, current);
}

View slider(Binding<double> value, double minimum, double maximum, Slider::Options options) {
    return Slider{std::move(value), minimum, maximum, std::move(options)};
}

}  // namespace ombrix::ui
