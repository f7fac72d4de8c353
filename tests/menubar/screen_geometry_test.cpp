/*
 * Tests ScreenGeometry, built from display, screen and status bar services. It covers the menu bar
 * height, the flip between Cocoa points (origin at the primary screen's bottom, y up) and
 * Accessibility coordinates (origin at its top, y down), looking up a screen by point, display
 * bounds when the display list cannot be read, the menu bar strips, and notch rectangles. The
 * fixed services stand in for setups the simulated Mac cannot show, and geometryOf builds a
 * simulated world and a geometry over its services.
 */
#include <gtest/gtest.h>

#include "menubar/screen_geometry.h"
#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace screen_geometry_test {

using testing::WorldBuilder;

// Services with fixed answers, for the cases no simulated Mac shows (no screens, a thin status bar).
class FixedScreens final : public Screens {
public:
    // Set by each test; the front entry acts as the main screen, and an empty list means there is
    // none.
    std::vector<ScreenInfo> list;
    std::vector<ScreenInfo> screens() const override { return list; }
    std::optional<ScreenInfo> mainScreen() const override {
        return list.empty() ? std::nullopt : std::optional<ScreenInfo>(list.front());
    }
    bool screensHaveSeparateSpaces() const override { return true; }
};

class FixedStatusBar final : public StatusBar {
public:
    double thicknessValue = 22;
    double thickness() const override { return thicknessValue; }
    std::shared_ptr<StatusItem> statusItem(double) override { return nullptr; }
    void removeStatusItem(const std::shared_ptr<StatusItem>&) override {}
};

// The bar height shows up only as the gap between the frame and the visible frame, and the
// geometry has to work the height out from that gap.
ScreenInfo screenWithBar(double barHeight, double safeTop = 0) {
    ScreenInfo s;
    s.frame = Rect(0, 0, 1440, 900);
    s.visibleFrame = Rect(0, 0, 1440, 900 - barHeight);
    s.safeAreaTopInset = safeTop;
    return s;
}

class ScreenGeometryTest : public testing::RuntimeTest {
protected:
    ScreenGeometry geometryOf(const WorldBuilder& builder) {
        world = builder.build(runtime().home());
        Platform p = world->platform();
        return ScreenGeometry(p.displays, p.screens, p.statusBar);
    }
    std::shared_ptr<SimWorld> world;
};

TEST_F(ScreenGeometryTest, MenuBarHeights) {
    world = WorldBuilder().build(runtime().home());
    auto screens = std::make_shared<FixedScreens>();
    auto bar = std::make_shared<FixedStatusBar>();
    ScreenGeometry geometry(world->platform().displays, screens, bar);
    struct Case {
        ScreenInfo screen;
        double thickness;
        double expected;
    } cases[] = {
        {screenWithBar(22), 22, 24},  // never lower than 24
        {screenWithBar(37), 22, 37},  // a notched screen's taller bar
        {screenWithBar(0), 22, 24},   // a hidden bar: the status bar thickness, raised to 24
        {screenWithBar(0), 30, 30},
        {screenWithBar(0.5, 32), 22, 32},  // under a point is rounding: the safe area decides
    };
    for (const Case& c : cases) {
        bar->thicknessValue = c.thickness;
        // For example, a 0.5-point gap counts as no bar, and the 32-point safe area beats the
        // 22-point thickness.
        EXPECT_EQ(geometry.menuBarHeight(c.screen), c.expected);
    }
}

TEST_F(ScreenGeometryTest, FlipsWithASecondDisplay) {
    // A second display to the right whose top lies 180 points above the first's.
    ScreenGeometry geometry =
        geometryOf(WorldBuilder().display(1440, 900).display(1920, 1080, 2, std::nullopt, Point{1440, -180}));
    // Display bounds are already in Accessibility coordinates, so the second display's top sits at
    // y -180.
    std::vector<Rect> bounds = geometry.displayBounds();
    ASSERT_EQ(bounds.size(), 2u);
    EXPECT_EQ(bounds[1], Rect(1440, -180, 1920, 1080));
    std::vector<ScreenInfo> screens = world->platform().screens->screens();
    // Flipped against the 900-point primary: 900 - (-180 + 1080) = 0.
    EXPECT_EQ(screens[1].frame, Rect(1440, 0, 1920, 1080));  // Cocoa: bottoms level
    EXPECT_EQ(geometry.toAX(screens[1].frame), bounds[1]);
    // The flip is its own inverse: 900 - (20 + 40) = 840, and 900 - (840 + 40) = 20.
    EXPECT_EQ(geometry.toAX(geometry.toAX(Rect(10, 20, 30, 40))), Rect(10, 20, 30, 40));
    EXPECT_TRUE(geometry.toAX(Rect::null()).isNull());

    // Screen lookup takes Accessibility points: (1500, -170) lies in the second display, whose y
    // runs from -180 to 900.
    std::optional<ScreenInfo> second = geometry.screen(Point{1500, -170});
    ASSERT_TRUE(second);
    EXPECT_EQ(second->displayID, screens[1].displayID);
    EXPECT_EQ(geometry.screen(Point{10, 10})->displayID, screens[0].displayID);
    // Ten points above the primary's top lies on no display.
    EXPECT_FALSE(geometry.screen(Point{10, -10}));
}

TEST_F(ScreenGeometryTest, WithoutScreensTheFlipIsAgainstZero) {
    world = WorldBuilder().build(runtime().home());
    auto screens = std::make_shared<FixedScreens>();
    ScreenGeometry geometry(world->platform().displays, screens, std::make_shared<FixedStatusBar>());
    // With no screens the flip height is 0: 0 - (10 + 20) = -30.
    EXPECT_EQ(geometry.toAX(Rect(0, 10, 5, 20)), Rect(0, -30, 5, 20));
    EXPECT_FALSE(geometry.screen(Point{0, 0}));
}

// The second display touches the first at x 1440 with tops level.
TEST_F(ScreenGeometryTest, AnUnreadableDisplayListGivesNoBounds) {
    ScreenGeometry geometry =
        geometryOf(WorldBuilder().display(1440, 900).display(1920, 1080, 2, std::nullopt, Point{1440, 0}));
    struct Case {
        SimDisplayListFault fault;
        size_t displays;
    } cases[] = {
        {SimDisplayListFault::countFails, 0},
        {SimDisplayListFault::listFails, 0},
        {SimDisplayListFault::none, 2},
    };
    for (const Case& c : cases) {
        world->setDisplayListFault(c.fault);
        // A failure in either the count or the list call gives no bounds at all rather than a
        // partial list.
        EXPECT_EQ(geometry.displayBounds().size(), c.displays) << static_cast<int>(c.fault);
    }
}

// Only with separate Spaces does the second screen get a menu bar strip of its own; the primary's
// strip is checked both ways.
TEST_F(ScreenGeometryTest, MenuBarStripsFollowSeparateSpaces) {
    for (bool separate : {false, true}) {
        ScreenGeometry geometry = geometryOf(WorldBuilder()
                                                 .display(1440, 900)
                                                 .display(1920, 1080, 2, std::nullopt, Point{1440, -180})
                                                 .separateSpaces(separate));
        // Cocoa points: the second screen's top strip, then the primary's top edge.
        EXPECT_EQ(geometry.isInMenuBar(Point{2000, 1070}), separate);
        // The primary's strip runs downward from y 900, the top of its 900-point frame in Cocoa
        // points.
        EXPECT_TRUE(geometry.isInMenuBar(Point{100, 890}));
        EXPECT_TRUE(geometry.isInMenuBar(Point{100, 900.5}));  // less than a point above still counts
        EXPECT_FALSE(geometry.isInMenuBar(Point{100, 901}));   // the strip's upper edge is outside
        EXPECT_FALSE(geometry.isInMenuBar(Point{100, 800}));
    }
}

// The simulated display has a 185-point notch at its top.
TEST_F(ScreenGeometryTest, NotchRectangles) {
    ScreenGeometry geometry = geometryOf(WorldBuilder().display(1512, 982, 2, 185.0));
    ScreenInfo screen = world->platform().screens->screens().front();
    std::optional<Rect> notch = ScreenGeometry::notchRect(screen);
    ASSERT_TRUE(notch);
    EXPECT_NEAR(notch->width(), 185, 0.001);
    // The notch reaches the top of the screen frame.
    EXPECT_EQ(notch->maxY(), screen.frame.maxY());

    // No auxiliary top areas, so no notch.
    ScreenInfo plain = screenWithBar(24);
    EXPECT_FALSE(ScreenGeometry::notchRect(plain));
    ScreenInfo touching = plain;
    touching.auxiliaryTopLeftArea = Rect(0, 868, 720, 32);
    touching.auxiliaryTopRightArea = Rect(720.5, 868, 719.5, 32);  // a gap under a point
    // A gap under a point between the two areas is treated as touching, so there is no notch.
    EXPECT_FALSE(ScreenGeometry::notchRect(touching));
    touching.auxiliaryTopRightArea = Rect(740, 868, 700, 32);
    // The notch spans from the left area's right edge, 720, to the right area's left edge, 740,
    // with the areas' y and height.
    EXPECT_EQ(ScreenGeometry::notchRect(touching), Rect(720, 868, 20, 32));
}

}  // namespace screen_geometry_test
}  // namespace
}  // namespace ombrix
