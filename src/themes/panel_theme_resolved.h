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

// The material the panel draws.
enum class GlassStyle { clear, regular, solid, material15 };
// The appearance of the panel's content: dark text on light, light text on dark.
enum class Content { aqua, darkAqua };
// The Mac's appearance.
enum class Appearance { light, dark };
enum class FocusRing { accent, label };
// What is being themed.
enum class Surface { panel, dragPlate, revealHint };
// For which Mac appearance the chosen strength makes text hard to read.
enum class StrengthWarning { none, light, dark, both };

// A colour per content appearance.
struct AppearanceColor {
    RGBAColor aqua;
    RGBAColor darkAqua;
    const RGBAColor& operator[](Content content) const { return content == Content::aqua ? aqua : darkAqua; }
    bool operator==(const AppearanceColor&) const = default;
};

inline constexpr RGBAColor rgb8(int red, int green, int blue) {
    return RGBAColor{red / 255.0, green / 255.0, blue / 255.0, 1};
}
inline constexpr AppearanceColor kDefaultAccent{rgb8(0, 122, 255), rgb8(10, 132, 255)};
inline constexpr AppearanceColor kIncreasedContrastAccent{rgb8(0, 64, 221), rgb8(64, 156, 255)};
inline constexpr AppearanceColor kDefaultDot{rgb8(255, 59, 48), rgb8(255, 69, 58)};
inline constexpr AppearanceColor kIncreasedContrastDot{rgb8(215, 0, 21), rgb8(255, 105, 97)};
// The opaque colour under each content appearance.
inline constexpr AppearanceColor kBaseColour{rgb8(242, 242, 244), rgb8(43, 43, 46)};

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
