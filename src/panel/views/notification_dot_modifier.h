// NotificationDotModifier: the notification dot over a hidden icon's picture in the panel's cells, its
// list rows and the theme preview. A dot of `diameter` points in the notification tint (the system red
// without one) sits on a halo ring 1.5 points wide in the theme's halo colour, centred on the picture's
// top-trailing corner and pushed out by `overhang` + 1.5 points to the right and up, so that it
// straddles the picture's corner. Hidden from VoiceOver: the cell says "Has notifications" itself.
//
// Main thread, like every view.
#pragma once

#include <optional>

#include "config/rgba_color.h"
#include "ui/view.h"

namespace ombrix {

struct NotificationDotModifier {
    // The width of the halo ring around the dot.
    static constexpr double kHaloRing = 1.5;

    bool isShown = false;
    double diameter = 6;
    std::optional<RGBAColor> tint;
    double overhang = 0;
    ui::View content;

    // How far the dot's stack moves right and up from the corner.
    double shift() const { return overhang + kHaloRing; }

    ui::View body() const;
};

// `content` with the dot over its top-trailing corner while `isShown`; unchanged otherwise.
ui::View notificationDot(ui::View content, bool isShown, double diameter, std::optional<RGBAColor> tint,
                         double overhang);

}  // namespace ombrix
