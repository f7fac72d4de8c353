// The measured glass colours and the legibility rules judged over them.
#include <optional>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "themes/panel_glass_readings.h"
#include "themes/panel_theme_legibility.h"

namespace ombrix {
namespace {
namespace legibility_test {

using PanelGlassReadings::Wallpaper;
using PanelTheme::Content;
using PanelTheme::GlassStyle;
using PanelTheme::rgb8;

constexpr RGBAColor kWhite{1, 1, 1, 1};
constexpr RGBAColor kBlack{0, 0, 0, 1};

// Builds the flags for a major version with minor and patch set to 0.
OSVersionFlags macOS(int major) {
    return OSVersionFlags(OSVersion{major, 0, 0});
}

TEST(PanelGlassReadingsTest, ReadingsExistOnlyForMeasuredRegularGlass) {
    using Colours = std::optional<std::vector<RGBAColor>>;
    struct Case {
        const char* name;
        int major;
        Content content;
        GlassStyle glass;
        bool reduceTransparency, increaseContrast;
        Colours expected;
    };
    // Readings exist only for regular glass on 26 and 27 with neither accessibility setting on;
    // the version before, the version after, other glass styles and either setting give none.
    const Case cases[] = {
        {"26 darkAqua", 26, Content::darkAqua, GlassStyle::regular, false, false,
         std::vector{rgb8(89, 88, 85), rgb8(38, 74, 59), rgb8(42, 38, 33)}},
        {"27 aqua, white last", 27, Content::aqua, GlassStyle::regular, false, false,
         std::vector{rgb8(252, 251, 247), rgb8(229, 230, 213), rgb8(155, 145, 132), rgb8(254, 253, 251)}},
        {"27 material15", 27, Content::aqua, GlassStyle::material15, false, false, std::nullopt},
        {"25", 25, Content::aqua, GlassStyle::regular, false, false, std::nullopt},
        {"28", 28, Content::aqua, GlassStyle::regular, false, false, std::nullopt},
        {"26 solid", 26, Content::aqua, GlassStyle::solid, false, false, std::nullopt},
        {"26 clear", 26, Content::aqua, GlassStyle::clear, false, false, std::nullopt},
        {"reduce transparency", 26, Content::aqua, GlassStyle::regular, true, false, std::nullopt},
        {"increase contrast", 27, Content::darkAqua, GlassStyle::regular, false, true, std::nullopt},
    };
    const PanelGlassReadings::Table& table = PanelGlassReadings::measured();
    for (const Case& c : cases) {
        EXPECT_EQ(PanelGlassReadings::readings(c.glass, c.content, macOS(c.major), c.reduceTransparency,
                                               c.increaseContrast, table),
                  c.expected)
            << c.name;
        const auto paired = PanelGlassReadings::wallpaperReadings(
            c.glass, c.content, macOS(c.major), c.reduceTransparency, c.increaseContrast, table);
        // The wallpaper-paired readings must be present in exactly the cases where the plain
        // readings are.
        EXPECT_EQ(paired.has_value(), c.expected.has_value()) << c.name;
    }
    const auto paired = PanelGlassReadings::wallpaperReadings(GlassStyle::regular, Content::aqua, macOS(27),
                                                              false, false, table);
    ASSERT_TRUE(paired);
    EXPECT_EQ(paired->back().first, Wallpaper::white);

    // An entry without its busy reading is no entry.
    PanelGlassReadings::Table partial;
    // The entry has light and dark readings but no busy one, so readings() finds nothing.
    partial.readings[{MacOSRelease::macOS26, Content::aqua, GlassStyle::regular}] = {
        {Wallpaper::light, kWhite}, {Wallpaper::dark, kBlack}};
    EXPECT_FALSE(
        PanelGlassReadings::readings(GlassStyle::regular, Content::aqua, macOS(26), false, false, partial));
}

TEST(LegibilityTest, LuminanceAndContrastFollowWcag) {
    EXPECT_DOUBLE_EQ(PanelTheme::relativeLuminance(1, 1, 1), 1);
    EXPECT_DOUBLE_EQ(PanelTheme::relativeLuminance(0, 0, 0), 0);
    // WCAG contrast is (L1 + 0.05) / (L2 + 0.05): white against black gives 1.05 / 0.05 = 21, and
    // any colour against itself gives 1.
    EXPECT_DOUBLE_EQ(PanelTheme::contrast(kWhite, kBlack), 21);
    EXPECT_DOUBLE_EQ(PanelTheme::contrast(rgb8(120, 30, 200), rgb8(120, 30, 200)), 1);
    // The linear part of the curve reaches up to 0.04045: 0.04 lies on it.
    EXPECT_DOUBLE_EQ(PanelTheme::relativeLuminance(0.04, 0.04, 0.04), 0.04 / 12.92);
    // Above the linear part the curve is ((c + 0.055) / 1.055)^2.4, which for 0.5 gives about
    // 0.214041.
    EXPECT_NEAR(PanelTheme::relativeLuminance(0.5, 0.5, 0.5), 0.214041, 1e-6);
}

TEST(LegibilityTest, ChecksJudgeTextOfTheContentOnTheBackground) {
    const std::vector<PanelTheme::LegibilityCheck> onWhite =
        PanelTheme::legibilityChecks(Content::aqua, kWhite);
    // Five checks are made; the first needs the 4.5 ratio of body text and the other four need 3.
    ASSERT_EQ(onWhite.size(), 5u);
    // Black at 0.85 over white is the grey 0.15.
    const RGBAColor grey{0.15, 0.15, 0.15, 1};
    EXPECT_NEAR(PanelTheme::textColour(Content::aqua, 0.85, kWhite).green, 0.15, 1e-12);
    EXPECT_NEAR(onWhite[0].ratio, PanelTheme::contrast(grey, kWhite), 1e-9);
    EXPECT_FALSE(onWhite[0].fails());
    const std::vector<double> minimums{4.5, 3, 3, 3, 3};
    for (std::size_t i = 0; i < onWhite.size(); ++i) {
        EXPECT_EQ(onWhite[i].minimum, minimums[i]) << i;
    }
    // For darkAqua the text is white, so at 0.86 over black its red channel is 0.86.
    EXPECT_NEAR(PanelTheme::textColour(Content::darkAqua, 0.86, kBlack).red, 0.86, 1e-12);
    // Mid grey under white text fails the primary check only.
    const std::vector<PanelTheme::LegibilityCheck> onGrey =
        PanelTheme::legibilityChecks(Content::darkAqua, rgb8(128, 128, 128));
    EXPECT_TRUE(onGrey[0].fails());
}

TEST(LegibilityTest, CompositingLaysTintsOverTheBackgroundWithMidpoints) {
    const RGBAColor red{1, 0, 0, 1};
    const RGBAColor blue{0, 0, 1, 0.5};
    struct Case {
        const char* name;
        std::vector<RGBAColor> tints;
        bool midpoints;
        std::vector<RGBAColor> expected;
    };
    const Case cases[] = {
        {"no tints", {}, true, {{1, 1, 1, 0.4}}},
        {"one tint", {red}, true, {{1, 0.5, 0.5, 1}}},
        {"two tints with a midpoint",
         {red, blue},
         true,
         {{1, 0.5, 0.5, 1}, {0.75, 0.75, 1, 1}, {0.8125, 0.625, 0.8125, 1}}},
        {"two tints without", {red, blue}, false, {{1, 0.5, 0.5, 1}, {0.75, 0.75, 1, 1}}},
    };
    for (const Case& c : cases) {
        // With no tints the one result is the background with alpha 0.4, the third argument; red
        // laid at 0.5 over white halves green and blue, and blue with alpha 0.5 at strength 0.5
        // covers a quarter, leaving 0.75; with midpoints a third colour follows the two tint
        // results.
        EXPECT_EQ(PanelTheme::composite(c.tints, kWhite, 0.4, 0.5, c.midpoints), c.expected) << c.name;
    }
}

TEST(LegibilityTest, CheckPairsLayFrostAndTintsOverEachReading) {
    const std::vector<RGBAColor> readings{kWhite, kBlack};
    // Frost 1 lays the base colour at 0.75 over each reading before the tints.
    const auto frosted = PanelTheme::checkPairs({}, Content::aqua, readings, true, 0, 1);
    ASSERT_EQ(frosted.size(), 2u);
    const RGBAColor base = PanelTheme::baseColour(Content::aqua);
    const RGBAColor washedBlack{base.red * 0.75, base.green * 0.75, base.blue * 0.75, 1};
    EXPECT_EQ(frosted[1].tinted, PanelTheme::legibilityChecks(Content::aqua, washedBlack));
    EXPECT_EQ(frosted[1].glass, PanelTheme::legibilityChecks(Content::aqua, kBlack));

    // Two tints with midpoints give three pairs per reading; unmeasured glass is judged on the base.
    const std::vector<RGBAColor> tints{{1, 0, 0, 1}, {0, 0, 1, 1}};
    // Three colours for each of the two readings make six pairs.
    EXPECT_EQ(PanelTheme::checkPairs(tints, Content::aqua, readings, true, 0.5, 0).size(), 6u);
    // With no readings at all, each of the two tints is judged over the base colour; an empty
    // readings vector instead gives no pairs.
    const auto unmeasured = PanelTheme::checkPairs(tints, Content::aqua, std::nullopt, false, 0.5, 0);
    ASSERT_EQ(unmeasured.size(), 2u);
    EXPECT_EQ(unmeasured[0].glass, PanelTheme::legibilityChecks(Content::aqua, base));
    EXPECT_TRUE(PanelTheme::checkPairs(tints, Content::aqua, std::vector<RGBAColor>{}, true, 0.5, 0).empty());
}

// Sample colours are deduplicated, so a single radial point yields its own colour, and no points
// yield transparent black.
TEST(LegibilityTest, ABlendSamplesToItsDistinctColours) {
    const RGBAColor red{1, 0, 0, 1};
    EXPECT_EQ(PanelTheme::blendSampleColours({{red, 0.3, 0.3}}, PanelTheme::BlendSpread::radial),
              std::vector<RGBAColor>{red});
    EXPECT_EQ(PanelTheme::blendSampleColours({}, PanelTheme::BlendSpread::linear),
              (std::vector<RGBAColor>{{0, 0, 0, 0}}));
    // A ramp across the square: the nine columns give nine colours at 8-bit steps, the points add none.
    const std::vector<RGBAColor> ramp = PanelTheme::blendSampleColours(
        {{red, 0, 0.5}, {{0, 0, 1, 1}, 1, 0.5}}, PanelTheme::BlendSpread::linear);
    ASSERT_EQ(ramp.size(), 9u);
    // The second colour matches a place one eighth along the ramp: red 0.875 × 255 → 223 and blue
    // 0.125 × 255 → 32.
    EXPECT_EQ(ramp[1], (RGBAColor{223.0 / 255, 0, 32.0 / 255, 1}));
}

TEST(LegibilityTest, AutomaticContentKeepsTheMacsUnlessTheOtherReadsClearlyBetter) {
    const PanelGlassReadings::Table& table = PanelGlassReadings::measured();
    const std::vector<RGBAColor> nearBlack{rgb8(20, 20, 23)};
    const std::vector<RGBAColor> nearWhite{rgb8(250, 250, 250)};
    struct Case {
        const char* name;
        std::vector<RGBAColor> tints;
        double strength;
        PanelTheme::Appearance appearance;
        int major;
        Content expected;
    };
    const Case cases[] = {
        {"no tints", {}, 1, PanelTheme::Appearance::light, 26, Content::aqua},
        {"strength 0", nearBlack, 0, PanelTheme::Appearance::dark, 26, Content::darkAqua},
        {"a light tint keeps light text under dark", nearWhite, 0.05, PanelTheme::Appearance::dark, 26,
         Content::darkAqua},
        {"a strong dark tint takes light text", nearBlack, 0.9, PanelTheme::Appearance::light, 26,
         Content::darkAqua},
        {"a strong light tint takes dark text", nearWhite, 0.9, PanelTheme::Appearance::dark, 27,
         Content::aqua},
        {"unmeasured: judged on the base colours", nearBlack, 0.9, PanelTheme::Appearance::light, 15,
         Content::darkAqua},
    };
    // Glass is regular where the version has Liquid Glass and material15 otherwise, so on 15 no
    // readings exist and the base colours decide.
    for (const Case& c : cases) {
        const OSVersionFlags version = macOS(c.major);
        const GlassStyle glass = version.hasLiquidGlass() ? GlassStyle::regular : GlassStyle::material15;
        EXPECT_EQ(PanelTheme::automaticContent(c.tints, c.strength, 0, true, c.appearance, glass, version,
                                               false, false, table),
                  c.expected)
            << c.name;
    }

    // Every wallpaper of the matching content failing by itself leaves nothing to judge: the Mac's content.
    PanelGlassReadings::Table failing;
    // Both contents read pure black on every wallpaper, so dark aqua text fails on each of them.
    failing.readings[{MacOSRelease::macOS26, Content::aqua, GlassStyle::regular}] = {
        {Wallpaper::light, kBlack}, {Wallpaper::busy, kBlack}, {Wallpaper::dark, kBlack}};
    failing.readings[{MacOSRelease::macOS26, Content::darkAqua, GlassStyle::regular}] = {
        {Wallpaper::light, kBlack}, {Wallpaper::busy, kBlack}, {Wallpaper::dark, kBlack}};
    EXPECT_EQ(
        PanelTheme::failingWallpapers(GlassStyle::regular, Content::aqua, macOS(26), false, false, failing),
        (std::set{Wallpaper::light, Wallpaper::busy, Wallpaper::dark}));
    // Leaving out the busy wallpaper keeps the light and dark readings, both black.
    EXPECT_EQ(PanelTheme::usableReadings(GlassStyle::regular, Content::aqua, {Wallpaper::busy}, macOS(26),
                                         false, false, failing),
              (std::vector{kBlack, kBlack}));
    // With every matching wallpaper failing there is nothing to judge by, so the light
    // appearance's aqua is kept despite the strong dark tint.
    EXPECT_EQ(PanelTheme::automaticContent(nearBlack, 0.9, 0, true, PanelTheme::Appearance::light,
                                           GlassStyle::regular, macOS(26), false, false, failing),
              Content::aqua);
}

TEST(LegibilityTest, AWarningComesFromChecksTheTintBreaksNotTheWallpaper) {
    const PanelGlassReadings::Table& table = PanelGlassReadings::measured();
    // strongBlue is strong under light (0.9) and faint under dark (0.05); weak copies its colour
    // with 0.12 and 0.2.
    PanelTheme::Look strongBlue;
    strongBlue.colors = {rgb8(42, 111, 201)};
    strongBlue.lightStrength = 0.9;
    strongBlue.darkStrength = 0.05;
    PanelTheme::Look weak = strongBlue;
    weak.lightStrength = 0.12;
    weak.darkStrength = 0.2;
    PanelTheme::Look clear;
    clear.glass = PanelTheme::Glass::clear;
    clear.glassTintAmount = 0.5;
    struct Case {
        const char* name;
        PanelTheme::Look look;
        GlassStyle glass;
        PanelTheme::StrengthWarning expected;
    };
    const Case cases[] = {
        {"frost's own look", weak, GlassStyle::regular, PanelTheme::StrengthWarning::none},
        {"a strong mid blue under light", strongBlue, GlassStyle::regular,
         PanelTheme::StrengthWarning::light},
        {"a clear tint", clear, GlassStyle::clear, PanelTheme::StrengthWarning::none},
    };
    // Only the strong blue under light breaks checks that the wallpaper alone passes; the clear
    // look carries no colours, only a glass tint.
    for (const Case& c : cases) {
        EXPECT_EQ(PanelTheme::strengthWarning(c.look, c.glass, macOS(26), false, false, table), c.expected)
            << c.name;
    }
    // A glass tint of 0.5 under light checks white at alpha 0.225.
    EXPECT_EQ(PanelTheme::glassTintColour(Content::aqua, 0.5), (RGBAColor{1, 1, 1, 0.225}));
    // A tint amount of 2 under dark gives alpha 0.65.
    EXPECT_EQ(PanelTheme::glassTintColour(Content::darkAqua, 2).alpha, 0.65);
}

}  // namespace legibility_test
}  // namespace
}  // namespace ombrix
