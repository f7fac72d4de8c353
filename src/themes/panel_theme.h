// Panel themes: the presets a document stores, the person's tuning of them, the Custom theme's values and
// the theme text of the diagnostics report.
//
// `PanelTheme` is a namespace of types and pure rules: no state and no platform calls, so everything
// here runs on any thread and never fails. The stored form is `ThemeChoice`; these rules read it
// tolerantly (unknown names read as the defaults, numbers are clamped and non-finite ones ignored).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/rgba_color.h"
#include "config/stored_enum.h"
#include "config/theme_choice.h"

namespace ombrix::PanelTheme {

// Their stored names are what `ThemeChoice::preset` and the keys of its adjustments hold.
enum class Preset { system, clear, frost, graphite, ombrix, custom };
// The glass a look asks for.
enum class Glass { clear, frosted, solid };
// A Custom theme tints with up to three colours or with a freeform blend of points.
enum class TintStyle { colours, freeform };
// How a blend spreads its points' colours.
enum class BlendSpread { radial, linear };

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
