// The finished look a panel draws with (`PanelTheme::Resolved`), what a resolution reads
// (`PanelTheme::Input`) and the resolution itself.
//
// Pure values and functions: no state and no platform calls; any thread; never fails. Every stored
// preset resolves as the system look for now: the system glass of the macOS version (solid with Reduce
// Transparency), no tint, the Mac's own content appearance.
#pragma once

#include <optional>
#include <vector>

#include "config/rgba_color.h"
#include "config/theme_choice.h"
#include "themes/panel_theme.h"

namespace ombrix::PanelTheme {

struct Input {
    std::optional<ThemeChoice> theme;
    Surface surface = Surface::panel;
    Appearance macAppearance = Appearance::light;
    bool reduceTransparency = false;
    bool increaseContrast = false;
    AppearanceColor accent = kDefaultAccent;
    std::optional<RGBAColor> dotColor;
    int macOSMajorVersion = 15;
    bool holdsWarning = false;
};

struct Resolved {
    Preset preset = Preset::system;
    GlassStyle glass = GlassStyle::regular;
    Content content = Content::aqua;
    // The content differs from the Mac's appearance.
    bool isContentForced = false;
    // The look fixes the content.
    bool isContentFixed = false;
    double strength = 0;
    std::vector<RGBAColor> tintStops;
    std::vector<RGBAColor> solidFill;
    std::optional<RGBAColor> frostLayer;
    std::optional<std::vector<FreeformPoint>> freeform;
    BlendSpread freeformSpread = BlendSpread::radial;
    std::optional<RGBAColor> glassTint;
    std::vector<RGBAColor> checkedColors;
    std::vector<RGBAColor> checkedGlass;
    std::vector<RGBAColor> modelColors;
    bool isGlassMeasured = false;
    FocusRing focusRing = FocusRing::label;
    RGBAColor accent;
    RGBAColor dot;
    RGBAColor halo;
    bool isHaloFlipped = false;
    double secondaryTextOpacity = 0.6;
    double collateralOpacity = 0.6;
    bool showsOutline = false;
    StrengthWarning strengthWarning = StrengthWarning::none;

    bool operator==(const Resolved&) const = default;

    // The content appearance a window must take: the theme's content when the theme forces or fixes
    // it, else none (the window follows the system).
    std::optional<Content> forcedAppearance() const;
};

Resolved resolve(const Input& input);

// WCAG contrast ratio of two opaque colours, 1...21.
double contrast(const RGBAColor& a, const RGBAColor& b);

}  // namespace ombrix::PanelTheme
