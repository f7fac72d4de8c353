#include "themes/panel_theme.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include <fmt/format.h>

namespace ombrix::PanelTheme {

namespace {

constexpr std::size_t kMaxCustomColours = 3;
constexpr std::size_t kMaxFreeformPoints = 5;
// Stored glass opacities below this read as clear glass, above the other one as solid.
constexpr double kClearGlassBelow = 0.25;
constexpr double kSolidGlassAbove = 0.75;

// Clamped to 0...1; `fallback` when not finite.
double unit(double value, double fallback) {
    return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : fallback;
}

Glass glassFromOpacity(const std::optional<double>& opacity) {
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

Preset preset(const std::optional<ThemeChoice>& theme) {
    if (!theme || !theme->preset) {
        return Preset::system;
    }
    return caseNamed<Preset>(*theme->preset).value_or(Preset::system);
}

CustomValues customValues(const std::optional<ThemeChoice>& theme) {
    CustomValues values = CustomValues::standard();
    if (!theme) {
        return values;
    }
    values.glass = glassFromOpacity(theme->glassOpacity);
    if (auto colours = storedCustomColours(*theme)) {
        // The common strength travels in the colours' alpha, each colour's own opacity in the opacities.
        values.strength = 1;
        for (const RGBAColor& colour : *colours) {
            values.strength = std::min(values.strength, unit(colour.alpha, 0));
        }
        values.colors.clear();
        for (std::size_t i = 0; i < colours->size(); ++i) {
            const RGBAColor& colour = (*colours)[i];
            const bool hasOpacity = theme->customOpacities && i < theme->customOpacities->size();
            values.colors.push_back({unit(colour.red, 0), unit(colour.green, 0), unit(colour.blue, 0),
                                     hasOpacity ? unit((*theme->customOpacities)[i], 1) : 1.0});
        }
    }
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
    return unit(*stored->tint, 0);
}

std::vector<FreeformPoint> cleanedFreeform(const std::optional<std::vector<FreeformPoint>>& points) {
    std::vector<FreeformPoint> result;
    if (!points) {
        return result;
    }
    for (const FreeformPoint& point : *points) {
        if (result.size() == kMaxFreeformPoints) {
            break;
        }
        if (!std::isfinite(point.x) || !std::isfinite(point.y)) {
            continue;
        }
        const RGBAColor& c = point.color;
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
            if (values.tintStyle == TintStyle::freeform && values.freeform.size() > 1) {
                colours = fmt::format("freeform{}, {} colours",
                                      values.spread == BlendSpread::linear ? " linear" : "",
                                      values.freeform.size());
            } else if (values.colors.size() == 1) {
                colours = "1 colour";
            } else {
                colours = fmt::format("{} colours", values.colors.size());
            }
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
            if (tuned.empty()) {
                return fmt::format("theme {}", storedName(resolved));
            }
            return fmt::format("theme {} (tuned {})", storedName(resolved), fmt::join(tuned, ", "));
        }
    }
}

}  // namespace ombrix::PanelTheme
