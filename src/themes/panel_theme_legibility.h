// The legibility rules of panel themes: whether the panel's text stays readable on the background a
// theme makes (a tint at some strength over a glass whose colour depends on the desktop picture behind
// it), judged with the WCAG 2 relative luminance and contrast ratio against the measured glass colours.
// From them come the automatic choice between dark and light text for looks that leave it open and the
// strength warning of the Theme section.
//
// Pure functions on small lists of doubles: any thread, never fail, deterministic.
#pragma once

#include <optional>
#include <set>
#include <vector>

#include "config/rgba_color.h"
#include "config/theme_choice.h"
#include "themes/panel_glass_readings.h"
#include "themes/panel_theme.h"

namespace ombrix::PanelTheme {

inline constexpr double kPrimaryTextMinimum = 4.5;
// Every other check, the accent against its background and the dot against its halo.
inline constexpr double kContrastMinimum = 3.0;
// The frost layer is the base colour at this share of the frost amount.
inline constexpr double kFrostOpacity = 0.75;

// The content that matches a Mac appearance: aqua for light, darkAqua for dark.
Content matchingContent(Appearance appearance);
// The label opacity f of a content: 0.85 for aqua, 0.86 for darkAqua.
double labelOpacity(Content content);
// The text opacity steps of a content: 0.6, 0.7, 0.8, then its label opacity.
std::vector<double> textOpacities(Content content);
// The opaque colour of the content's text (black or white) at `opacity` over `background`.
RGBAColor textColour(Content content, double opacity, const RGBAColor& background);
// The colour clear Liquid Glass is tinted with under `content` at `amount` (0...1).
RGBAColor glassTintColour(Content content, double amount);
// `colour` laid over `background` with weight `weight`, opaque.
RGBAColor laidOver(const RGBAColor& colour, const RGBAColor& background, double weight);
// A glass colour under the frost layer of `content` at `frost` (unchanged without frost).
RGBAColor frostedGlass(const RGBAColor& glass, Content content, double frost);

// WCAG 2 relative luminance of an sRGB colour (alpha ignored, no clamping).
double relativeLuminance(double red, double green, double blue);
// (lighter + 0.05) / (darker + 0.05) of two luminances.
double contrastRatio(double luminance1, double luminance2);
// The contrast ratio of two colours, 1...21.
double contrast(const RGBAColor& a, const RGBAColor& b);

// The five checks of text of `content` on `background`, in order: primary (4.5), primary (3.0),
// tertiary, hover, selection (3.0 each).
std::vector<LegibilityCheck> legibilityChecks(Content content, const RGBAColor& background);

// Each tint laid over `background` at `strength` times its own alpha, opaque, and with `midpoints` the
// mean of each neighbouring pair after them; no tints give the background at `baseAlpha`.
std::vector<RGBAColor> composite(const std::vector<RGBAColor>& tints, const RGBAColor& background,
                                 double baseAlpha, double strength, bool midpoints);

// The checks of one tinted background beside the checks of the bare glass behind it, same order.
struct CheckPair {
    std::vector<LegibilityCheck> tinted;
    std::vector<LegibilityCheck> glass;

    bool operator==(const CheckPair&) const = default;
};

// One pair per tinted colour over each reading (the base colour of `content` when unmeasured), frost
// laid over each reading first.
std::vector<CheckPair> checkPairs(const std::vector<RGBAColor>& tints, Content content,
                                  const std::optional<std::vector<RGBAColor>>& readings, bool midpoints,
                                  double strength, double frost);

// The distinct colours a Blend shows, at 8-bit steps: a 9 x 9 grid of samples, then the points' own
// colours, in first-seen order.
std::vector<RGBAColor> blendSampleColours(const std::vector<FreeformPoint>& points, BlendSpread spread);

// The wallpapers whose bare glass already fails a check of `content`; none when unmeasured.
std::set<PanelGlassReadings::Wallpaper> failingWallpapers(GlassStyle glass, Content content,
                                                          const OSVersionFlags& osVersion,
                                                          bool reduceTransparency, bool increaseContrast,
                                                          const PanelGlassReadings::Table& table);
// The measured colours of `content` without those of the `excluded` wallpapers; none when unmeasured.
std::optional<std::vector<RGBAColor>> usableReadings(GlassStyle glass, Content content,
                                                     const std::set<PanelGlassReadings::Wallpaper>& excluded,
                                                     const OSVersionFlags& osVersion, bool reduceTransparency,
                                                     bool increaseContrast,
                                                     const PanelGlassReadings::Table& table);

// The content for a look that leaves it open: the one matching the Mac's appearance unless the other
// reads clearly (by a margin of 1.1) better over the tint.
Content automaticContent(const std::vector<RGBAColor>& tints, double strength, double frost, bool midpoints,
                         Appearance appearance, GlassStyle glass, const OSVersionFlags& osVersion,
                         bool reduceTransparency, bool increaseContrast,
                         const PanelGlassReadings::Table& table);

// Whether `look` makes text hard to read under the Mac `appearance`: a check the bare glass passes
// fails, or fails clearly worse (below 0.95 of the glass's ratio); or, when the look's content is not the
// Mac's, any check fails.
bool warns(Appearance appearance, const Look& look, GlassStyle glass, double glassTint, double frost,
           const OSVersionFlags& osVersion, bool reduceTransparency, bool increaseContrast,
           const PanelGlassReadings::Table& table);

// For which Mac appearances `look` on `glass` warns.
StrengthWarning strengthWarning(const Look& look, GlassStyle glass, const OSVersionFlags& osVersion,
                                bool reduceTransparency, bool increaseContrast,
                                const PanelGlassReadings::Table& table);

}  // namespace ombrix::PanelTheme
