// Sliders: a knob on a track that sets a bound number between two bounds.
//
// A press on the track moves the knob to the pointer at once and the drag that follows moves it along;
// the value is the pointer's place along the track, clamped to the bounds and, with a `step`, rounded to
// the nearest step from the lower bound. `onEditingChanged(true)` runs as the press begins and
// `onEditingChanged(false)` once it ends (or is cancelled), after the last value was set; a value equal
// to the bound one is not written again. Inside a disabled view it does nothing and draws dimmed. To
// accessibility it is one slider element valued with the number, whose increment and decrement move the
// value by the step (a tenth of the range without one) without reporting an edit; a disabled one offers
// neither.
//
//   ui::slider(model->opacity(), 0, 1, {.step = 0.05, .onEditingChanged = [model](bool editing) {...}})
#pragma once

#include <functional>
#include <optional>

#include "ui/accessibility_node.h"
#include "ui/binding.h"
#include "ui/view.h"

namespace ombrix::ui {

struct Slider {
    struct Options {
        std::optional<double> step{};
        std::function<void(bool)> onEditingChanged{};
    };

    Binding<double> value;
    double minimum = 0;
    double maximum = 1;
    Options options{};

    static constexpr double kTrackLength = 120;
    static constexpr double kKnobSide = 16;

    // The value at `x` points along a track `length` long (the knob's centre travels inside the knob's
    // half-width from either end).
    double valueAt(double x, double length) const;
    // The value clamped to the bounds and rounded to the step.
    double constrained(double value) const;
    // The value one increment or decrement away from the current one, within the bounds.
    double adjusted(AccessibilityAdjustmentDirection direction) const;

    View body() const;
};

View slider(Binding<double> value, double minimum, double maximum, Slider::Options options = {});

}  // namespace ombrix::ui
