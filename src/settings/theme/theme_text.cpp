/*
 * Implements ThemeText. Each function maps an enum, index or set of arguments to a catalog key and
 * returns `localized` of it, passing arguments through for the formatted texts. The warning and
 * clear-tint keys are named once at the top because two kinds of function use them: the per-case
 * lookups and the longest-text helpers. The longest-text helpers let a caption area be sized to
 * the longest text it can show. Each switch ends with a return after all its cases, reached only
 * for a value outside the listed enumerators.
 */
#include "settings/theme/theme_text.h"

#include <array>
#include <string_view>

#include "runtime/locale_format.h"
#include "runtime/string_catalog.h"
#include "runtime/unicode.h"

namespace ombrix::ThemeText {

namespace {

constexpr std::string_view kWarningBoth = "theme.strength.warning";
constexpr std::string_view kWarningLight = "theme.strength.warning.light";
constexpr std::string_view kWarningDark = "theme.strength.warning.dark";
constexpr std::string_view kOverLight = "theme.clearTint.caption.overLight";
constexpr std::string_view kOverDark = "theme.clearTint.caption.overDark";

// The first of `keys` whose text is longest.
template <std::size_t N>
std::string longest(const std::array<std::string_view, N>& keys) {
    // An empty result marks the first key, so the first text is always taken. After that, only a
    // strictly longer text replaces it, which keeps the first on a tie. Length is measured by
    // unicode::characterCount rather than the string's byte size.
    std::string result;
    for (std::string_view key : keys) {
        std::string text = localized(key);
        if (result.empty() || unicode::characterCount(text) > unicode::characterCount(result)) {
            result = std::move(text);
        }
    }
    return result;
}

}  // namespace

std::string presetName(PanelTheme::Preset preset) {
    switch (preset) {
        case PanelTheme::Preset::system:
            return localized("theme.preset.system");
        case PanelTheme::Preset::clear:
            return localized("theme.preset.clear");
        case PanelTheme::Preset::frost:
            return localized("theme.preset.frost");
        case PanelTheme::Preset::graphite:
            return localized("theme.preset.graphite");
        case PanelTheme::Preset::ombrix:
            return localized("theme.preset.ombrix");
        case PanelTheme::Preset::custom:
            return localized("theme.preset.custom");
    }
    // A preset outside the listed ones reads as the system preset.
    return localized("theme.preset.system");
}

std::string glassName(PanelTheme::Glass glass) {
    switch (glass) {
        case PanelTheme::Glass::clear:
            return localized("theme.glass.clear");
        case PanelTheme::Glass::frosted:
            return localized("theme.glass.frosted");
        case PanelTheme::Glass::solid:
            return localized("theme.glass.solid");
    }
    // A glass value outside the listed ones reads as frosted.
    return localized("theme.glass.frosted");
}

std::optional<std::string> warningText(PanelTheme::StrengthWarning warning) {
    switch (warning) {
        case PanelTheme::StrengthWarning::none:
            return std::nullopt;
        case PanelTheme::StrengthWarning::light:
            return localized(kWarningLight);
        case PanelTheme::StrengthWarning::dark:
            return localized(kWarningDark);
        case PanelTheme::StrengthWarning::both:
            return localized(kWarningBoth);
    }
    // A warning value outside the listed ones has no text, like none.
    return std::nullopt;
}

std::string longestWarningText() {
    return longest(std::array{kWarningBoth, kWarningLight, kWarningDark});
}

std::string warningLabel(const std::string& caption) {
    // The triangle's name comes first, then the caption after a comma, so VoiceOver reads both as
    // one phrase.
    return localized("theme.strength.warning.icon.a11y") + ", " + caption;
}

std::string warningValue(const std::string& percentText) {
    return localized("theme.strength.warning.a11yValue", {percentText});
}

std::string clearTintCaption(ThemeSettingsModel::ClearTintCaption caption) {
    // Any value other than overLight takes the over-dark text.
    return localized(caption == ThemeSettingsModel::ClearTintCaption::overLight ? kOverLight : kOverDark);
}

std::string longestClearTintCaption() {
    return longest(std::array{kOverLight, kOverDark});
}

std::string footerText(ThemeSettingsModel::Footer footer) {
    switch (footer) {
        case ThemeSettingsModel::Footer::reduceTransparency:
            return localized("theme.footer.reduceTransparency");
        case ThemeSettingsModel::Footer::macOS15:
            return localized("theme.footer.macOS15");
        case ThemeSettingsModel::Footer::macOS15StoredClear:
            return localized("theme.footer.macOS15.storedClear");
    }
    // A footer value outside the listed ones gives an empty string.
    return {};
}

std::string wellLabel(std::size_t index, std::size_t count) {
    // A count of 0 or 1 reads as the single Tint well. Otherwise the first index is top, the last
    // is bottom and the rest are middle. With count 3: 0 is top, 1 is middle, 2 is bottom. With
    // count 2: 0 is top, 1 is bottom.
    if (count <= 1) {
        return localized("theme.tint.label");
    }
    if (index == count - 1) {
        return localized("theme.tint.well.bottom.a11y");
    }
    if (index == 0) {
        return localized("theme.tint.well.top.a11y");
    }
    return localized("theme.tint.well.middle.a11y");
}

std::string percent(double value) {
    return formatPercent(value);
}

std::string resetHelp(const std::string& presetName) {
    return localized("theme.reset.help", {presetName});
}

std::string previewLabel(const std::string& presetName) {
    return localized("theme.preview.a11y", {presetName});
}

std::string wallpaperPreviewLabel(const std::string& presetName) {
    return localized("theme.preview.wallpaper.a11y", {presetName});
}

std::string blendLabel(int64_t count) {
    return localized("theme.freeform.canvas.a11y", {count});
}

std::string pointLabel(int64_t number, int64_t count) {
    return localized("theme.freeform.point.a11y", {number, count});
}

std::string pointValue(const std::string& colour, const std::string& x, const std::string& y) {
    return localized("theme.freeform.point.value", {colour, x, y});
}

}  // namespace ombrix::ThemeText
