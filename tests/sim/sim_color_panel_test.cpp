/*
 * Tests the simulated color panel. show opens it with a starting colour and a callback, and the
 * world's pickColor hands a chosen colour to the latest callback only while the panel is visible.
 * The world also reports how many times and with what colour the panel was shown, and whether it
 * shows alpha and has a target. convertedToSRGB turns sRGB and Display P3 colours into sRGB
 * components.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/color_panel.h"
#include "platform/platform.h"
#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {

class SimColorPanelTest : public testing::WorldTest {};

TEST_F(SimColorPanelTest, PicksGoToTheLastTargetOnlyWhileThePanelIsShown) {
    auto world = build();
    const std::shared_ptr<ColorPanel> panel = world->platform().colorPanel;
    const PanelColor blue{0.2, 0.6, 1, 1, PanelColorSpace::sRGB};
    // pickColor returns false while the panel is not visible.
    EXPECT_FALSE(world->pickColor(blue)) << "not shown yet";

    std::vector<PanelColor> first;
    std::vector<PanelColor> second;
    panel->show({1, 0, 0, 1}, [&](PanelColor color) { first.push_back(color); });
    // The second show replaces the first target. The shown count still counts both calls, and the
    // shown colour is the later one.
    panel->show({0, 1, 0, 1}, [&](PanelColor color) { second.push_back(color); });
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(world->colorPanelShownCount(), 2);
    EXPECT_EQ(world->colorPanelShownColor(), (SRGBComponents{0, 1, 0, 1}));
    EXPECT_TRUE(world->pickColor(blue));
    EXPECT_TRUE(first.empty());
    // The pick reaches only the second callback.
    EXPECT_EQ(second, std::vector{blue});
}

TEST_F(SimColorPanelTest, WithoutATargetThePanelStaysOpenAndPicksReachNoOne) {
    auto world = build();
    const std::shared_ptr<ColorPanel> panel = world->platform().colorPanel;
    int picks = 0;
    panel->setShowsAlpha(true);
    panel->show({1, 0, 0, 1}, [&](PanelColor) { ++picks; });
    EXPECT_TRUE(world->colorPanelShowsAlpha());
    EXPECT_TRUE(world->colorPanelHasTarget());
    // removeTarget drops the callback but leaves the panel visible, so a pick still succeeds and
    // reaches no callback.
    panel->removeTarget();
    panel->setShowsAlpha(false);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(world->colorPanelHasTarget());
    EXPECT_FALSE(world->colorPanelShowsAlpha());
    EXPECT_TRUE(world->pickColor({0, 0, 1, 1, PanelColorSpace::sRGB}));
    EXPECT_EQ(picks, 0);
}

TEST_F(SimColorPanelTest, ConvertsDisplayP3ToSRGBAndNotAColourWithoutComponents) {
    auto world = build();
    const std::shared_ptr<ColorPanel> panel = world->platform().colorPanel;
    // An sRGB colour comes back unchanged, alpha included.
    EXPECT_EQ(panel->convertedToSRGB({0.2, 0.6, 1, 0.5, PanelColorSpace::sRGB}),
              (SRGBComponents{0.2, 0.6, 1, 0.5}));
    const std::optional<SRGBComponents> white =
        panel->convertedToSRGB({1, 1, 1, 1, PanelColorSpace::displayP3});
    ASSERT_TRUE(white);
    // Display P3 white maps to sRGB white within 1e-4 per component.
    EXPECT_NEAR(white->red, 1, 1e-4);
    EXPECT_NEAR(white->green, 1, 1e-4);
    EXPECT_NEAR(white->blue, 1, 1e-4);
    // P3's pure red lies outside sRGB: more than full red, less than no green.
    const std::optional<SRGBComponents> red =
        panel->convertedToSRGB({1, 0, 0, 1, PanelColorSpace::displayP3});
    ASSERT_TRUE(red);
    EXPECT_GT(red->red, 1);
    EXPECT_LT(red->green, 0);
    // A colour in the other space gives nullopt instead of components.
    EXPECT_EQ(panel->convertedToSRGB({1, 0, 0, 1, PanelColorSpace::other}), std::nullopt);
}

}  // namespace
}  // namespace ombrix
