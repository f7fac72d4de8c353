#include "themes/panel_theme_resolved.h"

#include <algorithm>
#include <cmath>

namespace ombrix::PanelTheme {

namespace {

// The first macOS with the system glass.
constexpr int kGlassMajorVersion = 26;
// An accent reads as a focus ring against a background at this contrast.
constexpr double kAccentContrastMinimum = 3.0;
// A dot keeps its usual halo while it stands out from it at this contrast.
constexpr double kHaloContrastMinimum = 3.0;

double linear(double component) {
    return component <= 0.03928 ? component / 12.92 : std::pow((component + 0.055) / 1.055, 2.4);
}

double luminance(const RGBAColor& c) {
    return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
}

}  // namespace

double contrast(const RGBAColor& a, const RGBAColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::optional<Content> Resolved::forcedAppearance() const {
    if (!isContentForced && !isContentFixed) {
        return std::nullopt;
    }
    return content;
}

Resolved resolve(const Input& input) {
    Resolved r;
    r.preset = Preset::system;
    const bool dark = input.macAppearance == Appearance::dark;
    // The system look: frosted glass without tint or frost, its content left to the Mac.
    if (input.reduceTransparency) {
        r.glass = GlassStyle::solid;
    } else {
        r.glass =
            input.macOSMajorVersion >= kGlassMajorVersion ? GlassStyle::regular : GlassStyle::material15;
    }
    const Content k = dark ? Content::darkAqua : Content::aqua;
    r.content = k;
    r.isContentForced = false;
    r.isContentFixed = false;
    r.strength = 0;
    const RGBAColor base = kBaseColour[k];
    r.solidFill = {base};
    r.modelColors = {base};
    r.checkedColors = {base};
    r.checkedGlass = {base};
    r.isGlassMeasured = false;

    r.accent = input.accent[k];
    if (input.increaseContrast && r.accent == kDefaultAccent[k]) {
        r.accent = kIncreasedContrastAccent[k];
    }
    // Over translucent glass without readings nothing says the accent stands out: the ring takes the label
    // colour.
    const bool accentOK =
        std::all_of(r.checkedColors.begin(), r.checkedColors.end(),
                    [&](const RGBAColor& c) { return contrast(r.accent, c) >= kAccentContrastMinimum; });
    r.focusRing = (r.glass == GlassStyle::solid && accentOK) ? FocusRing::accent : FocusRing::label;

    r.dot =
        input.dotColor ? *input.dotColor : (input.increaseContrast ? kIncreasedContrastDot : kDefaultDot)[k];
    const RGBAColor usualHalo = k == Content::aqua ? rgb8(255, 255, 255) : rgb8(0, 0, 0);
    const RGBAColor textColour = k == Content::aqua ? rgb8(0, 0, 0) : rgb8(255, 255, 255);
    r.isHaloFlipped = contrast(r.dot, usualHalo) < kHaloContrastMinimum;
    r.halo = r.isHaloFlipped ? textColour : usualHalo;

    r.showsOutline = input.reduceTransparency || input.increaseContrast;
    r.strengthWarning = StrengthWarning::none;
    return r;
}

}  // namespace ombrix::PanelTheme
