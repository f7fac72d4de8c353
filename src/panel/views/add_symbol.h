// AddSymbol: the plus in a dashed rounded square that stands for "add an app", in the panel's add cell
// and the list's add row. The square's corner radius and the plus's size follow its side; with increased
// contrast the dashes take the separator colour. Hidden from VoiceOver (its cell speaks for it).
#pragma once

#include "render/canvas.h"
#include "ui/view.h"

namespace ombrix {

struct AddSymbol {
    static constexpr double kCornerRatio = 0.225;
    static constexpr double kPlusRatio = 0.5;
    static constexpr double kDashOn = 3;
    static constexpr double kDashOff = 2;

    double side = 0;

    static double cornerRadius(double side) { return kCornerRatio * side; }
    static double plusSize(double side) { return kPlusRatio * side; }
    // The panel's dashed outline, 1 point wide, 3 points on and 2 off with butt caps: the add square's,
    // and a dragged cell's.
    static render::StrokeStyle dashes();

    ui::View body() const;
};

}  // namespace ombrix
