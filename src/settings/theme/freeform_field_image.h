// FreeformFieldImage: a Blend as the person will see it, over a checkerboard that shows where it is
// transparent. A Blend of fewer than two points has nothing to blend and shows the checkerboard alone.
// The Blend is baked at 64 pixels a side at full strength and stretched to the frame with medium
// smoothing; the picture is decorative, hidden from VoiceOver.
//
// A view value; an unchanged value is not baked again. Main thread.
#pragma once

#include <vector>

#include "config/theme_choice.h"
#include "themes/panel_theme.h"
#include "ui/view.h"

namespace ombrix {

struct FreeformFieldImage {
    std::vector<FreeformPoint> points;
    PanelTheme::BlendSpread spread = PanelTheme::BlendSpread::radial;

    ui::View body() const;
    bool operator==(const FreeformFieldImage&) const = default;
};

}  // namespace ombrix
