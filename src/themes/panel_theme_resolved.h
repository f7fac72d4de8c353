// The finished look a panel draws with (`PanelTheme::Resolved`), what a resolution reads
// (`PanelTheme::Input`), the built-in looks of the presets and the resolution itself.
//
// Resolution takes the look of the stored preset (or the person's Custom look), applies their tuning and
// the Mac's state (version, appearance, accessibility options) to pick the glass, tint and fills, and
// judges legibility over the measured glass colours to choose the text appearance of looks that leave it
// open, the focus ring, the text opacities, the dot's halo and the Theme section's strength warning.
//
// Pure values and functions: no state and no platform calls; any thread; never fails.
#pragma once

#include <map>
#include <optional>
#include <vector>

#include "config/rgba_color.h"
#include "config/theme_choice.h"
#include "themes/panel_glass_readings.h"
#include "themes/panel_theme.h"

namespace ombrix::PanelTheme {

struct Input {
    // The running macOS decides the glass; every resolution names it.
    explicit Input(OSVersionFlags version) : osVersion(version) {}

    OSVersionFlags osVersion;
    std::optional<ThemeChoice> theme;
    Surface surface = Surface::panel;
    Appearance macAppearance = Appearance::light;
    bool reduceTransparency = false;
    bool increaseContrast = false;
    AppearanceColor accent = kDefaultAccent;
    std::optional<RGBAColor> dotColor;
    // Looks that replace the built-in look of their preset; the panel passes none.
    std::map<Preset, Look> tunedLooks;
    // The measured glass colours legibility is judged over.
    PanelGlassReadings::Table measuredGlass = PanelGlassReadings::measured();
    // Set: no strength warning is reported.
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

// The built-in look of a preset; none for custom.
std::optional<Look> baseLook(Preset preset);
// The tuned look of the preset when one is given, else the built-in one; none for custom.
std::optional<Look> look(Preset preset, const std::map<Preset, Look>& tunedLooks);
// `look` with the stored tuning of `preset`: strengths moved by the offset (looks with colours only),
// the frost replaced (none on solid glass), and clear glass tinted by the clear tint.
Look adjusted(const Look& look, Preset preset, const std::optional<ThemeChoice>& theme);

}  // namespace ombrix::PanelTheme
