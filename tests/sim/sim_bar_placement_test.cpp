// How macOS places particular status items: pins, fixed items, items kept out of the bar or left out
// beside the front app's menus, and how long a ⌘-dragged item takes to land.
#include <gtest/gtest.h>

#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace sim_bar_placement_test {

using testing::AppBuilder;
using testing::ItemBuilder;
using testing::WorldBuilder;

class SimBarPlacementTest : public testing::RuntimeTest {
protected:
    // App A with items "right", "wide" (a long one) and "left", from right to left, on a 1000 pt display.
    void build(SimItemSpec left = ItemBuilder().autosaveName("left").spec()) {
        SimAppSpec a = AppBuilder("com.example.a", "A")
                           .regular({"File", "Edit"})
                           .item(ItemBuilder().autosaveName("right"))
                           .item(ItemBuilder().autosaveName("wide").length(200))
                           .spec();
        a.items.push_back(left);
        world = WorldBuilder()
                    .version(15, 4)
                    .display(1000, 600)
                    .app(AppBuilder("x", "X").agent())
                    .build(runtime().home());
        world->activate(*world->launch(a));
        runUntilIdle();
    }

    SimStatusItemView item(const std::string& name) const {
        for (const auto& v : world->screen().items) {
            if (v.autosaveName == name) {
                return v;
            }
        }
        ADD_FAILURE() << name;
        return {};
    }
    SimItemID id(const std::string& name) const { return item(name).id; }
    // The left edge of Control Center and the clock.
    double fixedMinX() const {
        double x = 1e9;
        for (const auto& v : world->screen().items) {
            if (v.isSystem && v.ownerBundleIdentifier == "com.apple.controlcenter") {
                x = std::min(x, v.frame.minX());
            }
        }
        return x;
    }

    std::shared_ptr<SimWorld> world;
};

TEST_F(SimBarPlacementTest, APinnedItemPushedOffTheBarIsDrawnBesideControlCenter) {
    build();
    ASSERT_TRUE(item("left").isOnScreen);
    ASSERT_TRUE(world->setItemPinned(id("left"), true));
    // Still in place while it fits.
    EXPECT_LT(item("left").frame.maxX(), item("wide").frame.minX() + 0.5);

    // The long item grows: an ordinary item would leave the bar, the pinned one stays beside the fixed
    // items and the others move left by its width.
    const double rightBefore = item("right").frame.minX();
    world->setItemLength(id("wide"), 2000);
    runUntilIdle();
    SimStatusItemView pinned = item("left");
    EXPECT_TRUE(pinned.isOnScreen);
    EXPECT_DOUBLE_EQ(pinned.frame.maxX(), fixedMinX());
    EXPECT_DOUBLE_EQ(item("right").frame.minX(), rightBefore - pinned.frame.width());

    // Unpinned, it follows its place off the bar again.
    world->setItemPinned(id("left"), false);
    EXPECT_FALSE(item("left").isOnScreen);
    EXPECT_LT(item("left").frame.maxX(), item("wide").frame.minX() + 0.5);
}

TEST_F(SimBarPlacementTest, AFixedItemSitsBesideControlCenterAndNoDragMovesIt) {
    SimItemSpec fixed = ItemBuilder().autosaveName("left").spec();
    fixed.fixed = true;
    build(fixed);
    const Rect frame = item("left").frame;
    EXPECT_DOUBLE_EQ(frame.maxX(), fixedMinX());
    EXPECT_GT(frame.minX(), item("right").frame.maxX() - 0.5);

    world->commandDrag(frame.center(), Point{item("wide").frame.minX() - 6, 10});
    runUntilIdle();
    EXPECT_EQ(item("left").frame, frame);
}

TEST_F(SimBarPlacementTest, AnItemKeptOutOfTheBarHasAnEmptyWindowAndTakesNoRoom) {
    build();
    const double wideMinX = item("wide").frame.minX();
    ASSERT_TRUE(world->setItemKeptOutOfBar(id("right"), true));
    SimStatusItemView out = item("right");
    EXPECT_FALSE(out.isOnScreen);
    EXPECT_EQ(out.frame, Rect());
    EXPECT_NE(out.windowNumber, 0u);
    // The items left of it close the gap.
    EXPECT_GT(item("wide").frame.minX(), wideMinX);

    world->setItemKeptOutOfBar(id("right"), false);
    EXPECT_TRUE(item("right").isOnScreen);
    EXPECT_DOUBLE_EQ(item("wide").frame.minX(), wideMinX);
}

TEST_F(SimBarPlacementTest, ItemsThatDoNotFitBesideTheFrontAppsMenusAreNotDrawn) {
    build();
    double menusMaxX = 0;
    for (const auto& m : world->screen().menus) {
        menusMaxX = std::max(menusMaxX, m.frame.maxX());
    }
    // The long item reaches into the menus: it and every item left of it are not drawn, though their
    // windows keep their places.
    world->setItemLength(id("wide"), 1000 - menusMaxX - 200);
    runUntilIdle();
    EXPECT_TRUE(item("right").isOnScreen);
    EXPECT_FALSE(item("wide").isOnScreen);
    EXPECT_FALSE(item("left").isOnScreen);
    EXPECT_LT(item("left").frame.maxX(), item("wide").frame.minX() + 0.5);
}

TEST_F(SimBarPlacementTest, TheFrontAppsMenuBarGivesEachMenusFrame) {
    build();
    std::shared_ptr<Accessibility> ax = world->platform().accessibility;
    AXUIElement app = ax->createApplication(*world->pidOf("A"));
    AXCopyResult bar = ax->copyAttributeValue(app, AXAttribute::menuBar);
    ASSERT_EQ(bar.error, AXError::success);
    AXCopyResult children = ax->copyAttributeValue(*bar.value->asElement(), AXAttribute::children);
    ASSERT_EQ(children.error, AXError::success);
    const AXArray menus = children.value->asArray().value_or(AXArray{});
    const std::vector<SimMenuTitleView> shown = world->screen().menus;
    ASSERT_EQ(menus.size(), shown.size());
    ASSERT_GE(menus.size(), 3u);  // the Apple menu, the app's name, File, Edit
    for (size_t i = 0; i < menus.size(); ++i) {
        AXCopyResult position = ax->copyAttributeValue(*menus[i].asElement(), AXAttribute::position);
        AXCopyResult size = ax->copyAttributeValue(*menus[i].asElement(), AXAttribute::size);
        ASSERT_TRUE(position.value && size.value);
        EXPECT_EQ(Rect(*position.value->asValue()->point(), *size.value->asValue()->size()), shown[i].frame);
    }
    // An agent app has no menu bar.
    AXUIElement agent = ax->createApplication(*world->pidOf("X"));
    EXPECT_EQ(ax->copyAttributeValue(agent, AXAttribute::menuBar).error, AXError::noValue);
}

TEST_F(SimBarPlacementTest, ACommandDraggedItemLandsAfterTheLandingDelay) {
    build();
    world->setCommandDragLandingDelay(milliseconds(120));
    const Rect before = item("left").frame;
    world->commandDrag(before.center(), Point{item("right").frame.maxX() + 6, 10});
    advance(milliseconds(100));
    EXPECT_EQ(item("left").frame, before);
    advance(milliseconds(30));
    EXPECT_GT(item("left").frame.minX(), item("right").frame.maxX() - 0.5);
}

}  // namespace sim_bar_placement_test
}  // namespace
}  // namespace ombrix
