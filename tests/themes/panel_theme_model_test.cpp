// The resolved panel theme, the model that keeps it current and the backdrop that draws it.
#include <map>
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
#include "themes/freeform_field.h"
#include "themes/panel_theme_environment.h"
#include "themes/panel_theme_model.h"
#include "themes/panel_theme_resolved.h"
#include "themes/themed_backdrop.h"

namespace ombrix {
namespace {

using PanelTheme::Content;
using PanelTheme::GlassStyle;
using testing::WorldBuilder;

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
        PanelTheme::Input input;
        input.macOSMajorVersion = c.major;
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
        EXPECT_EQ(resolved.solidFill, std::vector<RGBAColor>{PanelTheme::kBaseColour[c.content]});
        EXPECT_EQ(resolved.strengthWarning, PanelTheme::StrengthWarning::none);
    }
}

TEST(PanelThemeResolveTest, AccentAndDotFollowContrastAndTheChosenColour) {
    PanelTheme::Input input;
    input.increaseContrast = true;
    EXPECT_EQ(PanelTheme::resolve(input).accent, PanelTheme::rgb8(0, 64, 221));
    input.accent.aqua = PanelTheme::rgb8(255, 149, 0);
    EXPECT_EQ(PanelTheme::resolve(input).accent, PanelTheme::rgb8(255, 149, 0));

    input = {};
    EXPECT_FALSE(PanelTheme::resolve(input).isHaloFlipped);
    // Yellow hardly stands out from a white ring: the ring takes the text colour.
    input.dotColor = PanelTheme::rgb8(255, 255, 0);
    const PanelTheme::Resolved yellow = PanelTheme::resolve(input);
    EXPECT_TRUE(yellow.isHaloFlipped);
    EXPECT_EQ(yellow.halo, PanelTheme::rgb8(0, 0, 0));
}

class PanelThemeModelTest : public testing::WorldTest {
protected:
    void start(int major) {
        world = build(WorldBuilder().version(major, 0));
        const OSVersionFlags flags = OSVersionFlags::of(*world->platform().operatingSystem);
        preferences = std::make_shared<Preferences>(world->platform().standardDefaults, flags);
        environment = PanelThemeEnvironment::make(world->platform().appearance, major);
        model = PanelThemeModel::make(preferences, environment);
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
    EXPECT_EQ(model->panel().content, Content::aqua);
    world->setEffectiveAppearance(AppearanceName::darkAqua);
    runUntilIdle();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].content, Content::darkAqua);
    EXPECT_EQ(model->panel().content, Content::darkAqua);

    // Two options changed in one go resolve once.
    AccessibilityDisplayOptions options;
    options.reduceTransparency = true;
    options.increaseContrast = true;
    world->setAccessibilityDisplayOptions(options);
    runUntilIdle();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1].glass, GlassStyle::solid);
    EXPECT_TRUE(told[1].showsOutline);
}

TEST_F(PanelThemeModelTest, AnotherAccentColourAloneReResolvesAndTheSameOneDoesNot) {
    start(26);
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
    EXPECT_EQ(told.size(), 1u);

    // Increase Contrast reads the high-contrast sides; one that does not convert takes the system blue.
    orange[3] = std::nullopt;
    world->setAccentColors(orange);
    AccessibilityDisplayOptions options;
    options.increaseContrast = true;
    world->setAccessibilityDisplayOptions(options);
    runUntilIdle();
    EXPECT_EQ(environment->accent(), (PanelTheme::AppearanceColor{PanelTheme::rgb8(200, 100, 0),
                                                                  PanelTheme::kDefaultAccent.darkAqua}));
    EXPECT_EQ(told.size(), 2u);
}

TEST_F(PanelThemeModelTest, AChangeThatResolvesTheSameTellsNobody) {
    start(15);
    AccessibilityDisplayOptions options;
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
    EXPECT_EQ(model->observationGeneration(), before + 1);
}

class ThemedBackdropTest : public testing::WorldTest {
protected:
    std::shared_ptr<Window> window(int major) {
        world = build(WorldBuilder().version(major, 0));
        return world->platform().windows->makeWindow(Rect(0, 0, 100, 100), WindowStyleMask::borderless);
    }
    std::shared_ptr<SimWorld> world;
};

TEST_F(ThemedBackdropTest, TheMaterialFollowsTheVersionAndTheGlassStyle) {
    auto glassWindow = window(26);
    ThemedBackdrop glass(glassWindow, world->platform().appearance, 26, false, false, 16);
    ASSERT_TRUE(glassWindow->material());
    EXPECT_EQ(glassWindow->material()->kind, WindowMaterial::Kind::glass);
    EXPECT_EQ(glassWindow->material()->cornerRadius, 16);
    PanelTheme::Resolved clear;
    clear.glass = GlassStyle::clear;
    clear.glassTint = PanelTheme::rgb8(10, 20, 30);
    glass.apply(clear, false);
    EXPECT_EQ(glassWindow->material()->glassStyle, WindowMaterial::GlassStyle::clear);
    EXPECT_TRUE(glassWindow->material()->glassTint);
    glass.apply(PanelTheme::Resolved{}, false);
    EXPECT_EQ(glassWindow->material()->glassStyle, WindowMaterial::GlassStyle::regular);
    EXPECT_FALSE(glassWindow->material()->glassTint);

    auto effectWindow = window(15);
    ThemedBackdrop effect(effectWindow, world->platform().appearance, 15, false, false, 16);
    EXPECT_EQ(effectWindow->material()->kind, WindowMaterial::Kind::visualEffect);
    EXPECT_EQ(effectWindow->material()->visualEffectMaterial, WindowMaterial::kPopoverMaterial);
    EXPECT_TRUE(effectWindow->material()->blendsBehindWindow);
    effect.setCornerRadius(8);
    EXPECT_EQ(effectWindow->material()->cornerRadius, 8);
}

TEST_F(ThemedBackdropTest, FillsFollowTheGlassAndTheBlend) {
    auto w = window(26);
    ThemedBackdrop backdrop(w, world->platform().appearance, 26, false, false, 16);
    PanelTheme::Resolved solid;
    solid.glass = GlassStyle::solid;
    solid.solidFill = {PanelTheme::rgb8(1, 2, 3)};
    backdrop.apply(solid, false);
    EXPECT_EQ(backdrop.solid(), (ThemedBackdrop::Fill{false, {PanelTheme::rgb8(1, 2, 3)}}));
    EXPECT_TRUE(backdrop.frost().isHidden);
    EXPECT_TRUE(backdrop.overlay().isHidden);
    EXPECT_TRUE(backdrop.isFieldHidden());

    // A Blend on solid glass at strength 0 still shows: baked over the content's grey.
    solid.freeform = std::vector<FreeformPoint>{FreeformPoint{PanelTheme::rgb8(9, 9, 9), 0.5, 0.5}};
    backdrop.apply(solid, false);
    EXPECT_TRUE(backdrop.solid().isHidden);
    ASSERT_TRUE(backdrop.field());
    EXPECT_EQ(backdrop.field()->base, PanelTheme::kBaseColour.aqua);

    // On frosted glass the same Blend at strength 0 is hidden; the frost wash shows.
    PanelTheme::Resolved frosted = solid;
    frosted.glass = GlassStyle::regular;
    frosted.frostLayer = PanelTheme::rgb8(4, 5, 6);
    backdrop.apply(frosted, false);
    EXPECT_TRUE(backdrop.isFieldHidden());
    EXPECT_FALSE(backdrop.frost().isHidden);
    EXPECT_TRUE(backdrop.overlay().isHidden);
}

TEST_F(ThemedBackdropTest, AnEqualThemeChangesNothingAndAContentFlipFadesOnlyWhenShownWithMotion) {
    auto w = window(26);
    ThemedBackdrop backdrop(w, world->platform().appearance, 26, false, false, 16);
    PanelTheme::Resolved light;
    PanelTheme::Resolved dark;
    dark.content = Content::darkAqua;
    backdrop.apply(light, false);
    backdrop.apply(light, false);
    EXPECT_EQ(backdrop.redraws(), 1);
    backdrop.apply(dark, false);
    EXPECT_EQ(backdrop.crossFades(), 0);  // not shown
    w->orderFront();
    backdrop.apply(light, false);
    EXPECT_EQ(backdrop.crossFades(), 1);
    AccessibilityDisplayOptions options;
    options.reduceMotion = true;
    world->setAccessibilityDisplayOptions(options);
    backdrop.apply(dark, false);
    EXPECT_EQ(backdrop.crossFades(), 1);
}

TEST_F(ThemedBackdropTest, TheWindowsMaterialCarriesTheFillsBackToFront) {
    auto w = window(26);
    ThemedBackdrop backdrop(w, world->platform().appearance, 26, false, false, 16);
    PanelTheme::Input input;
    input.macOSMajorVersion = 26;
    input.theme = ThemeChoice{.preset = "ombrix"};
    const PanelTheme::Resolved ombrix = PanelTheme::resolve(input);
    backdrop.apply(ombrix, false);
    ASSERT_TRUE(w->material());
    ASSERT_EQ(w->material()->layers.size(), 1u);
    const std::vector<WindowMaterial::Tint> stops{{122.0 / 255, 5.0 / 255, 112.0 / 255, 0.55},
                                                  {68.0 / 255, 5.0 / 255, 132.0 / 255, 0.55}};
    EXPECT_EQ(w->material()->layers[0].colors, stops);

    // A Blend is baked once into a picture layer; the system look leaves no layer.
    PanelTheme::CustomValues blend = PanelTheme::CustomValues::standard();
    blend.tintStyle = PanelTheme::TintStyle::freeform;
    blend.freeform = {{PanelTheme::rgb8(200, 0, 0), 0.2, 0.2}, {PanelTheme::rgb8(0, 0, 200), 0.8, 0.8}};
    blend.strength = 0.5;
    input.theme = blend.themeChoice();
    backdrop.apply(PanelTheme::resolve(input), false);
    ASSERT_EQ(w->material()->layers.size(), 1u);
    const Image baked = w->material()->layers[0].picture;
    EXPECT_EQ(baked.width(), FreeformField::kSide);
    input.theme->adjustments = std::map<std::string, ThemeAdjustment>{{"custom", {.frost = 0.5}}};
    backdrop.apply(PanelTheme::resolve(input), false);
    ASSERT_EQ(w->material()->layers.size(), 2u);
    EXPECT_EQ(w->material()->layers[0].colors.size(), 1u);  // the frost wash behind the Blend
    EXPECT_TRUE(w->material()->layers[1].picture.bytes().data() == baked.bytes().data());
    backdrop.apply(PanelTheme::Resolved{}, false);
    EXPECT_TRUE(w->material()->layers.empty());
}

}  // namespace
}  // namespace ombrix
