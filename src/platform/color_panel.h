// The shared colour panel: one per application.
//
// `show` brings the panel forward without making it key (the window that asked keeps the keyboard),
// shows `initial` in it and makes `colorChanged` its target: every colour the person then picks goes to
// that target on the main thread, in the colour space it was picked in, until another `show` names
// another target. Converting a picked colour to sRGB is the system's and may fail (a colour without
// components, as a pattern or a catalogue colour, has none to convert). `removeTarget` leaves the panel
// on screen with no target: later picks go nowhere. The opacity control shows while `setShowsAlpha(true)`
// holds, for every target alike. Main thread only.
#pragma once

#include <functional>
#include <optional>

#include "platform/appearance.h"

namespace ombrix {

enum class PanelColorSpace { sRGB, displayP3, other };

// A colour as the panel picked it: straight components in its own colour space.
struct PanelColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
    PanelColorSpace space = PanelColorSpace::sRGB;

    bool operator==(const PanelColor&) const = default;
};

class ColorPanel {
public:
    virtual ~ColorPanel() = default;

    virtual void show(SRGBComponents initial, std::function<void(PanelColor)> colorChanged) = 0;
    virtual bool isVisible() const = 0;
    virtual void removeTarget() = 0;
    virtual void setShowsAlpha(bool shows) = 0;
    // The colour in sRGB (components may leave 0...1 for a colour outside sRGB); none when it does not
    // convert.
    virtual std::optional<SRGBComponents> convertedToSRGB(const PanelColor& color) const = 0;
};

}  // namespace ombrix
