// PanelPageBar: the strip under a paged grid: a previous-page arrow, the page indicator and a next-page
// arrow. The indicator shows one dot per page (the current one solid) while there are at most ten pages
// and 12 points per page fit, else a counter such as "2 of 14", else nothing, so a bar too narrow for the
// counter keeps only its arrows. The arrows point up and down for a grid that pages vertically, left and
// right otherwise, and are disabled at the ends. VoiceOver reads the indicator as one adjustable element,
// "Pages", valued "Page 2 of 5"; incrementing and decrementing turn the page.
//
// Every turn goes to the model's `showPage` with animation (the model clamps the page and decides the
// turn); the bar keeps no state of its own.
//
// Main thread. A value rebuilt on every render; it shares the model.
#pragma once

#include <memory>

#include "ui/view.h"

namespace ombrix {

class PanelViewModel;

struct PanelPageBar {
    static constexpr double kHeight = 22;
    static constexpr double kArrowSide = 22;
    static constexpr double kArrowFontSize = 10;
    static constexpr double kDotDiameter = 6;
    static constexpr double kDotWidth = 12;
    static constexpr double kOtherDotOpacity = 0.35;
    // More pages than this are counted, not dotted.
    static constexpr int64_t kMaxDots = 10;

    std::shared_ptr<PanelViewModel> model;

    ui::View body() const;
};

}  // namespace ombrix
