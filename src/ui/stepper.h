// Steppers: a label and a pair of small arrow buttons that raise and lower a value one step at a time.
//
// A click on the upper arrow runs `onIncrement`, on the lower one `onDecrement`; an arrow that cannot act
// (`canIncrement` or `canDecrement` false, or a disabled view) does nothing and draws dimmed. The bounded
// form keeps a bound number within its bounds: a step past a bound stops at the bound, and at a bound the
// arrow towards it cannot act. To accessibility the arrows are buttons named "Increment" and "Decrement".
//
//   ui::stepper("Spacing", model->spacing(), 0, 10)
#pragma once

#include <functional>
#include <string>

#include "ui/binding.h"
#include "ui/view.h"

namespace ombrix::ui {

struct Stepper {
    View label;
    std::function<void()> onIncrement;
    std::function<void()> onDecrement;
    bool canIncrement = true;
    bool canDecrement = true;

    View body() const;
};

View stepper(std::string title, Binding<double> value, double minimum, double maximum, double step = 1);

}  // namespace ombrix::ui
