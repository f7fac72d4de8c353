// Spinners: an indeterminate progress indicator, a ring of spokes fading round the circle, for work of
// unknown length.
//
// To accessibility it is one element labelled `label` (none: "Progress"), valued "indeterminate", that
// updates frequently.
#pragma once

#include <string>

#include "ui/view.h"

namespace ombrix::ui {

struct Spinner {
    double side = kRegularSide;
    std::string label;

    static constexpr double kRegularSide = 16;
    static constexpr double kSmallSide = 10;
    static constexpr int kSpokes = 12;

    View body() const;
};

View spinner(double side = Spinner::kRegularSide);

}  // namespace ombrix::ui
