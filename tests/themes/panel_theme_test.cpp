/*
 * Tests the pure helpers around stored panel themes, each against a table of small ThemeChoice or
 * CustomValues built with the local helpers. Covered are the diagnostics text for a stored choice,
 * and the conversion from a stored choice to editable custom values and back. Also covered are
 * colour editing, hex text, swatch row layout, slider detents, what each macOS version offers, and
 * how choosing or tuning a preset treats what is already stored. None of these tests needs a
 * runtime or a world, only values in and values out.
 */
#include "themes/panel_theme.h"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/panel_config.h"

namespace ombrix {
namespace {
namespace panel_theme_test {

ThemeChoice named(const char* preset) {
    ThemeChoice theme;
    theme.preset = preset;
    return theme;
}

// The key can differ from the preset, which lets cases store an adjustment under another preset's
// name and show it is ignored.
ThemeChoice adjusted(const char* preset, const char* key, ThemeAdjustment adjustment) {
    ThemeChoice theme = named(preset);
    theme.adjustments = std::map<std::string, ThemeAdjustment>{{key, adjustment}};
    return theme;
}

// Fills slots as strength, frost, an unset third slot, then tint.
ThemeAdjustment tuning(std::optional<double> strength, std::optional<double> frost,
                       std::optional<double> tint) {
    return ThemeAdjustment{strength, frost, std::nullopt, tint};
}

// Identical red points at the centre; only the count matters to the tests that use them.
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
    // The cases show that an empty or unknown name (including "Frost", since case matters)
    // describes as system, and that system ignores adjustments. A clear tint counts only when
    // positive (-1 is dropped), and -0.0 or NaN strengths count as untuned. An adjustment under
    // another preset's key is not shown. A custom opacity of 0 reads as clear, 1 as solid with its
    // frost omitted, and unset as frosted. One freeform point falls back to a plain colour, and
    // eight points report as five.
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
    // diagnosticsDescription is passed as a function, so the summary's theme part is whatever it
    // returns for the document's theme.
    const std::string summary = config.diagnosticsSummary(PanelTheme::diagnosticsDescription);
    EXPECT_TRUE(summary.ends_with(", icons 0, theme frost")) << summary;
}

TEST(PanelThemeTest, CustomValuesReadGlassFromTheStoredOpacity) {
    struct Case {
        std::optional<double> opacity;
        PanelTheme::Glass glass;
    };
    // Up to 0.2 reads as clear, 0.25 through 0.75 as frosted, 0.8 as solid; unset and infinity
    // fall back to frosted. The exact cut-offs between these points are not pinned.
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
    // One opacity is stored for five colours, so only the first colour takes 0.5 and the rest take
    // 1.
    theme.customOpacities = std::vector<double>{0.5};

    const PanelTheme::CustomValues values = PanelTheme::customValues(theme);
    EXPECT_DOUBLE_EQ(values.strength, 0.3);
    // The first colour's alpha, 0.3, becomes the strength. Stored alphas are replaced by the
    // per-colour opacities, out-of-range components clamp (2 and -1 become 1 and 0), and only the
    // first three colours are kept.
    EXPECT_EQ(values.colors, (std::vector<RGBAColor>{{1, 0, 0, 0.5}, {0, 1, 0, 1}, {1, 0, 0.5, 1}}));

    EXPECT_EQ(PanelTheme::customValues(std::nullopt), PanelTheme::CustomValues::standard());
}

TEST(PanelThemeTest, CustomValuesTravelThroughTheStoredChoiceAndBack) {
    const RGBAColor red{1, 0, 0, 1};
    const RGBAColor green{0, 1, 0, 1};
    struct Case {
        const char* name;
        std::vector<RGBAColor> colors;
        double strength;
        std::optional<RGBAColor> tint;
        std::optional<std::vector<RGBAColor>> gradient;
        std::optional<std::vector<double>> opacities;
    };
    // One colour is stored as a tint whose alpha is the strength. Several colours are stored as a
    // gradient at that alpha, with opacities written only when some colour is not opaque, and no
    // colours store neither. A strength of 7 is written clamped to 1.
    const Case cases[] = {
        {"one opaque colour", {red}, 0.3, RGBAColor{1, 0, 0, 0.3}, std::nullopt, std::nullopt},
        {"two colours, one translucent",
         {red, {0, 1, 0, 0.5}},
         0.3,
         std::nullopt,
         std::vector<RGBAColor>{{1, 0, 0, 0.3}, {0, 1, 0, 0.3}},
         std::vector<double>{1, 0.5}},
        {"no colours", {}, 0.4, std::nullopt, std::nullopt, std::nullopt},
        {"strength out of range",
         {red, green},
         7,
         std::nullopt,
         std::vector<RGBAColor>{{1, 0, 0, 1}, {0, 1, 0, 1}},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelTheme::CustomValues values = PanelTheme::CustomValues::standard();
        values.colors = c.colors;
        values.strength = c.strength;
        const ThemeChoice stored = values.themeChoice();
        EXPECT_EQ(stored.preset, "custom");
        // The standard values have frosted glass, which stores as opacity 0.5.
        EXPECT_EQ(stored.glassOpacity, 0.5);
        EXPECT_EQ(stored.tint, c.tint);
        EXPECT_EQ(stored.gradient, c.gradient);
        EXPECT_EQ(stored.customOpacities, c.opacities);
        EXPECT_FALSE(stored.adjustments);
        // With no colours there is nothing to read back, so the round trip is checked only for the
        // others.
        if (!c.colors.empty()) {
            const PanelTheme::CustomValues back = PanelTheme::customValues(stored);
            EXPECT_EQ(back.colors, c.colors);
            // Reading back clamps the strength too, so 7 returns as 1.
            EXPECT_DOUBLE_EQ(back.strength, std::clamp(c.strength, 0.0, 1.0));
        }
    }

    // A Blend keeps its style, points and spread; each glass comes back as itself.
    PanelTheme::CustomValues blend = PanelTheme::CustomValues::standard();
    blend.tintStyle = PanelTheme::TintStyle::freeform;
    blend.spread = PanelTheme::BlendSpread::linear;
    blend.freeform = points(2);
    for (PanelTheme::Glass glass : allCases<PanelTheme::Glass>()) {
        blend.glass = glass;
        // Every glass choice must survive the trip, as must the freeform style, points and spread.
        EXPECT_EQ(PanelTheme::customValues(blend.themeChoice()), blend);
    }
}

TEST(PanelThemeTest, CustomColoursAreAddedFromThePaletteAndSetInPlace) {
    const RGBAColor a{0.1, 0.2, 0.3, 1};
    struct Case {
        std::vector<RGBAColor> colors;
        std::vector<RGBAColor> expected;
    };
    // Adding to an empty or one-colour list appends (94, 7, 181) and to a two-colour list appends
    // (30, 20, 70). At three colours the list is full and nothing changes.
    const Case cases[] = {
        {{}, {PanelTheme::rgb8(94, 7, 181)}},
        {{a}, {a, PanelTheme::rgb8(94, 7, 181)}},
        {{a, a}, {a, a, PanelTheme::rgb8(30, 20, 70)}},
        {{a, a, a}, {a, a, a}},
    };
    for (const Case& c : cases) {
        PanelTheme::CustomValues values;
        values.colors = c.colors;
        EXPECT_EQ(values.addingColour().colors, c.expected) << c.colors.size();
    }
    PanelTheme::CustomValues values;
    values.colors = {a, a};
    EXPECT_EQ(values.settingColour(1, RGBAColor{1, 1, 1, 1}).colors,
              (std::vector<RGBAColor>{a, {1, 1, 1, 1}}));
    // An index past the end leaves the values unchanged rather than growing the list.
    EXPECT_EQ(values.settingColour(2, RGBAColor{1, 1, 1, 1}), values);
}

TEST(PanelThemeTest, HexTextRoundsHalvesUpAndCountsOddComponentsAsZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double r, g, b;
        const char* expected;
    };
    // Components clamp to 0...1 and become n * 255 rounded half up, so 0.5 gives 127.5 and then
    // 0x80. NaN and both infinities count as 0, so -0.2 gives 00, 2 gives FF, and 10/255 gives 0A.
    const Case cases[] = {
        {1, 0.5, 0, "#FF8000"},
        {-0.2, 2, nan, "#00FF00"},
        {inf, -inf, 10.0 / 255, "#00000A"},
        {0, 122.0 / 255, 1, "#007AFF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PanelTheme::hexText(c.r, c.g, c.b), c.expected);
    }
}

TEST(PanelThemeTest, SwatchRowKeepsTilesBetweenTheirBoundsAndGapsApart) {
    struct Case {
        int count;
        double width;
        PanelTheme::SwatchRowLayout expected;
    };
    // Tiles are square and tile the width exactly when they can: 6 in 620 gives 6 * 90 + 5 * 16 =
    // 620 and 5 in 620 gives 5 * 104 + 4 * 25 = 620. With 6 in 300 the tiles stay at the 64
    // minimum with a 16 gap and overflow. With one tile, no tiles or an infinite width, the result
    // is 64 with no gap.
    const Case cases[] = {
        {6, 620, {90, 16, 90}}, {5, 620, {104, 25, 104}},
        {6, 300, {64, 16, 64}}, {1, 620, {64, 0, 64}},
        {0, 620, {64, 0, 64}},  {6, std::numeric_limits<double>::infinity(), {64, 0, 64}},
    };
    for (const Case& c : cases) {
        const PanelTheme::SwatchRowLayout layout = PanelTheme::swatchRowLayout(c.count, c.width);
        EXPECT_DOUBLE_EQ(layout.tileWidth, c.expected.tileWidth) << c.count << " in " << c.width;
        EXPECT_DOUBLE_EQ(layout.gap, c.expected.gap) << c.count << " in " << c.width;
        EXPECT_DOUBLE_EQ(layout.tileHeight, c.expected.tileHeight) << c.count << " in " << c.width;
    }
}

TEST(PanelThemeTest, DetentCrossedIsTheOneNearestWhereTheSliderStopped) {
    struct Case {
        double from, to;
        std::optional<double> expected;
    };
    // The detents exercised are 0, 0.25 and 0.5. Going 0.1 to 0.6 crosses 0.25 and 0.5 and reports
    // 0.5, the one nearest the stop; going back reports 0.25. Landing on a detent counts (0.2 to
    // 0.25), leaving one does not (0.25 to 0.3), and not moving crosses nothing.
    const Case cases[] = {
        {0.1, 0.6, 0.5},
        {0.6, 0.1, 0.25},
        {0.3, 0.4, std::nullopt},
        {0.5, 0.5, std::nullopt},
        {0.2, 0.25, 0.25},
        {0.25, 0.3, std::nullopt},
        {1, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PanelTheme::detentCrossed(c.from, c.to), c.expected) << c.from << " to " << c.to;
    }
}

TEST(PanelThemeTest, OffersClearAndLiquidGlassOnlyWhereTheMacHasIt) {
    using PanelTheme::Glass;
    using PanelTheme::Preset;
    EXPECT_EQ(PanelTheme::presetsOffered(OSVersionFlags(OSVersion{25, 0, 0})),
              (std::vector<Preset>{Preset::system, Preset::frost, Preset::graphite, Preset::ombrix,
                                   Preset::custom}));
    // 26 offers the five presets above plus clear.
    EXPECT_EQ(PanelTheme::presetsOffered(OSVersionFlags(OSVersion{26, 0, 0})).size(), 6u);
    EXPECT_EQ(PanelTheme::customGlassChoices(OSVersionFlags(OSVersion{15, 0, 0})),
              (std::vector<Glass>{Glass::frosted, Glass::solid}));
    EXPECT_EQ(PanelTheme::customGlassChoices(OSVersionFlags(OSVersion{27, 0, 0})),
              (std::vector<Glass>{Glass::clear, Glass::frosted, Glass::solid}));

    struct Case {
        int major;
        bool reduceTransparency, increaseContrast, expected;
    };
    // Liquid glass counts from 26 up, and either accessibility option turns it off even on 27.
    const Case cases[] = {{26, false, false, true},
                          {25, false, false, false},
                          {27, true, false, false},
                          {27, false, true, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(PanelTheme::isLiquidGlassEffective(OSVersionFlags(OSVersion{c.major, 0, 0}),
                                                     c.reduceTransparency, c.increaseContrast),
                  c.expected)
            << c.major;
    }
}

TEST(PanelThemeTest, ChoosingAPresetKeepsWhatElseIsStored) {
    ThemeChoice tuned = adjusted("frost", "frost", tuning(0.2, std::nullopt, std::nullopt));
    ThemeChoice blendOnly = named("custom");
    blendOnly.freeform = points(2);
    ThemeChoice opacitiesOnly = named("custom");
    opacitiesOnly.customOpacities = std::vector<double>{0.5};

    struct Case {
        const char* name;
        PanelTheme::Preset preset;
        std::optional<ThemeChoice> theme;
        std::optional<ThemeChoice> expected;
    };
    ThemeChoice tunedSystem = tuned;
    tunedSystem.preset = "system";
    ThemeChoice blendSystem = blendOnly;
    blendSystem.preset = "system";
    ThemeChoice opacitiesSystem = opacitiesOnly;
    opacitiesSystem.preset = "system";
    // Choosing system from nothing, or from a bare preset name, stores nothing. When anything else
    // is stored (tuning, Blend points or opacities), it is kept and only the preset name becomes
    // "system".
    const Case cases[] = {
        {"system from nothing", PanelTheme::Preset::system, std::nullopt, std::nullopt},
        {"system from a bare preset", PanelTheme::Preset::system, named("frost"), std::nullopt},
        {"system keeps tuning", PanelTheme::Preset::system, tuned, tunedSystem},
        {"system keeps Blend points", PanelTheme::Preset::system, blendOnly, blendSystem},
        {"system keeps opacities", PanelTheme::Preset::system, opacitiesOnly, opacitiesSystem},
        {"ombrix from nothing", PanelTheme::Preset::ombrix, std::nullopt, named("ombrix")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PanelTheme::choosing(c.preset, c.theme), c.expected) << c.name;
    }
}

TEST(PanelThemeTest, APresetIsTunedByItsOwnOffsetFrostOrClearTint) {
    struct Case {
        PanelTheme::Preset preset;
        std::optional<ThemeChoice> theme;
        bool expected;
    };
    // A preset is tuned only by an adjustment under its own key that it supports: frost by an
    // offset, custom by frost and clear by a tint. A frost adjustment does not tune graphite,
    // system is never tuned, and with nothing stored no preset is tuned.
    const Case cases[] = {
        {PanelTheme::Preset::frost, adjusted("frost", "frost", tuning(0.2, std::nullopt, std::nullopt)),
         true},
        {PanelTheme::Preset::graphite, adjusted("frost", "frost", tuning(0.2, std::nullopt, std::nullopt)),
         false},
        {PanelTheme::Preset::custom, adjusted("custom", "custom", tuning(std::nullopt, 0.3, std::nullopt)),
         true},
        {PanelTheme::Preset::clear, adjusted("clear", "clear", tuning(std::nullopt, std::nullopt, 0.4)),
         true},
        {PanelTheme::Preset::system, adjusted("system", "system", tuning(0.5, 0.5, 0.5)), false},
        {PanelTheme::Preset::ombrix, std::nullopt, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PanelTheme::isTuned(c.preset, c.theme), c.expected) << storedName(c.preset);
    }
}

}  // namespace panel_theme_test
}  // namespace
}  // namespace ombrix
