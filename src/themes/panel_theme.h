// Panel themes: the presets a document stores, the person's tuning of them, the Custom theme's values,
// the small rules the Theme section of Settings asks (which presets and glass it offers, its swatch row,
// its slider detents) and the theme text of the diagnostics report.
//
// `PanelTheme` is a namespace of types and pure rules: no state and no platform calls, so everything
// here runs on any thread and never fails. The stored form is `ThemeChoice`; these rules read it
// tolerantly (unknown names read as the defaults, numbers are clamped and non-finite ones ignored).
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/rgba_color.h"
#include "config/stored_enum.h"
#include "config/theme_choice.h"
#include "menubar/os_version_flags.h"

namespace ombrix::PanelTheme {

// Their stored names are what `ThemeChoice::preset` and the keys of its adjustments hold.
enum class Preset { system, clear, frost, graphite, ombrix, custom };
// The glass a look asks for.
enum class Glass { clear, frosted, solid };
// A Custom theme tints with up to three colours or with a freeform blend of points.
enum class TintStyle { colours, freeform };
// How a blend spreads its points' colours.
enum class BlendSpread { radial, linear };
// The material the panel draws: Liquid Glass clear or regular, an opaque fill, or the material before
// Liquid Glass.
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
// The hexadecimal texts of the system blue under either appearance: an accent showing one of them is the
// system's own, which Increase Contrast darkens.
inline constexpr std::array<std::string_view, 2> kDefaultAccentHexes{"#007AFF", "#0A84FF"};
inline constexpr AppearanceColor kDefaultDot{rgb8(255, 59, 48), rgb8(255, 69, 58)};
inline constexpr AppearanceColor kIncreasedContrastDot{rgb8(215, 0, 21), rgb8(255, 105, 97)};
// The opaque colour under each content appearance.
inline constexpr AppearanceColor kBaseColour{rgb8(242, 242, 244), rgb8(43, 43, 46)};
// The colours a Custom theme's second and third colour start from.
inline constexpr std::array<RGBAColor, 2> kAddedColourPalette{rgb8(94, 7, 181), rgb8(30, 20, 70)};

// One legibility check: a contrast ratio and the ratio it must reach; it fails below the minimum.
struct LegibilityCheck {
    double ratio = 0;
    double minimum = 0;

    bool operator==(const LegibilityCheck&) const = default;
    bool fails() const { return ratio < minimum; }
    double margin() const { return ratio / minimum; }
};

// One preset's look before the Mac's state is applied.
struct Look {
    Glass glass = Glass::frosted;
    // Tint colours in gradient order; each alpha is that colour's own opacity.
    std::vector<RGBAColor> colors;
    // Tint strength under the light and under the dark Mac appearance, 0...1.
    double lightStrength = 0;
    double darkStrength = 0;
    // A content appearance the look fixes; none lets resolution choose.
    std::optional<Content> content;
    // Amount of the frost layer, 0...1.
    double frost = 0;
    // Blend points; none when the look has no Blend.
    std::optional<std::vector<FreeformPoint>> freeform;
    BlendSpread freeformSpread = BlendSpread::radial;
    // Tint of clear Liquid Glass, 0...1.
    double glassTintAmount = 0;

    bool operator==(const Look&) const = default;
};

// The Custom theme as Settings edits it.
struct CustomValues {
    Glass glass = Glass::frosted;
    // One to three tint colours; each alpha is that colour's own opacity.
    std::vector<RGBAColor> colors;
    // Tint strength, 0...1.
    double strength = 0;
    TintStyle tintStyle = TintStyle::colours;
    // Up to five blend points.
    std::vector<FreeformPoint> freeform;
    BlendSpread spread = BlendSpread::radial;

    bool operator==(const CustomValues&) const = default;

    // What a Custom theme starts from.
    static CustomValues standard();

    // The stored form: the common strength travels in the stored colours' alpha, each colour's own
    // opacity in `customOpacities` (only when one is below 1); adjustments are left to the caller.
    ThemeChoice themeChoice() const;
    // One more colour from the palette, up to three.
    CustomValues addingColour() const;
    // The colour at `index` replaced; unchanged for an index outside the colours.
    CustomValues settingColour(std::size_t index, const RGBAColor& colour) const;
};

// Tile width, gap and tile height of the Theme section's row of swatches, in points.
struct SwatchRowLayout {
    double tileWidth = 0;
    double gap = 0;
    double tileHeight = 0;

    bool operator==(const SwatchRowLayout&) const = default;
};

// A preset's tuning as resolution uses it.
struct PresetAdjustment {
    // -1...1; always 0 for system, clear and custom.
    double strengthOffset = 0;
    // 0...1; always 0 for system and clear.
    double frost = 0;

    bool operator==(const PresetAdjustment&) const = default;
};

// The preset a stored theme names; `system` for no theme, no preset, or a name of no preset.
Preset preset(const std::optional<ThemeChoice>& theme);

// The presets the Theme section offers, in declaration order: clear only where Liquid Glass exists.
std::vector<Preset> presetsOffered(const OSVersionFlags& osVersion);
// Clear Liquid Glass can show: the Mac has it and neither accessibility option replaces it.
bool isLiquidGlassEffective(const OSVersionFlags& osVersion, bool reduceTransparency, bool increaseContrast);
// The glass a Custom theme may ask for: clear (where Liquid Glass exists), frosted, solid.
std::vector<Glass> customGlassChoices(const OSVersionFlags& osVersion);
// `count` swatches across `width` points: tiles of 64...104 pt, square, at least 16 pt apart.
SwatchRowLayout swatchRowLayout(int count, double width);
// The preset carries tuning the Theme section's Reset would remove; `system` never does.
bool isTuned(Preset preset, const std::optional<ThemeChoice>& theme);
// The slider detent (0, 0.25, 0.5, 0.75, 1) a move from `from` to `to` passed or reached, the one
// nearest to `to` (the lower on a tie); none when it crossed none.
std::optional<double> detentCrossed(double from, double to);
// The stored theme with `preset` chosen and every other stored field kept; none when `system` is chosen
// and nothing else is stored.
std::optional<ThemeChoice> choosing(Preset preset, const std::optional<ThemeChoice>& theme);
// "#RRGGBB" in upper case; each component min(c, 1) x 255 rounded half away from zero, a component that
// is not above 0 (negative, not a number) or infinite counting as 0.
std::string hexText(double red, double green, double blue);
// The opaque base colour under `content`.
RGBAColor baseColour(Content content);

// The Custom editor's values read out of a stored theme (the standard values when there is none).
CustomValues customValues(const std::optional<ThemeChoice>& theme);

// The stored adjustment of `preset`, clamped, with what the preset cannot be tuned by forced to 0.
PresetAdjustment adjustment(Preset preset, const std::optional<ThemeChoice>& theme);

// The tint of clear Liquid Glass, 0...1, from the adjustment of "clear"; 0 when absent or not finite.
double clearTint(const std::optional<ThemeChoice>& theme);

// Blend points fit to draw: points with a non-finite position dropped, at most the first five, colour
// components and positions clamped to 0...1 (a non-finite component becomes 0).
std::vector<FreeformPoint> cleanedFreeform(const std::optional<std::vector<FreeformPoint>>& points);

// One line for the diagnostics report, naming the preset the theme resolves to and what is tuned:
// "theme system", "theme clear (tint)", "theme frost (tuned strength, frost)",
// "theme custom (frosted, 2 colours)".
std::string diagnosticsDescription(const std::optional<ThemeChoice>& theme);

}  // namespace ombrix::PanelTheme

namespace ombrix {

template <>
struct StoredEnum<PanelTheme::Preset> {
    using P = PanelTheme::Preset;
    static constexpr std::array<std::pair<P, std::string_view>, 6> cases{{
        {P::system, ThemeChoice::kSystemPreset},
        {P::clear, "clear"},
        {P::frost, "frost"},
        {P::graphite, "graphite"},
        {P::ombrix, "ombrix"},
        {P::custom, "custom"},
    }};
};

template <>
struct StoredEnum<PanelTheme::Glass> {
    using G = PanelTheme::Glass;
    static constexpr std::array<std::pair<G, std::string_view>, 3> cases{{
        {G::clear, "clear"},
        {G::frosted, "frosted"},
        {G::solid, "solid"},
    }};
};

template <>
struct StoredEnum<PanelTheme::TintStyle> {
    using T = PanelTheme::TintStyle;
    static constexpr std::array<std::pair<T, std::string_view>, 2> cases{{
        {T::colours, "colours"},
        {T::freeform, "freeform"},
    }};
};

template <>
struct StoredEnum<PanelTheme::BlendSpread> {
    using B = PanelTheme::BlendSpread;
    static constexpr std::array<std::pair<B, std::string_view>, 2> cases{{
        {B::radial, "radial"},
        {B::linear, "linear"},
    }};
};

}  // namespace ombrix
