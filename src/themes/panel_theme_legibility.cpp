/*
 * Judges whether panel text stays legible over a tinted background, using sRGB relative luminance
 * and the (L1 + 0.05) / (L2 + 0.05) contrast ratio. `legibilityChecks` builds five checks for one
 * background. `composite` lays tints over a glass colour, and `checkPairs` pairs each tinted
 * result's checks with the bare glass's checks for every wallpaper reading from
 * `PanelGlassReadings`. `automaticContent` uses these pairs to choose between dark and light text.
 * `warns` and `strengthWarning` run the whole path once for each Mac appearance.
 */
#include "themes/panel_theme_legibility.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <tuple>

#include "themes/freeform_field.h"

namespace ombrix::PanelTheme {

namespace {

constexpr double kAquaLabelOpacity = 0.85;
constexpr double kDarkAquaLabelOpacity = 0.86;
// Combined with the label opacity in `textOpacities`, aqua gives {0.6, 0.7, 0.8, 0.85}.
constexpr std::array<double, 3> kTextOpacitySteps{0.6, 0.7, 0.8};
// Tertiary text is the label at this share of its opacity.
constexpr double kTertiaryShare = 0.7;
// A hovered and a selected row lay this much of the text colour over the background.
constexpr double kHoverShare = 0.1;
constexpr double kSelectionShare = 0.16;

// White glass tint on aqua and near-black on darkAqua; its alpha is scaled by the factor of its
// content.
constexpr AppearanceColor kGlassTintColour{rgb8(255, 255, 255), rgb8(28, 28, 30)};
constexpr double kAquaGlassTintFactor = 0.45;
constexpr double kDarkAquaGlassTintFactor = 0.65;
// The other content must read this much better to be chosen.
constexpr double kContentSwitchMargin = 1.1;
// A failing tinted check this close to the bare glass's ratio is the wallpaper's fault, not the tint's.
constexpr double kBareGlassTolerance = 0.95;
// Positions run from 0 to 8 inclusive on each axis, so a Blend is sampled at 9 × 9 = 81 grid
// points.
constexpr int kBlendGridSteps = 8;
constexpr double kEightBitSteps = 255;

// Below this a component is on the linear part of the sRGB curve.
constexpr double kLinearBelow = 0.04045;

// The text's level: black (0) on aqua, white (1) on darkAqua.
double labelLevel(Content content) {
    return content == Content::aqua ? 0 : 1;
}

Content opposite(Content content) {
    return content == Content::aqua ? Content::darkAqua : Content::aqua;
}

// Turns an sRGB component into linear light; e.g. 0.5 becomes ((0.5 + 0.055) / 1.055)^2.4 ≈ 0.214.
double linearised(double c) {
    return c <= kLinearBelow ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const RGBAColor& c) {
    return relativeLuminance(c.red, c.green, c.blue);
}

// Mixes each channel toward the grey `level`: share 0 keeps the background and share 1 gives the
// level. E.g. a white background, level 0 and share 0.85 give 0.15 grey. The result is always
// opaque.
RGBAColor toward(const RGBAColor& background, double level, double share) {
    return RGBAColor{background.red * (1 - share) + level * share,
                     background.green * (1 - share) + level * share,
                     background.blue * (1 - share) + level * share, 1};
}

// The contrast of text of `content` at `opacity` over `background`, whose luminance is given: the
// luminances are what cost, and several checks share a background.
double textContrast(Content content, double opacity, const RGBAColor& background,
                    double backgroundLuminance) {
    return contrastRatio(luminance(textColour(content, opacity, background)), backgroundLuminance);
}

bool anyTintedFails(const std::vector<CheckPair>& pairs) {
    return std::ranges::any_of(pairs, [](const CheckPair& pair) {
        return std::ranges::any_of(pair.tinted, &LegibilityCheck::fails);
    });
}

// A tinted check fails that the bare glass passes, or fails clearly worse than the glass.
bool tintHurts(const std::vector<CheckPair>& pairs) {
    for (const CheckPair& pair : pairs) {
        for (std::size_t i = 0; i < pair.tinted.size() && i < pair.glass.size(); ++i) {
            const LegibilityCheck& tinted = pair.tinted[i];
            const LegibilityCheck& glass = pair.glass[i];
            if (tinted.fails() && (!glass.fails() || tinted.ratio < kBareGlassTolerance * glass.ratio)) {
                return true;
            }
        }
    }
    return false;
}

// Empty when there are no pairs or every tinted list is empty; callers read that as 0.
std::optional<double> smallestTintedMargin(const std::vector<CheckPair>& pairs) {
    std::optional<double> smallest;
    for (const CheckPair& pair : pairs) {
        for (const LegibilityCheck& check : pair.tinted) {
            if (!smallest || check.margin() < *smallest) {
                smallest = check.margin();
            }
        }
    }
    return smallest;
}

// `!(c > 0)` sends negatives and NaN to 0, and values above 1 are capped. `lround` rounds half
// away from zero, so 0.5 × 255 = 127.5 becomes 128.
uint8_t eightBit(double c) {
    // A Blend's samples lie in 0...1; anything else is held there before it becomes a byte.
    if (!(c > 0)) {
        return 0;
    }
    return static_cast<uint8_t>(std::lround(std::min(c, 1.0) * kEightBitSteps));
}

}  // namespace

Content matchingContent(Appearance appearance) {
    return appearance == Appearance::dark ? Content::darkAqua : Content::aqua;
}

double labelOpacity(Content content) {
    return content == Content::aqua ? kAquaLabelOpacity : kDarkAquaLabelOpacity;
}

std::vector<double> textOpacities(Content content) {
    std::vector<double> steps(kTextOpacitySteps.begin(), kTextOpacitySteps.end());
    steps.push_back(labelOpacity(content));
    return steps;
}

// Text is modelled as an opaque colour: its level mixed into the background at its opacity.
RGBAColor textColour(Content content, double opacity, const RGBAColor& background) {
    return toward(background, labelLevel(content), opacity);
}

// An amount above 1 is capped, e.g. amount 0.5 on aqua gives alpha 0.45 × 0.5 = 0.225.
RGBAColor glassTintColour(Content content, double amount) {
    RGBAColor colour = kGlassTintColour[content];
    const double factor = content == Content::aqua ? kAquaGlassTintFactor : kDarkAquaGlassTintFactor;
    colour.alpha = factor * std::min(amount, 1.0);
    return colour;
}

// Weight 1 gives `colour` and weight 0 gives `background`; both inputs' alpha is ignored and the
// result is opaque.
RGBAColor laidOver(const RGBAColor& colour, const RGBAColor& background, double weight) {
    return RGBAColor{colour.red * weight + background.red * (1 - weight),
                     colour.green * weight + background.green * (1 - weight),
                     colour.blue * weight + background.blue * (1 - weight), 1};
}

// A frost that is not above 0, including NaN, leaves the glass untouched. Otherwise the content's
// base colour is laid over it at `kFrostOpacity` × frost.
RGBAColor frostedGlass(const RGBAColor& glass, Content content, double frost) {
    if (!(frost > 0)) {
        return glass;
    }
    return laidOver(baseColour(content), glass, kFrostOpacity * frost);
}

double relativeLuminance(double red, double green, double blue) {
    return 0.2126 * linearised(red) + 0.7152 * linearised(green) + 0.0722 * linearised(blue);
}

// The order of the arguments does not matter: black (0) against white (1) gives 1.05 / 0.05 = 21.
double contrastRatio(double luminance1, double luminance2) {
    return (std::max(luminance1, luminance2) + 0.05) / (std::min(luminance1, luminance2) + 0.05);
}

double contrast(const RGBAColor& a, const RGBAColor& b) {
    return contrastRatio(luminance(a), luminance(b));
}

// Five checks, in a fixed order that `tintHurts` depends on: primary text against both minimums,
// tertiary text at 0.7 of the label opacity, then primary text on the hover and on the selection
// backgrounds. The primary ratio and the background luminance are computed once and reused.
std::vector<LegibilityCheck> legibilityChecks(Content content, const RGBAColor& background) {
    const double f = labelOpacity(content);
    const double l = labelLevel(content);
    const RGBAColor hover = toward(background, l, kHoverShare);
    const RGBAColor selection = toward(background, l, kSelectionShare);
    const double backgroundLuminance = luminance(background);
    const double primary = textContrast(content, f, background, backgroundLuminance);
    return {
        LegibilityCheck{primary, kPrimaryTextMinimum},
        LegibilityCheck{primary, kContrastMinimum},
        LegibilityCheck{textContrast(content, kTertiaryShare * f, background, backgroundLuminance),
                        kContrastMinimum},
        LegibilityCheck{textContrast(content, f, hover, luminance(hover)), kContrastMinimum},
        LegibilityCheck{textContrast(content, f, selection, luminance(selection)), kContrastMinimum},
    };
}

std::vector<RGBAColor> composite(const std::vector<RGBAColor>& tints, const RGBAColor& background,
                                 double baseAlpha, double strength, bool midpoints) {
    // With no tints, the only background is the bare one, carrying `baseAlpha`.
    if (tints.empty()) {
        RGBAColor bare = background;
        bare.alpha = baseAlpha;
        return {bare};
    }
    std::vector<RGBAColor> result;
    for (const RGBAColor& tint : tints) {
        // Each tint weighs strength × its own alpha, e.g. strength 0.5 and alpha 0.8 give 0.4.
        result.push_back(laidOver(tint, background, strength * tint.alpha));
    }
    // Midpoints add the mean of each neighbouring pair, so three tints yield 3 + 2 = 5 colours.
    if (midpoints) {
        for (std::size_t i = 0; i + 1 < tints.size(); ++i) {
            const RGBAColor& a = tints[i];
            const RGBAColor& b = tints[i + 1];
            const RGBAColor mean{(a.red + b.red) / 2, (a.green + b.green) / 2, (a.blue + b.blue) / 2, 1};
            result.push_back(laidOver(mean, background, strength * (a.alpha + b.alpha) / 2));
        }
    }
    return result;
}

std::vector<CheckPair> checkPairs(const std::vector<RGBAColor>& tints, Content content,
                                  const std::optional<std::vector<RGBAColor>>& readings, bool midpoints,
                                  double strength, double frost) {
    // With no wallpaper readings, the content's base colour is the only glass to test.
    const std::vector<RGBAColor> glasses = readings.value_or(std::vector<RGBAColor>{baseColour(content)});
    std::vector<CheckPair> pairs;
    for (const RGBAColor& glass : glasses) {
        const RGBAColor washed = frostedGlass(glass, content, frost);
        const std::vector<LegibilityCheck> glassChecks = legibilityChecks(content, glass);
        // Tints go over the frosted glass, but the bare checks they are paired with use the
        // unfrosted glass. Each glass therefore yields as many pairs as `composite` returns
        // colours.
        for (const RGBAColor& colour : composite(tints, washed, washed.alpha, strength, midpoints)) {
            pairs.push_back(CheckPair{legibilityChecks(content, colour), glassChecks});
        }
    }
    return pairs;
}

// Quantises every sample to 8 bits and keeps only the first of equal colours, in grid order and
// then in point order. With no points, all 81 samples are transparent black and collapse to one
// entry.
std::vector<RGBAColor> blendSampleColours(const std::vector<FreeformPoint>& points, BlendSpread spread) {
    std::vector<RGBAColor> result;
    std::set<std::tuple<uint8_t, uint8_t, uint8_t, uint8_t>> seen;
    const auto add = [&](const RGBAColor& colour) {
        const auto key = std::tuple{eightBit(colour.red), eightBit(colour.green), eightBit(colour.blue),
                                    eightBit(colour.alpha)};
        if (seen.insert(key).second) {
            result.push_back(RGBAColor{std::get<0>(key) / kEightBitSteps, std::get<1>(key) / kEightBitSteps,
                                       std::get<2>(key) / kEightBitSteps, std::get<3>(key) / kEightBitSteps});
        }
    };
    for (int j = 0; j <= kBlendGridSteps; ++j) {
        const double y = static_cast<double>(j) / kBlendGridSteps;
        for (int i = 0; i <= kBlendGridSteps; ++i) {
            const double x = static_cast<double>(i) / kBlendGridSteps;
            if (points.empty()) {
                add(RGBAColor{0, 0, 0, 0});
            } else {
                add(spread == BlendSpread::linear ? FreeformField::linearColor(points, x, y)
                                                  : FreeformField::radialColor(points, x, y));
            }
        }
    }
    for (const FreeformPoint& point : points) {
        add(point.color);
    }
    return result;
}

// Wallpapers whose bare reading fails any check with this content; empty when the table has no
// readings.
std::set<PanelGlassReadings::Wallpaper> failingWallpapers(GlassStyle glass, Content content,
                                                          const OSVersionFlags& osVersion,
                                                          bool reduceTransparency, bool increaseContrast,
                                                          const PanelGlassReadings::Table& table) {
    std::set<PanelGlassReadings::Wallpaper> failing;
    const auto readings = PanelGlassReadings::wallpaperReadings(glass, content, osVersion, reduceTransparency,
                                                                increaseContrast, table);
    if (!readings) {
        return failing;
    }
    for (const auto& [wallpaper, colour] : *readings) {
        if (std::ranges::any_of(legibilityChecks(content, colour), &LegibilityCheck::fails)) {
            failing.insert(wallpaper);
        }
    }
    return failing;
}

// None when the table has no readings, which `checkPairs` turns into the base colour. An empty
// vector means that readings existed but all were excluded.
std::optional<std::vector<RGBAColor>> usableReadings(GlassStyle glass, Content content,
                                                     const std::set<PanelGlassReadings::Wallpaper>& excluded,
                                                     const OSVersionFlags& osVersion, bool reduceTransparency,
                                                     bool increaseContrast,
                                                     const PanelGlassReadings::Table& table) {
    const auto readings = PanelGlassReadings::wallpaperReadings(glass, content, osVersion, reduceTransparency,
                                                                increaseContrast, table);
    if (!readings) {
        return std::nullopt;
    }
    std::vector<RGBAColor> result;
    for (const auto& [wallpaper, colour] : *readings) {
        if (!excluded.contains(wallpaper)) {
            result.push_back(colour);
        }
    }
    return result;
}

Content automaticContent(const std::vector<RGBAColor>& tints, double strength, double frost, bool midpoints,
                         Appearance appearance, GlassStyle glass, const OSVersionFlags& osVersion,
                         bool reduceTransparency, bool increaseContrast,
                         const PanelGlassReadings::Table& table) {
    const Content a = matchingContent(appearance);
    // With no tint or zero strength, the matching content is kept and nothing is tested.
    if (tints.empty() || strength == 0) {
        return a;
    }
    const Content other = opposite(a);
    // Wallpapers under which the matching content fails by itself say nothing about the tint.
    const std::set<PanelGlassReadings::Wallpaper> failing =
        failingWallpapers(glass, a, osVersion, reduceTransparency, increaseContrast, table);
    const auto readingsA =
        usableReadings(glass, a, failing, osVersion, reduceTransparency, increaseContrast, table);
    const auto readingsB =
        usableReadings(glass, other, failing, osVersion, reduceTransparency, increaseContrast, table);
    // If exclusion left either content with nothing to test, the matching content is kept.
    if ((readingsA && readingsA->empty()) || (readingsB && readingsB->empty())) {
        return a;
    }
    const std::vector<CheckPair> pairsA = checkPairs(tints, a, readingsA, midpoints, strength, frost);
    if (!anyTintedFails(pairsA)) {
        return a;
    }
    const double marginA = smallestTintedMargin(pairsA).value_or(0);
    const std::optional<double> marginB =
        smallestTintedMargin(checkPairs(tints, other, readingsB, midpoints, strength, frost));
    // The other content wins only when it reads at least 10% better, e.g. marginA 0.8 and marginB
    // 0.9 give 0.88 ≤ 0.9, so it switches; marginB 0.85 stays. If the other has no margin, that
    // counts as 0.
    return kContentSwitchMargin * marginA <= marginB.value_or(0) ? other : a;
}

bool warns(Appearance appearance, const Look& look, GlassStyle glass, double glassTint, double frost,
           const OSVersionFlags& osVersion, bool reduceTransparency, bool increaseContrast,
           const PanelGlassReadings::Table& table) {
    const Content kx = matchingContent(appearance);
    // Glass tint tests its single tint colour at strength 1 with no frost, always with the
    // matching content.
    if (glassTint > 0) {
        const auto readings =
            PanelGlassReadings::readings(glass, kx, osVersion, reduceTransparency, increaseContrast, table);
        return tintHurts(checkPairs({glassTintColour(kx, glassTint)}, kx, readings, true, 1, 0));
    }
    const double strength = appearance == Appearance::dark ? look.darkStrength : look.lightStrength;
    const bool hasBlend = look.freeform.has_value();
    // A Blend is judged by its sampled colours, and midpoints are added only for a plain colour
    // list.
    const std::vector<RGBAColor> tints =
        hasBlend ? blendSampleColours(*look.freeform, look.freeformSpread) : look.colors;
    const Content content = look.content
                                ? *look.content
                                : automaticContent(tints, strength, frost, !hasBlend, appearance, glass,
                                                   osVersion, reduceTransparency, increaseContrast, table);
    const auto readings =
        PanelGlassReadings::readings(glass, content, osVersion, reduceTransparency, increaseContrast, table);
    const std::vector<CheckPair> pairs = checkPairs(tints, content, readings, !hasBlend, strength, frost);
    // With the matching content, only failures the tint causes warn; with the opposite content,
    // any failing tinted check warns.
    return content == kx ? tintHurts(pairs) : anyTintedFails(pairs);
}

StrengthWarning strengthWarning(const Look& look, GlassStyle glass, const OSVersionFlags& osVersion,
                                bool reduceTransparency, bool increaseContrast,
                                const PanelGlassReadings::Table& table) {
    // Solid glass ignores frost, and only clear glass uses the glass tint; both Mac appearances
    // are then tested.
    const double frost = glass == GlassStyle::solid ? 0 : look.frost;
    const double glassTint = glass == GlassStyle::clear ? look.glassTintAmount : 0;
    const auto warnsUnder = [&](Appearance appearance) {
        return warns(appearance, look, glass, glassTint, frost, osVersion, reduceTransparency,
                     increaseContrast, table);
    };
    const bool light = warnsUnder(Appearance::light);
    const bool dark = warnsUnder(Appearance::dark);
    if (light && dark) {
        return StrengthWarning::both;
    }
    if (light) {
        return StrengthWarning::light;
    }
    return dark ? StrengthWarning::dark : StrengthWarning::none;
}

}  // namespace ombrix::PanelTheme
