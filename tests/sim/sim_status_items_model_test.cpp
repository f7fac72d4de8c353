/*
 * Checks the simulated status bar's layout model: where each app's status items sit, which of them
 * are drawn, and how the window list mirrors them. Each test builds a world and takes a
 * SimScreenState snapshot from screen(). It looks items up by owner pid and name with the item
 * helper, then compares their frames against Control Center, the clock, the notch or the front
 * app's menus. The window helper then finds the matching entries in copyWindowInfo results. A
 * snapshot is a value, so screen() is called again after each change such as setItemLength or
 * quit.
 */
#include <gtest/gtest.h>
#include <algorithm>

#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace sim_status_items_model_test {

using testing::AppBuilder;
using testing::ItemBuilder;
using testing::WorldBuilder;

class SimStatusItemsModelTest : public testing::WorldTest {
protected:
    // Matches either autosaveName or identifier, so the same helper finds names like Item-0 and
    // ids like com.apple.menuextra.clock. On a miss it records a non-fatal failure and returns a
    // shared static empty view so the test can go on. Otherwise the returned reference points into
    // s, so s must outlive it.
    static const SimStatusItemView& item(const SimScreenState& s, pid_t owner, const std::string& name) {
        auto it = std::find_if(s.items.begin(), s.items.end(), [&](const SimStatusItemView& v) {
            return v.ownerPID == owner && (v.autosaveName == name || v.identifier == name);
        });
        if (it == s.items.end()) {
            ADD_FAILURE() << "no item " << name;
            static SimStatusItemView none;
            return none;
        }
        return *it;
    }

    // Linear search by window number. It returns nullopt when the list lacks the number, which the
    // tests use to show a window is gone or is not on screen.
    static std::optional<WindowInfo> window(const std::vector<WindowInfo>& list, uint32_t number) {
        for (const WindowInfo& w : list) {
            if (w.number == number) {
                return w;
            }
        }
        return std::nullopt;
    }
};

TEST_F(SimStatusItemsModelTest, ItemsLieRightToLeftFromControlCenterAndTheClock) {
    auto world = build(WorldBuilder()
                           .version(15, 4)
                           .display(1440, 900)
                           .app(AppBuilder("com.example.a", "A").items(2))
                           .app(AppBuilder("com.example.b", "B").items(1, 20)));
    SimScreenState s = world->screen();
    pid_t cc = *world->pidOf("com.apple.controlcenter");
    const auto& clock = item(s, cc, "com.apple.menuextra.clock");
    const auto& controlCenter = item(s, cc, "com.apple.menuextra.controlcenter");
    // The clock's right edge sits 6 pt in from the display's right end, and every other item is
    // laid out leftward from it.
    EXPECT_DOUBLE_EQ(clock.frame.maxX(), 1440 - 6);
    EXPECT_DOUBLE_EQ(controlCenter.frame.maxX(), clock.frame.minX());

    pid_t a = *world->pidOf("A");
    pid_t b = *world->pidOf("B");
    // Created in order, each new one at the left end: A's two, then B's.
    const auto& a0 = item(s, a, "Item-0");
    const auto& a1 = item(s, a, "Item-1");
    const auto& b0 = item(s, b, "Item-0");
    // Each item's maxX equals its right neighbour's minX, so the items abut with no gap.
    EXPECT_DOUBLE_EQ(a0.frame.maxX(), controlCenter.frame.minX());
    EXPECT_DOUBLE_EQ(a1.frame.maxX(), a0.frame.minX());
    EXPECT_DOUBLE_EQ(b0.frame.maxX(), a1.frame.minX());
    EXPECT_DOUBLE_EQ(b0.frame.width(), 36);  // a fixed length of 20 + 16
    for (const auto* v : {&clock, &controlCenter, &a0, &a1, &b0}) {
        EXPECT_TRUE(v->isOnScreen);
        // Every item spans the full 24 pt bar height, starting at the top edge.
        EXPECT_EQ(v->frame.minY(), 0);
        EXPECT_EQ(v->frame.height(), 24);
    }
}

TEST_F(SimStatusItemsModelTest, TheNotchGapHoldsNoDrawnItem) {
    // 1512 pt wide, notch 185 pt: the gap spans 663.5 to 848.5.
    auto world = build(WorldBuilder()
                           .version(15, 4)
                           .display(1512, 982, 2, 185)
                           .app(AppBuilder("com.example.many", "Many").items(17)));
    SimScreenState s = world->screen();
    ASSERT_TRUE(s.displays[0].notch.has_value());
    Rect notch = *s.displays[0].notch;
    EXPECT_DOUBLE_EQ(notch.minX(), 663.5);
    // On the notched display the bar is 37 pt tall, matching the safe-area top inset in the
    // screens test.
    EXPECT_DOUBLE_EQ(s.displays[0].menuBarHeight, 37);

    pid_t many = *world->pidOf("Many");
    auto windows = *world->platform().windowList->copyWindowInfo(WindowListOption::all);
    auto onScreen = *world->platform().windowList->copyWindowInfo(WindowListOption::onScreenOnly);
    for (const SimStatusItemView& v : s.items) {
        if (v.ownerPID != many) {
            continue;
        }
        // Overlap is tested on open intervals. An item whose right edge only touches the notch, as
        // Item-16's does, does not count as in the gap.
        bool inGap = v.frame.minX() < notch.maxX() && notch.minX() < v.frame.maxX();
        EXPECT_EQ(v.isOnScreen, !inGap) << v.autosaveName;
        // Drawn or not, every item keeps its window in the list of all windows.
        ASSERT_TRUE(window(windows, v.windowNumber).has_value());
        // The on-screen-only list holds an item's window exactly when the view says the item is
        // drawn.
        EXPECT_EQ(window(onScreen, v.windowNumber).has_value(), v.isOnScreen);
    }
    // With 17 items, Item-15 falls over the notch and is hidden. Item-16, the last one created, is
    // drawn with its right edge against the notch's left edge.
    const auto& inNotch = item(s, many, "Item-15");
    const auto& pastNotch = item(s, many, "Item-16");
    EXPECT_FALSE(inNotch.isOnScreen);
    EXPECT_TRUE(pastNotch.isOnScreen);
    EXPECT_DOUBLE_EQ(pastNotch.frame.maxX(), notch.minX());
}

TEST_F(SimStatusItemsModelTest, ItemsThatDoNotFitBesideTheFrontAppsMenusAreNotDrawn) {
    // On a 1000 pt display, six menus give the front app enough menu width that some of Many's
    // twelve items must fall beneath them.
    std::vector<std::string> menus(6, "Menu Title");
    auto world = build(WorldBuilder()
                           .version(26, 1)
                           .display(1000, 700)
                           .app(AppBuilder("com.example.front", "Front").regular(menus))
                           .app(AppBuilder("com.example.many", "Many").items(12))
                           .front("com.example.front"));
    SimScreenState s = world->screen();
    double menusMaxX = s.menus.back().frame.maxX();
    auto windows = *world->platform().windowList->copyWindowInfo(WindowListOption::all);
    int cutOff = 0;
    pid_t many = *world->pidOf("Many");
    for (const SimStatusItemView& v : s.items) {
        if (v.ownerPID != many) {
            continue;
        }
        // An item counts as drawn only if it starts at or right of the last menu's right edge.
        // Touching that edge is allowed.
        EXPECT_EQ(v.isOnScreen, v.frame.minX() >= menusMaxX) << v.autosaveName;
        cutOff += v.isOnScreen ? 0 : 1;
        auto w = window(windows, v.windowNumber);
        ASSERT_TRUE(w.has_value());
        EXPECT_EQ(w->isOnScreen, v.isOnScreen);
    }
    // Guards the setup: if every item fit, the loop above would check nothing about cutting items
    // off.
    EXPECT_GT(cutOff, 0);
}

TEST_F(SimStatusItemsModelTest, AGrowingItemPushesTheItemsLeftOfItOffTheScreen) {
    auto world = build(
        WorldBuilder().version(15, 4).display(1440, 900).app(AppBuilder("com.example.a", "A").items(3, 20)));
    pid_t a = *world->pidOf("A");
    SimScreenState before = world->screen();
    double rightEdge = item(before, a, "Item-1").frame.maxX();

    // 10000 pt is far wider than the 1440 pt display, so the item left of this one has to leave
    // the screen.
    world->setItemLength(*world->findItem(a, "Item-1"), 10000);
    SimScreenState after = world->screen();
    const auto& grown = item(after, a, "Item-1");
    const auto& pushed = item(after, a, "Item-2");
    // The grown item keeps its right edge; the one left of it goes past the screen's left edge.
    EXPECT_DOUBLE_EQ(grown.frame.maxX(), rightEdge);
    // 10016 is the 10000 pt set length plus the same 16 pt that turns a length of 20 into a width
    // of 36.
    EXPECT_DOUBLE_EQ(grown.frame.width(), 10016);
    EXPECT_TRUE(grown.isOnScreen);
    EXPECT_DOUBLE_EQ(pushed.frame.maxX(), grown.frame.minX());
    // rightEdge is below 1440, so the pushed item's maxX is below 1440 - 10016 = -8576, which is
    // past -8000.
    EXPECT_LT(pushed.frame.maxX(), -8000);
    EXPECT_FALSE(pushed.isOnScreen);
    // Item-0 lies right of the grown item, so growing Item-1 does not move it.
    EXPECT_TRUE(item(after, a, "Item-0").isOnScreen);

    auto all = *world->platform().windowList->copyWindowInfo(WindowListOption::all);
    auto w = window(all, pushed.windowNumber);
    ASSERT_TRUE(w.has_value());
    EXPECT_EQ(w->isOnScreen, false);
    // The window's bounds follow the item's frame even while the item is off screen.
    EXPECT_EQ(w->bounds, pushed.frame);
    auto shown = *world->platform().windowList->copyWindowInfo(WindowListOption::onScreenOnly);
    EXPECT_FALSE(window(shown, pushed.windowNumber).has_value());

    // Shrinking it brings them back.
    world->setItemLength(*world->findItem(a, "Item-1"), 20);
    EXPECT_TRUE(item(world->screen(), a, "Item-2").isOnScreen);
}

TEST_F(SimStatusItemsModelTest, AQuitAppsItemsVanishAndTheRestCloseUp) {
    auto world = build(WorldBuilder()
                           .version(15, 4)
                           .app(AppBuilder("com.example.a", "A").items(2))
                           .app(AppBuilder("com.example.b", "B").items(1)));
    pid_t a = *world->pidOf("A");
    pid_t b = *world->pidOf("B");
    SimScreenState before = world->screen();
    std::vector<uint32_t> aWindows{item(before, a, "Item-0").windowNumber,
                                   item(before, a, "Item-1").windowNumber};
    // Once A's items are gone, B's item should close up into exactly this right edge.
    double aRight = item(before, a, "Item-0").frame.maxX();

    ASSERT_TRUE(world->quit(a));
    SimScreenState after = world->screen();
    EXPECT_TRUE(std::none_of(after.items.begin(), after.items.end(),
                             [&](const SimStatusItemView& v) { return v.ownerPID == a; }));
    auto all = *world->platform().windowList->copyWindowInfo(WindowListOption::all);
    for (uint32_t n : aWindows) {
        EXPECT_FALSE(window(all, n).has_value());
    }
    EXPECT_DOUBLE_EQ(item(after, b, "Item-0").frame.maxX(), aRight);
    // A second quit of the same pid fails because the process is no longer running.
    EXPECT_FALSE(world->quit(a));
}

TEST_F(SimStatusItemsModelTest, StatusWindowOwnersByVersion) {
    // Maps each major version to who owns an app's status-item window: the app itself on 15, and
    // Control Center on 26 and 27.
    struct Case {
        int major;
        bool ownedByControlCenter;
    } cases[] = {{15, false}, {26, true}, {27, true}};
    for (const Case& c : cases) {
        auto world = build(WorldBuilder().version(c.major, 0).app(AppBuilder("com.example.a", "A").items(1)));
        pid_t a = *world->pidOf("A");
        pid_t cc = *world->pidOf("com.apple.controlcenter");
        // Created after build so that its window's owner can be compared with ownPID below.
        auto own = world->platform().statusBar->statusItem(StatusItem::kVariableLength);
        SimScreenState s = world->screen();
        auto all = *world->platform().windowList->copyWindowInfo(WindowListOption::all);
        auto appWindow = window(all, item(s, a, "Item-0").windowNumber);
        ASSERT_TRUE(appWindow.has_value());
        EXPECT_EQ(appWindow->ownerPID, c.ownedByControlCenter ? cc : a) << c.major;
        EXPECT_EQ(appWindow->layer, 25);
        // The program's own items are always in windows of its own.
        auto ownWindow = window(all, own->button()->windowNumber());
        ASSERT_TRUE(ownWindow.has_value());
        EXPECT_EQ(ownWindow->ownerPID, world->ownPID());
    }
}

TEST_F(SimStatusItemsModelTest, StoredPreferredPositionsOrderTheItemsAndNewOnesGoLeftWithAStoredPlace) {
    // Key prefix; each item's autosave name is appended to it to form that item's defaults key.
    const std::string key = "NSStatusItem Preferred Position ";
    auto world = build(WorldBuilder()
                           .version(15, 4)
                           .domainValue("com.example.a", key + "far", 900.0)
                           .domainValue("com.example.a", key + "near", 100.0)
                           .app(AppBuilder("com.example.a", "A")
                                    .item(ItemBuilder().autosaveName("far"))
                                    .item(ItemBuilder().autosaveName("near"))
                                    .item(ItemBuilder().autosaveName("new"))));
    pid_t a = *world->pidOf("A");
    SimScreenState s = world->screen();
    // A larger stored value places an item farther left: far, stored at 900, lies left of near,
    // stored at 100.
    EXPECT_GT(item(s, a, "near").frame.minX(), item(s, a, "far").frame.minX());
    // The item without a stored place sits at the left end and now has a stored place.
    EXPECT_LT(item(s, a, "new").frame.minX(), item(s, a, "far").frame.minX());
    auto stored = world->domainValue("com.example.a", key + "new");
    ASSERT_TRUE(stored.has_value());
    // The new item was placed left of far, so its stored place must exceed far's 900.
    EXPECT_GT(*stored->asReal(), 900.0);
}

}  // namespace sim_status_items_model_test
}  // namespace
}  // namespace ombrix
