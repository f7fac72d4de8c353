/*
 * Tests the geometry helpers the opener uses: the text signature of the screen layout, which
 * display holds the pointer, whether a point lies on a window server status window, and the ID of
 * a system item. A fixture builds a simulated world of two side-by-side displays, and
 * ScreenGeometry is rebuilt from that world's platform displays, screens and status bar. The
 * window server test skips the world and feeds a fixed window list instead, one table row per
 * case.
 */
#include <gtest/gtest.h>

#include "menubar/system_item_units.h"
#include "opening/opener_geometry.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace opener_geometry_test {

using testing::WorldBuilder;

class OpenerGeometryTest : public testing::WorldTest {
protected:
    // Two displays side by side, the second with a notch.
    std::shared_ptr<SimWorld> twoDisplays() {
        // The second display starts at x = 1440, exactly where the first one ends, so the two
        // frames share an edge; the half-open test depends on that shared edge.
        return build(WorldBuilder().display(1440, 900, 2).display(1512, 982, 2, 200.0, Point{1440, 0}));
    }
    // Each call reads the platform again, so the geometry reflects the world as it is at the
    // moment of the call.
    static ScreenGeometry geometryOf(SimWorld& world) {
        Platform p = world.platform();
        return ScreenGeometry(p.displays, p.screens, p.statusBar);
    }
};

TEST_F(OpenerGeometryTest, TheScreensSignatureNamesEachFrameAndItsNotch) {
    auto world = twoDisplays();
    Platform platform = world->platform();
    const std::string signature = OpenerGeometry::screensSignature(*platform.screens);
    const std::vector<ScreenInfo> screens = platform.screens->screens();
    ASSERT_EQ(screens.size(), 2u);
    const std::optional<Rect> notch = ScreenGeometry::notchRect(screens[1]);
    ASSERT_TRUE(notch);
    // The expected form is each frame followed by its notch rectangle, or "-" when there is none,
    // with screens joined by "; ".
    EXPECT_EQ(signature, OpenerGeometry::rectangleText(screens[0].frame) + " -; " +
                             OpenerGeometry::rectangleText(screens[1].frame) + " " +
                             OpenerGeometry::rectangleText(*notch));
    // Values print as x, y, width, height with one decimal, so -82 becomes -82.0 and 1440.5 keeps
    // its half.
    EXPECT_EQ(OpenerGeometry::rectangleText(Rect{0, -82, 1440.5, 900}), "(0.0, -82.0, 1440.5, 900.0)");
}

TEST_F(OpenerGeometryTest, ThePointersDisplayIsHalfOpen) {
    auto world = twoDisplays();
    const ScreenGeometry geometry = geometryOf(*world);
    const std::vector<MenuPlacement::Display> displays = OpenerGeometry::currentDisplays(geometry);
    ASSERT_EQ(displays.size(), 2u);
    for (const MenuPlacement::Display& display : displays) {
        // Every display's bar is at least 24 points tall and shares its frame's minimum y.
        EXPECT_GE(display.bar.height(), 24);
        EXPECT_EQ(display.bar.minY(), display.frame.minY());
    }
    auto& events = *world->platform().quartzEvents;
    world->movePointer(Point{1440, 10});
    // A pointer at x = 1440 belongs to the second display, while 1439.5 belongs to the first, so
    // each frame includes its left edge and excludes its right.
    EXPECT_EQ(OpenerGeometry::displayUnderPointer(events, geometry), displays[1].frame) << "its near edge";
    world->movePointer(Point{1439.5, 10});
    EXPECT_EQ(OpenerGeometry::displayUnderPointer(events, geometry), displays[0].frame);
    // When the pointer position can't be read, the result is no display at all rather than some
    // default.
    world->setPointerUnreadable(true);
    EXPECT_EQ(OpenerGeometry::displayUnderPointer(events, geometry), std::nullopt);
}

// A window list of fixed entries.
class FixedWindowList final : public WindowList {
public:
    std::vector<WindowInfo> entries;
    // The option and window number arguments are ignored, and every entry is always returned, so
    // any filtering has to happen in the code under test.
    std::optional<PropertyListValue> copyWindowInfoList(WindowListOption, WindowNumber) const override {
        PropertyListArray list;
        for (const WindowInfo& e : entries) {
            list.push_back(PropertyListValue(e.dictionary()));
        }
        return PropertyListValue(list);
    }
    // The status level is 25 and every other key gives 24, which matches the layers of the status
    // and bar entries in the table below.
    int windowLevel(WindowLevelKey key) const override { return key == WindowLevelKey::status ? 25 : 24; }
};

// Builds an on-screen window owned by pid 151; alpha defaults to 1, meaning fully opaque.
WindowInfo entry(uint32_t number, int layer, Rect bounds, std::string owner, double alpha = 1) {
    WindowInfo info;
    info.number = number;
    info.ownerPID = 151;
    info.ownerName = std::move(owner);
    info.layer = layer;
    info.bounds = bounds;
    info.alpha = alpha;
    info.isOnScreen = true;
    return info;
}

TEST(WindowServerStatusWindowTest, NeedsTheBarWindowOnlyWhenTheWindowServerHasOne) {
    const std::vector<Rect> displays{Rect{0, 0, 1440, 900}};
    const WindowInfo status = entry(1, 25, Rect{1000, 0, 30, 24}, "Control Center");
    const Point onIcon{1010, 10};
    struct Case {
        const char* name;
        std::vector<WindowInfo> entries;
        Point point;
        bool expected;
    };
    // The table shows that a point on a status window counts only in two cases: when the window
    // server's layer-24 window covers it and is visible, or when the window server has no such
    // window at all. A window at alpha 0.01, or one moved to y = 500, gives false.
    const Case cases[] = {
        {"off every status window",
         {status, entry(2, 24, Rect{0, 0, 1440, 24}, "Window Server")},
         Point{500, 10},
         false},
        {"on the icon under the bar window",
         {status, entry(2, 24, Rect{0, 0, 1440, 24}, "Window Server")},
         onIcon,
         true},
        {"the bar window faded out",
         {status, entry(2, 24, Rect{0, 0, 1440, 24}, "Window Server", 0.01)},
         onIcon,
         false},
        {"the bar window elsewhere",
         {status, entry(2, 24, Rect{0, 500, 1440, 24}, "Window Server")},
         onIcon,
         false},
        {"no bar window of the window server",
         {status, entry(2, 24, Rect{0, 0, 1440, 24}, "Dock")},
         onIcon,
         true},
    };
    for (const Case& c : cases) {
        // A fresh list for each case keeps entries from carrying over between rows.
        FixedWindowList list;
        list.entries = c.entries;
        EXPECT_EQ(OpenerGeometry::isOnWindowServerStatusWindow(c.point, list, displays), c.expected)
            << c.name;
    }
}

TEST(SystemItemIDTest, NamesSystemItemsAndNothingAmbiguous) {
    MenuBarItem wifi;
    wifi.owner.bundleID = "com.apple.controlcenter";
    wifi.axIdentifier = "com.apple.menuextra.wifi";
    MenuBarItem app;
    app.owner.bundleID = "com.example.weather";
    // An item not owned by the system has no ID on both 15 and 27.
    EXPECT_EQ(OpenerGeometry::systemItemID(app, OSVersionFlags(OSVersion{15, 0, 0})), std::nullopt);
    EXPECT_EQ(OpenerGeometry::systemItemID(app, OSVersionFlags(OSVersion{27, 0, 0})), std::nullopt);
    for (int major : {15, 26, 27}) {
        const OSVersionFlags flags(OSVersion{major, 0, 0});
        const std::optional<std::string> id = OpenerGeometry::systemItemID(wifi, flags);
        // For the system item, the result must match SystemItemUnits::unitID for the same bundle
        // ID, identifier and flags, on every listed major version.
        EXPECT_EQ(id, SystemItemUnits::unitID(wifi.owner.bundleID, wifi.axIdentifier, flags)) << major;
    }
}

}  // namespace opener_geometry_test
}  // namespace
}  // namespace ombrix
