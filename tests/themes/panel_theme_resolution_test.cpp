// Resolution of stored themes against the Mac's state, one case per behaviour the panel relies on.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "themes/panel_theme_resolved.h"

namespace ombrix {
namespace {
namespace panel_theme_resolution_test {

using PanelTheme::Content;
using PanelTheme::GlassStyle;
using PanelTheme::Preset;
using PanelTheme::rgb8;

// Stores only a preset name, leaving every other ThemeChoice field at its default.
ThemeChoice stored(const char* preset) {
    ThemeChoice theme;
    theme.preset = preset;
    return theme;
}

// The adjustment is keyed by the same preset name, so resolve sees it as that preset's own tuning.
ThemeChoice tuned(const char* preset, ThemeAdjustment adjustment) {
    ThemeChoice theme = stored(preset);
    theme.adjustments = std::map<std::string, ThemeAdjustment>{{preset, adjustment}};
    return theme;
}

// All other inputs stay at their defaults, so each case sets only what it tests.
PanelTheme::Input mac(int major, PanelTheme::Appearance appearance = PanelTheme::Appearance::light) {
    PanelTheme::Input input(OSVersionFlags(OSVersion{major, 0, 0}));
    input.macAppearance = appearance;
    return input;
}

// Each case carries its own check lambda, so a case asserts only the fields its behaviour touches;
// all inputs go through PanelTheme::resolve.
TEST(PanelThemeResolutionTest, TheLookFollowsTheStoredThemeAndTheMac) {
    const auto dark = PanelTheme::Appearance::dark;
    struct Case {
        const char* name;
        PanelTheme::Input input;
        std::function<void(const PanelTheme::Resolved&)> expect;
    };
    const std::vector<Case> cases = {
        {"no theme on 26 light", mac(26),
         [](const PanelTheme::Resolved& r) {
             EXPECT_EQ(r.preset, Preset::system);
             EXPECT_EQ(r.glass, GlassStyle::regular);
             EXPECT_EQ(r.content, Content::aqua);
             EXPECT_EQ(r.strength, 0);
             EXPECT_TRUE(r.tintStops.empty());
             // The aqua base colour, (242, 242, 244), is the one solid fill of the system look on
             // a light Mac.
             EXPECT_EQ(r.solidFill, std::vector{rgb8(242, 242, 244)});
             EXPECT_EQ(r.strengthWarning, PanelTheme::StrengthWarning::none);
             // Glass counts as measured on 26 here and not on 15 or under Reduce Transparency, as
             // the later cases show.
             EXPECT_TRUE(r.isGlassMeasured);
             EXPECT_FALSE(r.showsOutline);
             // The default accent fails against the dark-wallpaper reading and nothing warns.
             EXPECT_EQ(r.focusRing, PanelTheme::FocusRing::label);
             EXPECT_EQ(r.secondaryTextOpacity, 0.6);
             EXPECT_EQ(r.collateralOpacity, 0.6);
             EXPECT_EQ(r.checkedGlass.size(), 3u);
         }},
        {"no theme on 15", mac(15),
         [](const PanelTheme::Resolved& r) {
             EXPECT_EQ(r.glass, GlassStyle::material15);
             // On 15 the panel uses material15 glass, which is not measured, and the secondary
             // text opacity rises to 0.7.
             EXPECT_FALSE(r.isGlassMeasured);
             EXPECT_EQ(r.focusRing, PanelTheme::FocusRing::label);
             EXPECT_EQ(r.secondaryTextOpacity, 0.7);
         }},
        {"27 dark system", mac(27, dark),
         [](const PanelTheme::Resolved& r) {
             EXPECT_EQ(r.content, Content::darkAqua);
             // Over the white-wallpaper reading no step reaches 4.5: the label opacity.
             EXPECT_EQ(r.secondaryTextOpacity, 0.86);
             // Collateral opacity on dark 27 is 0.7, unlike the 0.6 of light 26.
             EXPECT_EQ(r.collateralOpacity, 0.7);
         }},
        {"reduce transparency",
         [] {
             PanelTheme::Input input = mac(26);
             // The second adjustment slot is the frost amount; Reduce Transparency still discards
             // it along with the glass.
             input.theme = tuned("frost", {std::nullopt, 0.5, std::nullopt, std::nullopt});
             input.reduceTransparency = true;
             return input;
         }(),
         [](const PanelTheme::Resolved& r) {
             EXPECT_EQ(r.glass, GlassStyle::solid);
             EXPECT_FALSE(r.frostLayer);
             EXPECT_FALSE(r.isGlassMeasured);
             EXPECT_TRUE(r.showsOutline);
         }},
        {"clear on 25",
         [] {
             PanelTheme::Input input = mac(25);
             input.theme = stored("clear");
             return input;
         }(),
         [](const PanelTheme::Resolved& r) {
             EXPECT_EQ(r.preset, Preset::clear);
             // On 25 the clear preset cannot get clear glass and resolves to material15.
             EXPECT_EQ(r.glass, GlassStyle::material15);
         }},
        {"clear with increase contrast",
         [] {
             PanelTheme::Input input = mac(26);
             input.theme = tuned("clear", {std::nullopt, std::nullopt, std::nullopt, 0.5});
             // Increase Contrast turns clear glass into regular glass and drops the tint even
             // though a tint of 0.5 is stored.
             input.increaseContrast = true;
             return input;
         }(),
         [](const PanelTheme::Resolved& r) {
             EXPECT_EQ(r.glass, GlassStyle::regular);
             EXPECT_FALSE(r.glassTint);
         }},
        {"clear tinted on 26",
         [] {
             PanelTheme::Input input = mac(26);
             input.theme = tuned("clear", {std::nullopt, std::nullopt, std::nullopt, 0.5});
             return input;
         }(),
         [](const PanelTheme::Resolved& r) {
             EXPECT_EQ(r.glass, GlassStyle::clear);
             // The fourth adjustment slot is the clear tint: 0.5 yields a white tint at alpha
             // 0.225.
             EXPECT_EQ(r.glassTint, (RGBAColor{1, 1, 1, 0.225}));
             EXPECT_EQ(r.focusRing, PanelTheme::FocusRing::label);
             // Only a lower bound is pinned for the secondary text opacity on tinted clear glass.
             EXPECT_GE(r.secondaryTextOpacity, 0.8);
         }},
        {"graphite on a light Mac",
         [] {
             PanelTheme::Input input = mac(26);
             input.theme = stored("graphite");
             return input;
         }(),
         [](const PanelTheme::Resolved& r) {
             // Graphite forces dark content on a light Mac and reports it as fixed, and
             // forcedAppearance returns that content.
             EXPECT_EQ(r.content, Content::darkAqua);
             EXPECT_TRUE(r.isContentForced);
             EXPECT_TRUE(r.isContentFixed);
             EXPECT_EQ(r.forcedAppearance(), Content::darkAqua);
             // Graphite contributes one tint stop, a near-black at alpha 0.6.
             EXPECT_EQ(r.tintStops, (std::vector{RGBAColor{20.0 / 255, 20.0 / 255, 23.0 / 255, 0.6}}));
         }},
        {"offset 5 on frost",
         [] {
             PanelTheme::Input input = mac(26);
             // An offset of 5 is far out of range; strength clamps to 1, in both the light case
             // and the dark case below.
             input.theme = tuned("frost", {5.0, std::nullopt, std::nullopt, std::nullopt});
             return input;
         }(),
         [](const PanelTheme::Resolved& r) { EXPECT_EQ(r.strength, 1); }},
        {"offset 5 on frost, dark",
         [] {
             PanelTheme::Input input = mac(26, PanelTheme::Appearance::dark);
             input.theme = tuned("frost", {5.0, std::nullopt, std::nullopt, std::nullopt});
             return input;
         }(),
         [](const PanelTheme::Resolved& r) { EXPECT_EQ(r.strength, 1); }},
        {"frost 0.4 on frost",
         [] {
             PanelTheme::Input input = mac(26);
             input.theme = tuned("frost", {std::nullopt, 0.4, std::nullopt, std::nullopt});
             return input;
         }(),
         [](const PanelTheme::Resolved& r) {
             // A frost amount of 0.4 scales the frost layer's 0.75 alpha, giving 0.3 over the aqua
             // base colour.
             EXPECT_EQ(r.frostLayer, (RGBAColor{242.0 / 255, 242.0 / 255, 244.0 / 255, 0.75 * 0.4}));
         }},
        {"an offset on custom changes nothing",
         [] {
             PanelTheme::Input input = mac(26);
             // The standard custom values carry strength 0.12; an offset stored under "custom"
             // leaves it unchanged.
             input.theme = PanelTheme::CustomValues::standard().themeChoice();
             input.theme->adjustments = std::map<std::string, ThemeAdjustment>{
                 {"custom", {0.5, std::nullopt, std::nullopt, std::nullopt}}};
             return input;
         }(),
         [](const PanelTheme::Resolved& r) {
             EXPECT_EQ(r.preset, Preset::custom);
             EXPECT_DOUBLE_EQ(r.strength, 0.12);
         }},
        {"frost on a solid custom look gives none",
         [] {
             PanelTheme::CustomValues values = PanelTheme::CustomValues::standard();
             values.glass = PanelTheme::Glass::solid;
             PanelTheme::Input input = mac(26);
             input.theme = values.themeChoice();
             input.theme->adjustments = std::map<std::string, ThemeAdjustment>{
                 {"custom", {std::nullopt, 1.0, std::nullopt, std::nullopt}}};
             return input;
         }(),
         [](const PanelTheme::Resolved& r) {
             EXPECT_EQ(r.glass, GlassStyle::solid);
             EXPECT_FALSE(r.frostLayer);
             ASSERT_EQ(r.solidFill.size(), 1u);
             // The solid fill is the custom colour, not the aqua base colour the system look would
             // use.
             EXPECT_NE(r.solidFill[0], PanelTheme::baseColour(Content::aqua));
         }},
        {"a custom Blend draws its points and no tint",
         [] {
             PanelTheme::CustomValues values = PanelTheme::CustomValues::standard();
             // Two freeform points replace the tint stops, and the chosen strength of 0.4 passes
             // straight through.
             values.tintStyle = PanelTheme::TintStyle::freeform;
             values.freeform = {{rgb8(200, 20, 20), 0.2, 0.2}, {rgb8(20, 20, 200), 0.8, 0.8}};
             values.strength = 0.4;
             PanelTheme::Input input = mac(27);
             input.theme = values.themeChoice();
             return input;
         }(),
         [](const PanelTheme::Resolved& r) {
             ASSERT_TRUE(r.freeform);
             EXPECT_EQ(r.freeform->size(), 2u);
             EXPECT_TRUE(r.tintStops.empty());
             EXPECT_EQ(r.strength, 0.4);
         }},
        {"yellow dot on aqua",
         [] {
             PanelTheme::Input input = mac(26);
             input.dotColor = rgb8(255, 255, 0);
             return input;
         }(),
         [](const PanelTheme::Resolved& r) {
             EXPECT_TRUE(r.isHaloFlipped);
             EXPECT_EQ(r.halo, rgb8(0, 0, 0));
         }},
        {"default dot on aqua", mac(26),
         [](const PanelTheme::Resolved& r) {
             // The default dot is (255, 59, 48) with a white halo, unflipped.
             EXPECT_EQ(r.dot, rgb8(255, 59, 48));
             EXPECT_FALSE(r.isHaloFlipped);
             EXPECT_EQ(r.halo, rgb8(255, 255, 255));
         }},
        {"increase contrast darkens the system blue",
         [] {
             PanelTheme::Input input = mac(26);
             input.increaseContrast = true;
             return input;
         }(),
         [](const PanelTheme::Resolved& r) {
             EXPECT_EQ(r.accent, rgb8(0, 64, 221));
             // Increase Contrast darkens the default dot as well as the accent, to (215, 0, 21).
             EXPECT_EQ(r.dot, rgb8(215, 0, 21));
         }},
        {"increase contrast keeps another accent",
         [] {
             PanelTheme::Input input = mac(26);
             input.increaseContrast = true;
             input.accent.aqua = rgb8(255, 149, 0);
             return input;
         }(),
         [](const PanelTheme::Resolved& r) { EXPECT_EQ(r.accent, rgb8(255, 149, 0)); }},
    };
    // SCOPED_TRACE tags each failure with the case name, since the assertions live inside shared
    // lambdas.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.expect(PanelTheme::resolve(c.input));
    }
}

TEST(PanelThemeResolutionTest, TheRevealHintAlwaysTakesTheSystemLook) {
    PanelTheme::Input plain = mac(26);
    plain.surface = PanelTheme::Surface::revealHint;
    PanelTheme::Input themed = plain;
    themed.theme = stored("ombrix");
    // A tuned system look is planted so the comparison fails if the reveal hint honoured either
    // the stored theme or the tuned looks.
    themed.tunedLooks[Preset::system] = *PanelTheme::baseLook(Preset::graphite);
    EXPECT_EQ(PanelTheme::resolve(themed), PanelTheme::resolve(plain));
    // The drag plate resolves as the panel does.
    PanelTheme::Input panel = themed;
    panel.surface = PanelTheme::Surface::panel;
    PanelTheme::Input plate = themed;
    plate.surface = PanelTheme::Surface::dragPlate;
    EXPECT_EQ(PanelTheme::resolve(plate), PanelTheme::resolve(panel));
    // Confirms the panel really took the stored ombrix theme, so the equal plate result above is
    // not two system looks.
    EXPECT_EQ(PanelTheme::resolve(panel).preset, Preset::ombrix);
}

TEST(PanelThemeResolutionTest, NoBuiltInPresetWarnsOnMeasuredGlass) {
    for (int major : {26, 27}) {
        for (auto appearance : {PanelTheme::Appearance::light, PanelTheme::Appearance::dark}) {
            for (Preset preset : allCases<Preset>()) {
                // Custom has no fixed look of its own to check.
                if (preset == Preset::custom) {
                    continue;
                }
                PanelTheme::Input input = mac(major, appearance);
                // storedName is copied into a std::string so c_str yields terminated text for
                // stored(); the temporary lasts until the full expression ends.
                input.theme = stored(std::string(storedName(preset)).c_str());
                EXPECT_EQ(PanelTheme::resolve(input).strengthWarning, PanelTheme::StrengthWarning::none)
                    << major << " " << storedName(preset);
            }
        }
    }
    // Holding the warning silences a look that would raise one.
    PanelTheme::Input input = mac(26);
    // A frost offset of 0.8 is strong enough to raise a warning, which the next check relies on.
    input.theme = tuned("frost", {0.8, std::nullopt, std::nullopt, std::nullopt});
    EXPECT_NE(PanelTheme::resolve(input).strengthWarning, PanelTheme::StrengthWarning::none);
    input.holdsWarning = true;
    EXPECT_EQ(PanelTheme::resolve(input).strengthWarning, PanelTheme::StrengthWarning::none);
}

}  // namespace panel_theme_resolution_test
}  // namespace
}  // namespace ombrix
