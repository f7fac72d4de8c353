// The resolved panel theme and the model that keeps it current.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/preferences.h"
#include "menubar/os_version_flags.h"
#include "sim/sim_appearance.h"
#include "sim/sim_world.h"
#include "support/world_builder.h"
#include "themes/panel_theme_environment.h"
#include "themes/panel_theme_model.h"
#include "themes/panel_theme_resolved.h"

namespace ombrix {
namespace {
namespace panel_theme_model_test {

using PanelTheme::Content;
using PanelTheme::GlassStyle;
using testing::WorldBuilder;

// With no stored theme the preset is always system: glass follows the major version (regular on 26
// and 27, material15 on 15) unless Reduce Transparency makes it solid, content follows the Mac's
// appearance, and either accessibility option turns the outline on.
TEST(PanelThemeResolveTest, TheSystemLookFollowsTheMacAndItsOptions) {
    struct Case {
        const char* name;
        int major;
        PanelTheme::Appearance appearance;
        bool reduceTransparency;
        bool increaseContrast;
        GlassStyle glass;
        Content content;
        bool outline;
    };
    // Increase Contrast on 15 keeps material15 glass while Reduce Transparency on 26 replaces
    // regular glass with solid; both still show the outline.
    const Case cases[] = {
        {"26 light", 26, PanelTheme::Appearance::light, false, false, GlassStyle::regular, Content::aqua,
         false},
        {"15 light", 15, PanelTheme::Appearance::light, false, false, GlassStyle::material15, Content::aqua,
         false},
        {"27 dark", 27, PanelTheme::Appearance::dark, false, false, GlassStyle::regular, Content::darkAqua,
         false},
        {"reduce transparency", 26, PanelTheme::Appearance::light, true, false, GlassStyle::solid,
         Content::aqua, true},
        {"increase contrast", 15, PanelTheme::Appearance::dark, false, true, GlassStyle::material15,
         Content::darkAqua, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelTheme::Input input(OSVersionFlags(OSVersion{c.major, 0, 0}));
        input.macAppearance = c.appearance;
        input.reduceTransparency = c.reduceTransparency;
        input.increaseContrast = c.increaseContrast;
        const PanelTheme::Resolved resolved = PanelTheme::resolve(input);
        EXPECT_EQ(resolved.preset, PanelTheme::Preset::system);
        EXPECT_EQ(resolved.glass, c.glass);
        EXPECT_EQ(resolved.content, c.content);
        EXPECT_FALSE(resolved.isContentForced);
        EXPECT_EQ(resolved.forcedAppearance(), std::nullopt);
        EXPECT_EQ(resolved.showsOutline, c.outline);
        EXPECT_TRUE(resolved.tintStops.empty());
        // The system look paints exactly one colour, the base colour of the resolved content, and
        // no tint stops.
        EXPECT_EQ(resolved.solidFill, std::vector<RGBAColor>{PanelTheme::kBaseColour[c.content]});
        EXPECT_EQ(resolved.strengthWarning, PanelTheme::StrengthWarning::none);
    }
}

TEST(PanelThemeResolveTest, AccentAndDotFollowContrastAndTheChosenColour) {
    const OSVersionFlags macOS15(OSVersion{15, 0, 0});
    PanelTheme::Input input(macOS15);
    input.increaseContrast = true;
    // Increase Contrast with the default accent resolves to a darker blue, (0, 64, 221); once an
    // accent is chosen, it passes through unchanged even with contrast on.
    EXPECT_EQ(PanelTheme::resolve(input).accent, PanelTheme::rgb8(0, 64, 221));
    input.accent.aqua = PanelTheme::rgb8(255, 149, 0);
    EXPECT_EQ(PanelTheme::resolve(input).accent, PanelTheme::rgb8(255, 149, 0));

    // Resetting the input drops both the contrast option and the chosen accent, so the halo checks
    // start from defaults.
    input = PanelTheme::Input(macOS15);
    EXPECT_FALSE(PanelTheme::resolve(input).isHaloFlipped);
    // Yellow hardly stands out from a white ring: the ring takes the text colour.
    input.dotColor = PanelTheme::rgb8(255, 255, 0);
    const PanelTheme::Resolved yellow = PanelTheme::resolve(input);
    EXPECT_TRUE(yellow.isHaloFlipped);
    // On aqua content the flipped halo is black, so the yellow dot is ringed dark instead of
    // white.
    EXPECT_EQ(yellow.halo, PanelTheme::rgb8(0, 0, 0));
}

// start builds the simulated world for a macOS major version, then preferences and the appearance
// environment from that world, then the model from both, and finally subscribes. Every resolved
// theme the model announces is appended to told, and the subscription is kept as a member for the
// fixture's lifetime.
class PanelThemeModelTest : public testing::WorldTest {
protected:
    void start(int major) {
        world = build(WorldBuilder().version(major, 0));
        // Preferences and the environment get flags read from the simulated OS, so both agree with
        // the version the world was built with.
        const OSVersionFlags flags = OSVersionFlags::of(*world->platform().operatingSystem);
        preferences = std::make_shared<Preferences>(world->platform().standardDefaults, flags);
        environment = PanelThemeEnvironment::make(world->platform().appearance, flags);
        model = PanelThemeModel::make(preferences, environment);
        // The observer captures this, so told grows in notification order and told[0] is the first
        // re-resolution after start.
        changes =
            model->addChangeObserver([this](PanelTheme::Resolved resolved) { told.push_back(resolved); });
    }

    std::shared_ptr<SimWorld> world;
    std::shared_ptr<Preferences> preferences;
    std::shared_ptr<PanelThemeEnvironment> environment;
    std::shared_ptr<PanelThemeModel> model;
    Subscription changes;
    std::vector<PanelTheme::Resolved> told;
};

TEST_F(PanelThemeModelTest, OneChangeOfTheSystemReResolvesOnceAndTellsTheWindow) {
    start(26);
    // The model resolves at construction, so panel() already reflects the light Mac before any
    // change.
    EXPECT_EQ(model->panel().content, Content::aqua);
    world->setEffectiveAppearance(AppearanceName::darkAqua);
    // The appearance change is only delivered once the run loop drains; counting before this would
    // see nothing.
    runUntilIdle();
    // ASSERT rather than EXPECT so told[0] is never read from an empty vector.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].content, Content::darkAqua);
    EXPECT_EQ(model->panel().content, Content::darkAqua);

    // Two options changed in one go resolve once.
    AccessibilityDisplayOptions options;
    options.reduceTransparency = true;
    options.increaseContrast = true;
    world->setAccessibilityDisplayOptions(options);
    runUntilIdle();
    // Setting both options in one call adds one notification, not two, and that one already
    // carries solid glass and the outline.
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1].glass, GlassStyle::solid);
    EXPECT_TRUE(told[1].showsOutline);
}

TEST_F(PanelThemeModelTest, AnotherAccentColourAloneReResolvesAndTheSameOneDoesNot) {
    start(26);
    // Index 0 of the simulated accent set is the aqua side the panel reads by default; changing
    // only it re-resolves once.
    SimAccentColors orange = SimAppearance::kDefaultAccentColors;
    orange[0] = Rgba8{255, 149, 0, 255};
    world->setAccentColors(orange);
    runUntilIdle();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(environment->accent().aqua, PanelTheme::rgb8(255, 149, 0));
    EXPECT_EQ(told[0].accent, PanelTheme::rgb8(255, 149, 0));
    // Only the high-contrast sides change: nothing the panel reads moved.
    orange[2] = Rgba8{200, 100, 0, 255};
    world->setAccentColors(orange);
    runUntilIdle();
    // The count stays at 1 because index 2 is read only under Increase Contrast, which is off
    // here.
    EXPECT_EQ(told.size(), 1u);

    // Increase Contrast reads the high-contrast sides; one that does not convert takes the system blue.
    orange[3] = std::nullopt;
    world->setAccentColors(orange);
    AccessibilityDisplayOptions options;
    options.increaseContrast = true;
    world->setAccessibilityDisplayOptions(options);
    runUntilIdle();
    // Under Increase Contrast the aqua side comes from index 2, (200, 100, 0), and the dark side
    // falls back to kDefaultAccent because index 3 is missing.
    EXPECT_EQ(environment->accent(), (PanelTheme::AppearanceColor{PanelTheme::rgb8(200, 100, 0),
                                                                  PanelTheme::kDefaultAccent.darkAqua}));
    // Both setter calls land before one runUntilIdle and add exactly one notification.
    EXPECT_EQ(told.size(), 2u);
}

TEST_F(PanelThemeModelTest, AChangeThatResolvesTheSameTellsNobody) {
    start(15);
    AccessibilityDisplayOptions options;
    // Reduce Motion is not an input to resolution, so the re-resolve yields the same theme and the
    // observer is not called.
    options.reduceMotion = true;
    world->setAccessibilityDisplayOptions(options);
    runUntilIdle();
    EXPECT_TRUE(told.empty());
    // The document's theme is read: a new stored preset re-resolves to that preset's look.
    const int64_t before = model->observationGeneration();
    preferences->editPanelConfig([](PanelConfig& document) {
        ThemeChoice frost;
        frost.preset = "frost";
        document.setMainTheme(frost);
    });
    runUntilIdle();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].preset, PanelTheme::Preset::frost);
    // One document edit gives one notification and one generation step, not one per field touched.
    EXPECT_EQ(model->observationGeneration(), before + 1);
}

}  // namespace panel_theme_model_test
}  // namespace
}  // namespace ombrix
