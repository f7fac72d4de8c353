// What the controls share of their look: the dimming of a disabled control, the fill of a bezel, the
// accent colour of a control that is on.
#pragma once

#include "render/color.h"
#include "ui/environment_values.h"
#include "ui/view.h"

namespace ombrix::ui::control_look {

// How a disabled control dims.
inline constexpr double kDisabledOpacity = 0.4;
// The hairline edge of bezels, wells and boxes.
inline constexpr double kEdgeWidth = 0.5;
// The gap between a control and its label beside it.
inline constexpr double kLabelSpacing = 6;
// Selected text: the accent at this opacity while its view has the focus.
inline constexpr double kSelectionOpacity = 0.3;

// The control drawn dimmed when its environment disables it.
View dimmedWhenDisabled(View control, const EnvironmentValues& environment);
// A bezel's fill: white in light mode, a mid grey in dark mode, darker while pressed.
render::Color bezelColor(const EnvironmentValues& environment, bool pressed);
// A knob's fill (a switch's, a slider's): white in light mode and a light grey in dark mode, where macOS
// keeps knobs light against the dark track; darker while pressed.
render::Color knobColor(const EnvironmentValues& environment, bool pressed);
// The grey of a track or a box that is off.
render::Color trackColor(const EnvironmentValues& environment);

}  // namespace ombrix::ui::control_look
