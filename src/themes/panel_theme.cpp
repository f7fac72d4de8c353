/*
 * Reads and writes the stored theme choice. Stored names and numbers map back to presets, glass
 * kinds, colours and tuning, and anything out of range is clamped or dropped. Custom values go
 * into storage through themeChoice and come back through customValues; both carry the common
 * strength in the colours' alpha and each colour's own opacity in a separate list. The file also
 * holds the Theme section's small rules: presets and glass kinds offered per macOS, swatch row
 * sizing, slider detents and a one-line diagnostics description.
 */
#include "themes/panel_theme.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include <fmt/format.h>

#include "menubar/os_version_flags.h"

namespace ombrix::PanelTheme {

namespace {

// Custom colours past three are dropped when written or read; freeform points past five are
// dropped when read.
constexpr std::size_t kMaxCustomColours = 3;
constexpr std::size_t kMaxFreeformPoints = 5;
// Stored glass opacities below this read as clear glass, above the other one as solid.
constexpr double kClearGlassBelow = 0.25;
constexpr double kSolidGlassAbove = 0.75;
// The glass opacity each glass is stored as.
constexpr double kClearGlassOpacity = 0.0;
constexpr double kFrostedGlassOpacity = 0.5;
constexpr double kSolidGlassOpacity = 1.0;

// The swatch row: tiles between these widths, at least this far apart; a row of one, or of no finite
// width, takes the smallest tile alone.
constexpr double kSwatchMinimumTile = 64;
constexpr double kSwatchMaximumTile = 104;
constexpr double kSwatchMinimumGap = 16;

// Where the Theme section's sliders catch.
constexpr std::array<double, 5> kDetents{0, 0.25, 0.5, 0.75, 1};

constexpr double kByteScale = 255;

// Clamped to 0...1; `fallback` when not finite.
double unit(double value, double fallback) {
    return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : fallback;
}

Glass glassFromOpacity(const std::optional<double>& opacity) {
    // Example: 0.1 reads as clear, 0.9 as solid, and exactly 0.25 or 0.75 as frosted; a missing or
    // non-finite opacity reads as frosted too.
    if (!opacity || !std::isfinite(*opacity)) {
        return Glass::frosted;
    }
    if (*opacity < kClearGlassBelow) {
        return Glass::clear;
    }
    if (*opacity > kSolidGlassAbove) {
        return Glass::solid;
    }
    return Glass::frosted;
}

// The colours a Custom theme tints with, or none when it falls back to the standard colours.
std::optional<std::vector<RGBAColor>> storedCustomColours(const ThemeChoice& theme) {
    std::vector<RGBAColor> tintAlone;
    if (theme.tint) {
        tintAlone.push_back(*theme.tint);
    }
    // Two or more gradient colours win over a tint and are cut to three. Otherwise a tint alone is
    // used, then a single-colour gradient, and with neither the caller keeps the standard colours.
    if (!theme.gradient || theme.gradient->size() < 2) {
        if (theme.tint) {
            return tintAlone;
        }
        if (!theme.gradient || theme.gradient->empty()) {
            return std::nullopt;
        }
        return *theme.gradient;
    }
    const std::size_t count = std::min(theme.gradient->size(), kMaxCustomColours);
    return std::vector<RGBAColor>(theme.gradient->begin(), theme.gradient->begin() + count);
}

const ThemeAdjustment* storedAdjustment(Preset preset, const std::optional<ThemeChoice>& theme) {
    if (!theme || !theme->adjustments) {
        return nullptr;
    }
    auto found = theme->adjustments->find(std::string(storedName(preset)));
    return found == theme->adjustments->end() ? nullptr : &found->second;
}

}  // namespace

CustomValues CustomValues::standard() {
    return {.glass = Glass::frosted,
            .colors = {RGBAColor{47.0 / 255, 127.0 / 255, 119.0 / 255, 1}},
            .strength = 0.12,
            .tintStyle = TintStyle::colours,
            .freeform = {},
            .spread = BlendSpread::radial};
}

ThemeChoice CustomValues::themeChoice() const {
    // A non-finite strength is stored as 0; a finite one is clamped to 0...1.
    const double s = unit(strength, 0);
    ThemeChoice theme;
    theme.preset = std::string(storedName(Preset::custom));
    const std::size_t count = std::min(colors.size(), kMaxCustomColours);
    std::vector<RGBAColor> stored;
    std::vector<double> opacities;
    bool anyTranslucent = false;
    for (std::size_t i = 0; i < count; ++i) {
        RGBAColor colour = colors[i];
        opacities.push_back(colour.alpha);
        anyTranslucent = anyTranslucent || colour.alpha < 1;
        // The stored alpha carries the common strength, and the colour's own alpha goes to the
        // opacities list, which is written only when some colour is below 1. Example: alphas 1 and
        // 0.5 at strength 0.3 store both colours at alpha 0.3, with opacities [1, 0.5].
        colour.alpha = s;
        stored.push_back(colour);
    }
    // One colour goes to the tint, two or three go to the gradient, and none sets neither.
    if (stored.size() == 1) {
        theme.tint = stored.front();
    } else if (stored.size() > 1) {
        theme.gradient = std::move(stored);
    }
    switch (glass) {
        case Glass::clear:
            theme.glassOpacity = kClearGlassOpacity;
            break;
        case Glass::frosted:
            theme.glassOpacity = kFrostedGlassOpacity;
            break;
        case Glass::solid:
            theme.glassOpacity = kSolidGlassOpacity;
            break;
    }
    // Defaults (the colours tint style, radial spread, no points) are left unstored, and
    // customValues reads them back as the same defaults.
    if (tintStyle == TintStyle::freeform) {
        theme.customTintStyle = std::string(storedName(TintStyle::freeform));
    }
    if (!freeform.empty()) {
        theme.freeform = freeform;
    }
    if (spread == BlendSpread::linear) {
        theme.blendSpread = std::string(storedName(BlendSpread::linear));
    }
    if (anyTranslucent) {
        theme.customOpacities = std::move(opacities);
    }
    return theme;
}

CustomValues CustomValues::addingColour() const {
    CustomValues result = *this;
    if (colors.size() >= kMaxCustomColours) {
        return result;
    }
    // With fewer than two colours the new one is the first palette entry, otherwise the second; at
    // three colours nothing is added.
    result.colors.push_back(colors.size() < 2 ? kAddedColourPalette[0] : kAddedColourPalette[1]);
    return result;
}

CustomValues CustomValues::settingColour(std::size_t index, const RGBAColor& colour) const {
    CustomValues result = *this;
    // An index past the end changes nothing.
    if (index < result.colors.size()) {
        result.colors[index] = colour;
    }
    return result;
}

std::vector<Preset> presetsOffered(const OSVersionFlags& osVersion) {
    std::vector<Preset> result;
    for (Preset candidate : allCases<Preset>()) {
        // Clear is offered only where Liquid Glass exists; the other presets keep allCases order.
        if (candidate != Preset::clear || osVersion.hasLiquidGlass()) {
            result.push_back(candidate);
        }
    }
    return result;
}

bool isLiquidGlassEffective(const OSVersionFlags& osVersion, bool reduceTransparency, bool increaseContrast) {
    const std::vector<Preset> offered = presetsOffered(osVersion);
    return std::ranges::find(offered, Preset::clear) != offered.end() && osVersion.hasLiquidGlass() &&
           !reduceTransparency && !increaseContrast;
}

std::vector<Glass> customGlassChoices(const OSVersionFlags& osVersion) {
    if (osVersion.hasLiquidGlass()) {
        return {Glass::clear, Glass::frosted, Glass::solid};
    }
    return {Glass::frosted, Glass::solid};
}

SwatchRowLayout swatchRowLayout(int count, double width) {
    if (count < 2 || !std::isfinite(width)) {
        return {kSwatchMinimumTile, 0, kSwatchMinimumTile};
    }
    const double n = count;
    // Tiles share the width left after minimum gaps, clamped to 64...104, and the gap takes what
    // remains but never drops below 16. For three tiles: width 300 gives tiles of about 89.3 with
    // gaps of 16; width 500 gives tiles of 104 with gaps of 94; width 150 gives tiles of 64 with
    // gaps of 16, wider than the row.
    const double tile =
        std::clamp((width - (n - 1) * kSwatchMinimumGap) / n, kSwatchMinimumTile, kSwatchMaximumTile);
    const double gap = std::max((width - tile * n) / (n - 1), kSwatchMinimumGap);
    return {tile, gap, tile};
}

bool isTuned(Preset preset, const std::optional<ThemeChoice>& theme) {
    if (preset == Preset::system) {
        return false;
    }
    const PresetAdjustment tuning = adjustment(preset, theme);
    // A preset counts as tuned when adjustment lets through a nonzero offset or frost, or, for
    // Clear, when its tint is above 0.
    return tuning.strengthOffset != 0 || tuning.frost != 0 ||
           (preset == Preset::clear && clearTint(theme) > 0);
}

std::optional<double> detentCrossed(double from, double to) {
    if (from == to) {
        return std::nullopt;
    }
    std::optional<double> nearest;
    for (double detent : kDetents) {
        // Landing on a detent counts as crossing it; leaving one does not. Example: 0.3 to 0.8
        // crosses 0.5 and 0.75 and answers 0.75, while 0.8 to 0.3 crosses the same two and answers
        // 0.5.
        const bool crossed = from < to ? (from < detent && detent <= to) : (to <= detent && detent < from);
        // The detents run upwards, so a strictly nearer one is needed to replace the lower on a tie.
        if (crossed && (!nearest || std::abs(detent - to) < std::abs(*nearest - to))) {
            nearest = detent;
        }
    }
    return nearest;
}

std::optional<ThemeChoice> choosing(Preset preset, const std::optional<ThemeChoice>& theme) {
    ThemeChoice result = theme.value_or(ThemeChoice{});
    // The preset is cleared before the comparison, so choosing System with nothing else stored
    // removes the choice altogether instead of storing a bare System.
    result.preset.reset();
    // Anything stored beside the preset (tuning, Custom colours, Blend points) is kept for a later choice.
    if (preset == Preset::system && result == ThemeChoice{}) {
        return std::nullopt;
    }
    result.preset = std::string(storedName(preset));
    return result;
}

std::string hexText(double red, double green, double blue) {
    const auto byte = [](double c) {
        // Zero, negatives, NaN and infinities become 0, and values over 1 become 255. Example: (1,
        // 0.5, 0) gives #FF8000, since 0.5 scales to 127.5, which rounds up to 128.
        if (!(c > 0) || !std::isfinite(c)) {
            return 0L;
        }
        return std::lround(std::min(c, 1.0) * kByteScale);
    };
    return fmt::format("#{:02X}{:02X}{:02X}", byte(red), byte(green), byte(blue));
}

RGBAColor baseColour(Content content) {
    return kBaseColour[content];
}

Preset preset(const std::optional<ThemeChoice>& theme) {
    if (!theme || !theme->preset) {
        return Preset::system;
    }
    // A stored name that matches no preset reads as System.
    return caseNamed<Preset>(*theme->preset).value_or(Preset::system);
}

CustomValues customValues(const std::optional<ThemeChoice>& theme) {
    // Starts from the standard values, so anything unstored keeps its standard setting, including
    // the colours and strength when no colours are stored.
    CustomValues values = CustomValues::standard();
    if (!theme) {
        return values;
    }
    values.glass = glassFromOpacity(theme->glassOpacity);
    if (auto colours = storedCustomColours(*theme)) {
        // The common strength travels in the colours' alpha, each colour's own opacity in the opacities.
        values.strength = 1;
        for (const RGBAColor& colour : *colours) {
            // Strength is the smallest clamped alpha among the colours; a non-finite alpha counts
            // as 0.
            values.strength = std::min(values.strength, unit(colour.alpha, 0));
        }
        values.colors.clear();
        for (std::size_t i = 0; i < colours->size(); ++i) {
            const RGBAColor& colour = (*colours)[i];
            const bool hasOpacity = theme->customOpacities && i < theme->customOpacities->size();
            // A missing opacity entry reads as 1, and so does a non-finite one.
            values.colors.push_back({unit(colour.red, 0), unit(colour.green, 0), unit(colour.blue, 0),
                                     hasOpacity ? unit((*theme->customOpacities)[i], 1) : 1.0});
        }
    }
    // Any stored style or spread other than the freeform or linear name reads as colours or
    // radial.
    values.tintStyle =
        theme->customTintStyle == storedName(TintStyle::freeform) ? TintStyle::freeform : TintStyle::colours;
    values.spread =
        theme->blendSpread == storedName(BlendSpread::linear) ? BlendSpread::linear : BlendSpread::radial;
    values.freeform = cleanedFreeform(theme->freeform);
    return values;
}

PresetAdjustment adjustment(Preset preset, const std::optional<ThemeChoice>& theme) {
    PresetAdjustment result;
    const ThemeAdjustment* stored = storedAdjustment(preset, theme);
    if (stored == nullptr) {
        return result;
    }
    // Strength offsets apply only to presets other than System, Clear and Custom, and frost only
    // to presets other than System and Clear. A missing or non-finite value leaves that field as
    // the default-built PresetAdjustment has it.
    const bool takesStrength =
        preset != Preset::system && preset != Preset::clear && preset != Preset::custom;
    const bool takesFrost = preset != Preset::system && preset != Preset::clear;
    if (takesStrength && stored->strengthOffset && std::isfinite(*stored->strengthOffset)) {
        result.strengthOffset = std::clamp(*stored->strengthOffset, -1.0, 1.0);
    }
    if (takesFrost && stored->frost && std::isfinite(*stored->frost)) {
        result.frost = std::clamp(*stored->frost, 0.0, 1.0);
    }
    return result;
}

double clearTint(const std::optional<ThemeChoice>& theme) {
    const ThemeAdjustment* stored = storedAdjustment(Preset::clear, theme);
    if (stored == nullptr || !stored->tint) {
        return 0;
    }
    // Clamped to 0...1; a non-finite value reads as 0.
    return unit(*stored->tint, 0);
}

std::vector<FreeformPoint> cleanedFreeform(const std::optional<std::vector<FreeformPoint>>& points) {
    std::vector<FreeformPoint> result;
    if (!points) {
        return result;
    }
    for (const FreeformPoint& point : *points) {
        // The cap counts points kept, so points dropped for a non-finite position do not use up
        // any of the five.
        if (result.size() == kMaxFreeformPoints) {
            break;
        }
        if (!std::isfinite(point.x) || !std::isfinite(point.y)) {
            continue;
        }
        const RGBAColor& c = point.color;
        // Coordinates and colour components are clamped to 0...1, and non-finite components read
        // as 0.
        result.push_back({.color = {unit(c.red, 0), unit(c.green, 0), unit(c.blue, 0), unit(c.alpha, 0)},
                          .x = unit(point.x, 0),
                          .y = unit(point.y, 0)});
    }
    return result;
}

std::string diagnosticsDescription(const std::optional<ThemeChoice>& theme) {
    const Preset resolved = preset(theme);
    switch (resolved) {
        case Preset::clear:
            return clearTint(theme) > 0 ? "theme clear (tint)" : "theme clear";
        case Preset::custom: {
            const CustomValues values = customValues(theme);
            std::string colours;
            // A freeform style with one point or none describes its colours instead.
            if (values.tintStyle == TintStyle::freeform && values.freeform.size() > 1) {
                colours = fmt::format("freeform{}, {} colours",
                                      values.spread == BlendSpread::linear ? " linear" : "",
                                      values.freeform.size());
            } else if (values.colors.size() == 1) {
                colours = "1 colour";
            } else {
                colours = fmt::format("{} colours", values.colors.size());
            }
            // Frost is mentioned only when it is tuned and the glass is not solid.
            const bool frosted = adjustment(resolved, theme).frost != 0 && values.glass != Glass::solid;
            return fmt::format("theme custom ({}, {}{})", storedName(values.glass), colours,
                               frosted ? ", frost" : "");
        }
        default: {
            const PresetAdjustment tuning = adjustment(resolved, theme);
            std::vector<std::string_view> tuned;
            if (tuning.strengthOffset != 0) {
                tuned.push_back("strength");
            }
            if (tuning.frost != 0) {
                tuned.push_back("frost");
            }
            // With no tuned settings the text is just the preset's stored name; otherwise the
            // nonzero settings follow "tuned", joined by commas.
            if (tuned.empty()) {
                return fmt::format("theme {}", storedName(resolved));
            }
            return fmt::format("theme {} (tuned {})", storedName(resolved), fmt::join(tuned, ", "));
        }
    }
}

}  // namespace ombrix::PanelTheme
