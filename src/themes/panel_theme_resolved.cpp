/*
 * Turns a theme input into the resolved panel theme. It picks the preset and its look with tuning
 * applied, settles the effective glass style, strength and frost under the Mac appearance and
 * accessibility options, then chooses the text content. It builds the backgrounds text is judged
 * on: the tints composited over each measured glass reading, with frost laid on first. Those
 * checked colours decide the focus ring and the secondary and collateral text opacities. The dot's
 * halo and what the backdrop draws (tint stops, solid fill, frost layer, glass tint) follow last.
 */
#include "themes/panel_theme_resolved.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "menubar/os_version_flags.h"
#include "themes/panel_theme_legibility.h"

namespace ombrix::PanelTheme {

namespace {

// Secondary text keeps at least this opacity on clear glass, and under the light appearance on the
// material before Liquid Glass.
constexpr double kClearSecondaryThreshold = 0.8;
// Applied only under the light appearance on the material15 glass style.
constexpr double kMaterial15LightSecondaryThreshold = 0.7;
// Collateral cells dim to the first of these levels that keeps their text readable, else the last.
constexpr std::array<double, 2> kCollateralLevels{0.6, 0.65};
// Used when neither level in `kCollateralLevels` passes.
constexpr double kCollateralFallback = 0.7;

constexpr RGBAColor kWhite = rgb8(255, 255, 255);
constexpr RGBAColor kBlack = rgb8(0, 0, 0);

// True when text at `opacity` reaches `minimum` against every background; an empty list gives
// true.
bool readsOverAll(Content content, double opacity, const std::vector<RGBAColor>& backgrounds,
                  double minimum) {
    return std::ranges::all_of(backgrounds, [&](const RGBAColor& background) {
        return contrast(textColour(content, opacity, background), background) >= minimum;
    });
}

// The look in force, tuning applied.
Look lookInForce(Preset preset, const Input& input) {
    // The reveal hint ignores tuned looks, so it gets the plain base look of its preset.
    std::optional<Look> found =
        look(preset, input.surface == Surface::revealHint ? std::map<Preset, Look>{} : input.tunedLooks);
    // Only the custom preset yields no look, so its look is built from the theme's custom values.
    if (!found) {
        const CustomValues values = customValues(input.theme);
        Look custom;
        custom.glass = values.glass;
        custom.lightStrength = values.strength;
        custom.darkStrength = values.strength;
        // A freeform blend needs at least two points; with fewer, the plain colours are used.
        if (values.tintStyle == TintStyle::freeform && values.freeform.size() > 1) {
            custom.freeform = values.freeform;
            custom.freeformSpread = values.spread;
        } else {
            custom.colors = values.colors;
        }
        found = custom;
    }
    return adjusted(*found, preset, input.theme);
}

bool warningCovers(StrengthWarning warning, Appearance appearance) {
    switch (warning) {
        case StrengthWarning::none:
            return false;
        case StrengthWarning::both:
            return true;
        case StrengthWarning::light:
            return appearance == Appearance::light;
        case StrengthWarning::dark:
            return appearance == Appearance::dark;
    }
    // Reached only for values outside the listed enumerators.
    return false;
}

}  // namespace

std::optional<Content> Resolved::forcedAppearance() const {
    // No forced appearance means the content simply follows the Mac's; a look that fixes its
    // content counts even when that content matches the Mac's.
    if (!isContentForced && !isContentFixed) {
        return std::nullopt;
    }
    return content;
}

std::optional<Look> baseLook(Preset preset) {
    Look look;
    switch (preset) {
        case Preset::system:
            // The system preset is the default look: no colours, no fixed content.
            return look;
        case Preset::clear:
            look.glass = Glass::clear;
            return look;
        case Preset::frost:
            look.colors = {rgb8(42, 111, 201)};
            look.lightStrength = 0.12;
            look.darkStrength = 0.2;
            return look;
        case Preset::graphite:
            look.colors = {rgb8(20, 20, 23)};
            look.lightStrength = 0.6;
            look.darkStrength = 0.6;
            look.content = Content::darkAqua;
            return look;
        case Preset::ombrix:
            look.colors = {rgb8(122, 5, 112), rgb8(68, 5, 132)};
            look.lightStrength = 0.55;
            look.darkStrength = 0.55;
            look.content = Content::darkAqua;
            return look;
        case Preset::custom:
            break;
    }
    return std::nullopt;
}

std::optional<Look> look(Preset preset, const std::map<Preset, Look>& tunedLooks) {
    if (preset == Preset::custom) {
        return std::nullopt;
    }
    // A tuned look replaces the base look whole, not field by field.
    if (auto tuned = tunedLooks.find(preset); tuned != tunedLooks.end()) {
        return tuned->second;
    }
    return baseLook(preset);
}

Look adjusted(const Look& look, Preset preset, const std::optional<ThemeChoice>& theme) {
    const PresetAdjustment tuning = adjustment(preset, theme);
    Look result = look;
    if (!look.colors.empty()) {
        // The strength offset touches only tinted looks and is clamped, e.g. 0.55 + 0.6 gives 1.0.
        result.lightStrength = std::clamp(look.lightStrength + tuning.strengthOffset, 0.0, 1.0);
        result.darkStrength = std::clamp(look.darkStrength + tuning.strengthOffset, 0.0, 1.0);
    }
    // Solid glass never takes frost, whatever the tuning says.
    result.frost = look.glass == Glass::solid ? 0 : tuning.frost;
    if (preset == Preset::clear && look.glass == Glass::clear) {
        result.glassTintAmount = clearTint(theme);
    }
    return result;
}

Resolved resolve(const Input& input) {
    const OSVersionFlags& osVersion = input.osVersion;
    const bool rt = input.reduceTransparency;
    const bool ic = input.increaseContrast;
    const PanelGlassReadings::Table& table = input.measuredGlass;

    // The look in force.
    const Preset preset =
        input.surface == Surface::revealHint ? Preset::system : PanelTheme::preset(input.theme);
    const Look l = lookInForce(preset, input);
    const bool hasBlend = l.freeform.has_value();

    // Glass, strength, frost. Clear glass needs Liquid Glass and gives way to Increase Contrast.
    Glass effective = l.glass;
    // Clear glass falls back to frosted without Liquid Glass or under Increase Contrast.
    if (effective == Glass::clear && (!osVersion.hasLiquidGlass() || ic)) {
        effective = Glass::frosted;
    }
    // Reduce Transparency makes any glass render as solid.
    const bool opaque = rt || effective == Glass::solid;
    GlassStyle glass = GlassStyle::solid;
    if (!opaque) {
        if (effective == Glass::clear) {
            glass = GlassStyle::clear;
        } else {
            glass = osVersion.hasLiquidGlass() ? GlassStyle::regular : GlassStyle::material15;
        }
    }
    const bool dark = input.macAppearance == Appearance::dark;
    const double s = dark ? l.darkStrength : l.lightStrength;
    // An opaque panel takes no frost, and only unforced clear glass carries a glass tint.
    const double frost = opaque ? 0 : l.frost;
    const bool isClear = effective == Glass::clear && !opaque;
    const double glassTintAmount = isClear ? l.glassTintAmount : 0;
    const Content macContent = matchingContent(input.macAppearance);

    // Content.
    const std::vector<RGBAColor> tints =
        hasBlend ? blendSampleColours(*l.freeform, l.freeformSpread) : l.colors;
    // A look's fixed content wins; otherwise the content is chosen automatically, except on tinted
    // clear glass, which keeps the Mac's content.
    Content k = macContent;
    if (l.content) {
        k = *l.content;
    } else if (glassTintAmount <= 0) {
        k = automaticContent(tints, s, frost, !hasBlend, input.macAppearance, glass, osVersion, rt, ic,
                             table);
    }

    Resolved r;
    r.preset = preset;
    r.glass = glass;
    r.content = k;
    // Forced whenever the content differs from the Mac's, whether the look fixed it or the
    // automatic choice picked it.
    r.isContentForced = k != macContent;
    r.isContentFixed = l.content.has_value();
    r.strength = s;
    // The system preset and inputs that hold the warning never warn.
    r.strengthWarning = preset == Preset::system || input.holdsWarning
                            ? StrengthWarning::none
                            : strengthWarning(l, glass, osVersion, rt, ic, table);

    // The backgrounds text sits on: the tint over each measured glass colour (or the base colour).
    const std::optional<std::vector<RGBAColor>> readings =
        PanelGlassReadings::readings(glass, k, osVersion, rt, ic, table);
    const RGBAColor base = baseColour(k);
    const bool tintsGlass = glassTintAmount > 0;
    const std::vector<RGBAColor> checkedTints =
        tintsGlass ? std::vector{glassTintColour(k, glassTintAmount)} : tints;
    const double checkedStrength = tintsGlass ? 1 : s;
    const bool midpoints = !hasBlend;
    // The model colours composite over the opaque base colour, with no readings and no frost.
    r.modelColors = composite(checkedTints, base, 1, checkedStrength, midpoints);
    // Without readings the base colour stands in as the only glass; each composited colour pairs
    // with its reading, so `checkedColors` and `checkedGlass` stay index-aligned.
    for (const RGBAColor& reading : readings.value_or(std::vector<RGBAColor>{base})) {
        const RGBAColor washed = frostedGlass(reading, k, frost);
        for (const RGBAColor& colour :
             composite(checkedTints, washed, washed.alpha, checkedStrength, midpoints)) {
            r.checkedColors.push_back(colour);
            r.checkedGlass.push_back(reading);
        }
    }
    r.isGlassMeasured = readings.has_value();

    // Accent and focus ring.
    r.accent = input.accent[k];
    const std::string accentHex = hexText(r.accent.red, r.accent.green, r.accent.blue);
    // Increase Contrast swaps in its own accent only when the accent's RGB hex is a default one; a
    // custom accent is kept.
    if (ic && std::ranges::find(kDefaultAccentHexes, accentHex) != kDefaultAccentHexes.end()) {
        r.accent = kIncreasedContrastAccent[k];
    }
    const auto accentContrast = [&](const RGBAColor& c) { return contrast(r.accent, c); };
    const bool accentOK = std::ranges::all_of(
        r.checkedColors, [&](const RGBAColor& c) { return accentContrast(c) >= kContrastMinimum; });
    const double f = labelOpacity(k);
    // Clear glass, and translucent glass with no readings to judge, always ring with the label
    // colour.
    if (isClear || (!readings && (glass == GlassStyle::regular || glass == GlassStyle::material15))) {
        r.focusRing = FocusRing::label;
    } else if (accentOK) {
        r.focusRing = FocusRing::accent;
    } else if (!warningCovers(r.strengthWarning, input.macAppearance)) {
        r.focusRing = FocusRing::label;
    } else {
        // Both fall short: the ring takes whichever stands out more where it stands out least.
        double a = std::numeric_limits<double>::infinity();
        double t = std::numeric_limits<double>::infinity();
        for (const RGBAColor& c : r.checkedColors) {
            a = std::min(a, accentContrast(c));
            t = std::min(t, contrast(textColour(k, f, c), c));
        }
        // E.g. the accent's lowest contrast is 2.4 and the label's 2.1, so the accent wins; a tie
        // goes to the label.
        r.focusRing = a > t ? FocusRing::accent : FocusRing::label;
    }

    // Text opacities.
    double threshold = 0;
    // Clear glass on the clear preset, and the light appearance on material15, keep secondary text
    // at or above a floor.
    if (preset == Preset::clear && isClear) {
        threshold = kClearSecondaryThreshold;
    } else if (!dark && glass == GlassStyle::material15) {
        threshold = kMaterial15LightSecondaryThreshold;
    }
    const std::vector<double> steps = textOpacities(k);
    // When no step passes, the last step, the label opacity, is kept.
    r.secondaryTextOpacity = steps.back();
    for (double step : steps) {
        // Steps are tried in ascending order, so the faintest step that meets the floor and reads
        // at 4.5 everywhere wins; a floor of 0.8 skips 0.6 and 0.7.
        if (step >= threshold && readsOverAll(k, step, r.checkedColors, kPrimaryTextMinimum)) {
            r.secondaryTextOpacity = step;
            break;
        }
    }
    r.collateralOpacity = kCollateralFallback;
    for (double level : kCollateralLevels) {
        // Collateral text is checked at the label opacity times the level, e.g. 0.85 × 0.6 = 0.51
        // for aqua, against 3.0.
        if (readsOverAll(k, f * level, r.checkedColors, kContrastMinimum)) {
            r.collateralOpacity = level;
            break;
        }
    }

    // The notification dot and its halo.
    r.dot = input.dotColor ? *input.dotColor : (ic ? kIncreasedContrastDot : kDefaultDot)[k];
    const RGBAColor usualHalo = k == Content::aqua ? kWhite : kBlack;
    // The halo flips to the opposite colour when the dot reaches under 3:1 against the usual one.
    r.isHaloFlipped = contrast(r.dot, usualHalo) < kContrastMinimum;
    r.halo = r.isHaloFlipped ? (k == Content::aqua ? kBlack : kWhite) : usualHalo;

    // What the backdrop draws.
    if (s > 0) {
        for (RGBAColor stop : l.colors) {
            stop.alpha *= s;
            r.tintStops.push_back(stop);
        }
    }
    // A look without colours fills with the base colour; otherwise each colour is laid over the
    // base at strength times its alpha.
    if (l.colors.empty()) {
        r.solidFill = {base};
    } else {
        for (const RGBAColor& colour : l.colors) {
            r.solidFill.push_back(laidOver(colour, base, s * colour.alpha));
        }
    }
    if (frost > 0) {
        // The frost layer is the base colour at 0.75 of the frost, e.g. frost 0.4 gives alpha 0.3.
        r.frostLayer = RGBAColor{base.red, base.green, base.blue, kFrostOpacity * frost};
    }
    if (tintsGlass) {
        r.glassTint = glassTintColour(k, glassTintAmount);
    }
    r.freeform = l.freeform;
    r.freeformSpread = l.freeformSpread;
    // Either accessibility option turns the outline on.
    r.showsOutline = rt || ic;
    return r;
}

}  // namespace ombrix::PanelTheme
