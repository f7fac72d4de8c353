#include "themes/panel_theme.h"

#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/panel_config.h"

namespace ombrix {
namespace {

ThemeChoice named(const char* preset) {
    ThemeChoice theme;
    theme.preset = preset;
    return theme;
}

ThemeChoice adjusted(const char* preset, const char* key, ThemeAdjustment adjustment) {
    ThemeChoice theme = named(preset);
    theme.adjustments = std::map<std::string, ThemeAdjustment>{{key, adjustment}};
    return theme;
}

ThemeAdjustment tuning(std::optional<double> strength, std::optional<double> frost,
                       std::optional<double> tint) {
    return ThemeAdjustment{strength, frost, std::nullopt, tint};
}

std::vector<FreeformPoint> points(int count) {
    return std::vector<FreeformPoint>(count, FreeformPoint{RGBAColor{1, 0, 0, 1}, 0.5, 0.5});
}

TEST(PanelThemeTest, DiagnosticsDescriptionNamesThePresetAndItsTuning) {
    ThemeChoice twoColours = named("custom");
    twoColours.glassOpacity = 0.5;
    twoColours.gradient = std::vector<RGBAColor>{{1, 0, 0, 0.3}, {0, 0, 1, 0.3}};

    ThemeChoice blend = adjusted("custom", "custom", tuning(0.5, 0.4, std::nullopt));
    blend.glassOpacity = 0.0;
    blend.customTintStyle = "freeform";
    blend.blendSpread = "linear";
    blend.freeform = points(3);

    ThemeChoice solidFrost = adjusted("custom", "custom", tuning(std::nullopt, 0.4, std::nullopt));
    solidFrost.glassOpacity = 1.0;

    ThemeChoice onePoint = named("custom");
    onePoint.customTintStyle = "freeform";
    onePoint.freeform = points(1);

    ThemeChoice manyPoints = named("custom");
    manyPoints.customTintStyle = "freeform";
    manyPoints.freeform = points(8);

    struct Case {
        std::optional<ThemeChoice> theme;
        const char* expected;
    };
    const Case cases[] = {
        {std::nullopt, "theme system"},
        {ThemeChoice{}, "theme system"},
        {named("Frost"), "theme system"},
        {adjusted("system", "system", tuning(0.5, 0.5, 0.5)), "theme system"},
        {named("clear"), "theme clear"},
        {adjusted("clear", "clear", tuning(0.5, 0.5, 0.4)), "theme clear (tint)"},
        {adjusted("clear", "clear", tuning(std::nullopt, std::nullopt, -1)), "theme clear"},
        {named("frost"), "theme frost"},
        {adjusted("frost", "frost", tuning(0.2, 0.3, std::nullopt)), "theme frost (tuned strength, frost)"},
        {adjusted("graphite", "graphite", tuning(-0.0, 0.3, std::nullopt)), "theme graphite (tuned frost)"},
        {adjusted("ombrix", "frost", tuning(0.2, 0.3, std::nullopt)), "theme ombrix"},
        {adjusted("ombrix", "ombrix",
                  tuning(std::numeric_limits<double>::quiet_NaN(), std::nullopt, std::nullopt)),
         "theme ombrix"},
        {named("custom"), "theme custom (frosted, 1 colour)"},
        {twoColours, "theme custom (frosted, 2 colours)"},
        {blend, "theme custom (clear, freeform linear, 3 colours, frost)"},
        {solidFrost, "theme custom (solid, 1 colour)"},
        {onePoint, "theme custom (frosted, 1 colour)"},
        {manyPoints, "theme custom (frosted, freeform, 5 colours)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PanelTheme::diagnosticsDescription(c.theme), c.expected);
    }
}

TEST(PanelThemeTest, TheDocumentSummaryEndsWithTheThemeText) {
    PanelConfig config = PanelConfig::defaultDocument();
    config.theme = named("frost");
    const std::string summary = config.diagnosticsSummary(PanelTheme::diagnosticsDescription);
    EXPECT_TRUE(summary.ends_with(", icons 0, theme frost")) << summary;
}

TEST(PanelThemeTest, CustomValuesReadGlassFromTheStoredOpacity) {
    struct Case {
        std::optional<double> opacity;
        PanelTheme::Glass glass;
    };
    const Case cases[] = {
        {std::nullopt, PanelTheme::Glass::frosted},
        {0.2, PanelTheme::Glass::clear},
        {0.25, PanelTheme::Glass::frosted},
        {0.75, PanelTheme::Glass::frosted},
        {0.8, PanelTheme::Glass::solid},
        {std::numeric_limits<double>::infinity(), PanelTheme::Glass::frosted},
    };
    for (const Case& c : cases) {
        ThemeChoice theme = named("custom");
        theme.glassOpacity = c.opacity;
        EXPECT_EQ(PanelTheme::customValues(theme).glass, c.glass) << c.opacity.value_or(-1);
    }
}

TEST(PanelThemeTest, CustomValuesReadStrengthFromAlphaAndOpacitiesPerColour) {
    ThemeChoice theme = named("custom");
    theme.gradient =
        std::vector<RGBAColor>{{1, 0, 0, 0.3}, {0, 1, 0, 0.6}, {2, -1, 0.5, 0.9}, {0, 0, 0, 1}, {1, 1, 1, 1}};
    theme.customOpacities = std::vector<double>{0.5};

    const PanelTheme::CustomValues values = PanelTheme::customValues(theme);
    EXPECT_DOUBLE_EQ(values.strength, 0.3);
    EXPECT_EQ(values.colors, (std::vector<RGBAColor>{{1, 0, 0, 0.5}, {0, 1, 0, 1}, {1, 0, 0.5, 1}}));

    EXPECT_EQ(PanelTheme::customValues(std::nullopt), PanelTheme::CustomValues::standard());
}

}  // namespace
}  // namespace ombrix
