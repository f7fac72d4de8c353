/*
 * Checks the adapters that carry platform services into the view layer. The symbol source sizes
 * and draws a world's symbol library using view-side configuration and colours. The appearance
 * environment copies the effective appearance and the accessibility display options into
 * environment values and tells its observers when they change. Each test builds its own simulated
 * world through the fixture, so settings from one case never reach another.
 */
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "render/canvas.h"
#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"
#include "ui/appearance_environment.h"
#include "ui/platform_symbol_source.h"

namespace ombrix {
namespace {
namespace platform_adapters_test {

using testing::WorldBuilder;

class PlatformAdaptersTest : public testing::WorldTest {};

TEST_F(PlatformAdaptersTest, TheSymbolSourceDrawsTheLibrarysSymbolsInTheirRect) {
    auto library = build(WorldBuilder().version(15))->platform().symbols;
    ui::PlatformSymbolSource source(library);
    // The configuration uses the view layer's font weight, while the expected size is asked of the
    // library with its own symbol weight, so the source has to map bold to bold.
    const ui::SymbolConfiguration configuration{.pointSize = 20, .weight = render::FontWeight::bold};
    EXPECT_EQ(source.size("wifi", configuration),
              library->naturalSize("wifi", {.pointSize = 20, .weight = SymbolWeight::bold}));
    EXPECT_FALSE(source.size("lightbulb.fill", configuration).has_value());  // a later release's

    // A 40 by 40 image at scale 2; the loop treats a point as two pixels, so the rect at (4, 4)
    // sized 12 covers pixels 8 up to but not including 32.
    render::Canvas canvas(*Image::create(40, 40, 2).image);
    const render::Color red{1, 0, 0, 1};
    const ui::SymbolColors colors{red, red, red};
    EXPECT_FALSE(source.draw(canvas, "lightbulb.fill", Rect(4, 4, 12, 12), configuration, colors));
    EXPECT_TRUE(source.draw(canvas, "plus", Rect(4, 4, 12, 12), configuration, colors));
    const Image drawn = canvas.image();
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const Rgba8 pixel = drawn.pixel(x, y);
            if (pixel.a == 0) {
                continue;
            }
            const bool inRect = x >= 8 && x < 32 && y >= 8 && y < 32;
            (inRect ? inside : outside) += 1;
            // All three colours are pure red, so any green in a painted pixel would mean a colour
            // other than the given ones was used.
            EXPECT_EQ(pixel.g, 0);
        }
    }
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
}

TEST_F(PlatformAdaptersTest, TheEnvironmentFollowsTheAppearanceAndDisplayOptions) {
    struct Case {
        AppearanceName appearance;
        bool increaseContrast;
        bool reduceMotion;
        ui::ColorScheme scheme;
        render::Color accent;
    };
    // Each row gives an appearance, the two display options, and the scheme and accent expected;
    // the accent differs between light and dark and again with increased contrast.
    const Case cases[] = {
        {AppearanceName::aqua, false, false, ui::ColorScheme::light,
         render::Color::fromRgb8(0x00, 0x7A, 0xFF)},
        {AppearanceName::vibrantLight, true, true, ui::ColorScheme::light,
         render::Color::fromRgb8(0x00, 0x40, 0xDD)},
        {AppearanceName::darkAqua, false, true, ui::ColorScheme::dark,
         render::Color::fromRgb8(0x0A, 0x84, 0xFF)},
        {AppearanceName::vibrantDark, true, false, ui::ColorScheme::dark,
         render::Color::fromRgb8(0x40, 0x9C, 0xFF)},
    };
    for (const Case& c : cases) {
        // Names the failing row by the appearance's numeric value, since every row shares one set
        // of checks.
        SCOPED_TRACE(static_cast<int>(c.appearance));
        auto world = build();
        world->setEffectiveAppearance(c.appearance);
        world->setAccessibilityDisplayOptions(
            {.increaseContrast = c.increaseContrast, .reduceMotion = c.reduceMotion});
        ui::EnvironmentValues values;
        // Set before fill so the last check can catch fill resetting a field unrelated to
        // appearance.
        values.lineLimit = 2;
        ui::AppearanceEnvironment::fill(values, *world->platform().appearance);
        EXPECT_EQ(values.colorScheme, c.scheme);
        EXPECT_EQ(values.colorSchemeContrast, c.increaseContrast ? ui::ColorSchemeContrast::increased
                                                                 : ui::ColorSchemeContrast::standard);
        EXPECT_EQ(values.accessibilityReduceMotion, c.reduceMotion);
        EXPECT_EQ(values.accentColor, c.accent);
        EXPECT_EQ(values.lineLimit, 2);  // the rest stays as it was
    }
}

TEST_F(PlatformAdaptersTest, TheEnvironmentIsReadAgainBeforeItsObserversAreCalled) {
    auto world = build();
    ui::AppearanceEnvironment environment(world->platform().appearance);
    EXPECT_EQ(environment.values().colorScheme, ui::ColorScheme::light);
    std::vector<ui::ColorScheme> seen;
    // The observer reads values from inside its callback, so it sees dark only if the environment
    // was refreshed before the callback ran.
    Subscription subscription =
        environment.observe([&] { seen.push_back(environment.values().colorScheme); });

    world->setEffectiveAppearance(AppearanceName::darkAqua);
    runUntilIdle();
    EXPECT_EQ(seen, std::vector{ui::ColorScheme::dark});

    world->setAccessibilityDisplayOptions({.reduceMotion = true});
    // Cancelled before the pending work is drained, so the display option change reaches no
    // observer, yet the values read afterwards still reflect it.
    subscription.cancel();
    runUntilIdle();
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_TRUE(environment.values().accessibilityReduceMotion);
}

}  // namespace platform_adapters_test
}  // namespace
}  // namespace ombrix
