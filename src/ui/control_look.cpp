/*
 * Computes the colours the controls share from the environment's colour scheme, darkening a
 * pressed bezel or knob by one fixed step.
 */
#include "ui/control_look.h"

namespace ombrix::ui::control_look {

namespace {

// How much darker a pressed bezel is.
constexpr double kPressedDarkening = 0.12;
constexpr double kLightBezel = 1.0;
constexpr double kDarkBezel = 0.42;
constexpr double kDarkBezelAlpha = 0.9;
constexpr double kDarkKnob = 0.8;
constexpr double kLightTrack = 0.85;
constexpr double kDarkTrack = 0.3;

}  // namespace

View dimmedWhenDisabled(View control, const EnvironmentValues& environment) {
    // A disabled control is wrapped with the shared opacity; an enabled one is returned unchanged.
    return environment.isEnabled ? control : control.opacity(kDisabledOpacity);
}

render::Color bezelColor(const EnvironmentValues& environment, bool pressed) {
    const bool dark = environment.colorScheme == ColorScheme::dark;
    const double base = dark ? kDarkBezel : kLightBezel;
    // A pressed dark bezel is 0.42 - 0.12 = 0.30 grey at 0.9 alpha, and a pressed light one is
    // 0.88 grey, opaque.
    const double shade = pressed ? base - kPressedDarkening : base;
    return render::Color{shade, shade, shade, dark ? kDarkBezelAlpha : 1.0};
}

render::Color knobColor(const EnvironmentValues& environment, bool pressed) {
    // Light knobs use the light bezel's white, so a pressed light knob is 0.88, the same as a
    // pressed light bezel.
    const double base = environment.colorScheme == ColorScheme::dark ? kDarkKnob : kLightBezel;
    return render::Color::grey(pressed ? base - kPressedDarkening : base);
}

render::Color trackColor(const EnvironmentValues& environment) {
    return render::Color::grey(environment.colorScheme == ColorScheme::dark ? kDarkTrack : kLightTrack);
}

}  // namespace ombrix::ui::control_look
