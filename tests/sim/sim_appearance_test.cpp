/*
 * Tests the simulated appearance service against the world's setters. The builder's appearance
 * holds from the start for both the program and the menu bar. A change reaches observers only when
 * the main loop runs, an unchanged value is not delivered, and cancelled subscriptions miss queued
 * deliveries. The tests also check that display options reach the drawn screen, that accent colors
 * fall back per appearance, that system red has separate light and dark values and can fail to
 * convert, and that the scroller style follows its setting.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/platform.h"
#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace sim_appearance_test {

// Adds nothing; `build` and `runUntilIdle` come from `WorldTest`.
class SimAppearanceTest : public testing::WorldTest {};

TEST_F(SimAppearanceTest, TheScenariosAppearanceHoldsFromTheStartForTheAppAndTheBar) {
    // Both appearances are checked, so a world that ignored the choice and kept one default could
    // not pass.
    for (const AppearanceName chosen : {AppearanceName::aqua, AppearanceName::darkAqua}) {
        auto world = build(testing::WorldBuilder().appearance(chosen));
        EXPECT_EQ(world->platform().appearance->effectiveAppearance(), chosen);
        EXPECT_EQ(world->screen().barIsDark, chosen == AppearanceName::darkAqua);
    }
}

TEST_F(SimAppearanceTest, AChangeCallsEachObserverOnceOnTheMainLoop) {
    auto world = build();
    auto appearance = world->platform().appearance;
    EXPECT_EQ(appearance->effectiveAppearance(), AppearanceName::aqua);
    std::vector<AppearanceName> seen;
    std::vector<AccessibilityDisplayOptions> options;
    Subscription appearanceSubscription =
        appearance->observeEffectiveAppearance([&](AppearanceName name) { seen.push_back(name); });
    Subscription optionsSubscription =
        appearance->observeDisplayOptions([&](AccessibilityDisplayOptions o) { options.push_back(o); });

    world->setEffectiveAppearance(AppearanceName::darkAqua);
    world->setEffectiveAppearance(AppearanceName::darkAqua);  // unchanged: nobody is called
    world->setAccessibilityDisplayOptions({.reduceMotion = true, .voiceOver = true});
    // The setters only queue the change; deliveries happen at `runUntilIdle`.
    EXPECT_TRUE(seen.empty()) << "observers are called on the main loop, not inside the setter";
    runUntilIdle();
    EXPECT_EQ(seen, std::vector{AppearanceName::darkAqua});
    ASSERT_EQ(options.size(), 1u);
    // `increaseContrast` was left out of the initializer, so it is expected to read false.
    EXPECT_TRUE(options[0].reduceMotion && options[0].voiceOver && !options[0].increaseContrast);
    EXPECT_EQ(appearance->displayOptions(), options[0]);

    // A change made before the subscription ends but delivered after it calls nobody.
    world->setEffectiveAppearance(AppearanceName::vibrantDark);
    world->setAccessibilityDisplayOptions({});
    // Cancelled before the loop runs, so the queued deliveries reach no one; the state itself
    // still changes, as the last line checks.
    appearanceSubscription.cancel();
    optionsSubscription.cancel();
    runUntilIdle();
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(options.size(), 1u);
    EXPECT_EQ(appearance->effectiveAppearance(), AppearanceName::vibrantDark);
}

TEST_F(SimAppearanceTest, TheDisplayOptionsTheWindowServerDrawsByReachTheScreen) {
    auto world = build();
    EXPECT_FALSE(world->screen().reducedTransparency);
    world->setAccessibilityDisplayOptions({.reduceTransparency = true});
    EXPECT_TRUE(world->screen().reducedTransparency);
    EXPECT_FALSE(world->screen().increasedContrast);
    // Each call replaces all the options, so setting only `increaseContrast` turns
    // `reduceTransparency` back off.
    world->setAccessibilityDisplayOptions({.increaseContrast = true});
    EXPECT_FALSE(world->screen().reducedTransparency);
    EXPECT_TRUE(world->screen().increasedContrast);
}

TEST_F(SimAppearanceTest, AnAccentThatFailsToConvertFallsBackToTheSystemBlueOfItsAppearance) {
    auto world = build();
    auto appearance = world->platform().appearance;
    const Rgba8 purple{0x95, 0x3D, 0x96, 0xFF};
    // Four entries, one per accent appearance; the two nullopt entries stand for a failed
    // conversion and must yield that appearance's system blue.
    world->setAccentColors({purple, std::nullopt, std::nullopt, purple});
    struct Case {
        AccentAppearance under;
        Rgba8 expected;
    };
    const Case cases[] = {
        {AccentAppearance::aqua, purple},
        {AccentAppearance::darkAqua, Rgba8{0x0A, 0x84, 0xFF, 0xFF}},
        {AccentAppearance::aquaHighContrast, Rgba8{0x00, 0x7A, 0xFF, 0xFF}},
        {AccentAppearance::darkAquaHighContrast, purple},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.under));
        EXPECT_EQ(appearance->accentColor(c.under), c.expected);
    }
}

TEST_F(SimAppearanceTest, SystemRedIsLighterUnderTheDarkAppearancesAndItsConversionCanFail) {
    auto world = build();
    auto appearance = world->platform().appearance;
    // Components are fractions of 255: red's green channel is 59 (about 0.231) under light
    // appearances and 69 (about 0.271) under dark ones, and the vibrant variants follow their base
    // appearance.
    const SRGBComponents light{1, 59.0 / 255, 48.0 / 255, 1};
    const SRGBComponents dark{1, 69.0 / 255, 58.0 / 255, 1};
    const struct {
        AppearanceName under;
        SRGBComponents expected;
    } cases[] = {{AppearanceName::aqua, light},
                 {AppearanceName::vibrantLight, light},
                 {AppearanceName::darkAqua, dark},
                 {AppearanceName::vibrantDark, dark}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.under));
        EXPECT_EQ(appearance->systemColor(SystemColor::red, c.under), c.expected);
    }
    // A failed conversion returns nullopt; clearing the flag restores normal values without
    // rebuilding the world.
    world->setSystemColorConversionFails(true);
    EXPECT_EQ(appearance->systemColor(SystemColor::red, AppearanceName::aqua), std::nullopt);
    world->setSystemColorConversionFails(false);
    EXPECT_EQ(appearance->systemColor(SystemColor::red, AppearanceName::darkAqua), dark);
}

TEST_F(SimAppearanceTest, ScrollerStyleFollowsTheSetting) {
    auto world = build();
    // Overlay is the default before any setting is made.
    EXPECT_EQ(world->platform().appearance->scrollerStyle(), ScrollerStyle::overlay);
    world->setScrollerStyle(ScrollerStyle::legacy);
    EXPECT_EQ(world->platform().appearance->scrollerStyle(), ScrollerStyle::legacy);
}

}  // namespace sim_appearance_test
}  // namespace
}  // namespace ombrix
