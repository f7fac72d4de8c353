/*
 * Tests the pure helpers that order and match menu bar items, with no display or accessibility
 * involved. DrawnItem::sameLayout compares two drawn lists within a one-point tolerance.
 * MenuBarItem::barOrder sorts items, and MenuBarSnapshot::drawnPlacements merges items, system
 * items and unmapped wrappers into one left-to-right pid list. MenuBarScanner pairs drawn wrappers
 * with status item records, keeps the main display's wrappers and assigns owner keys. The builders
 * drawn, item and record set only the fields these tests read, and kMain is the main display frame
 * that the scanner tests share.
 */
#include <gtest/gtest.h>

#include "menubar/drawn_item.h"
#include "menubar/menu_bar_item.h"
#include "menubar/menu_bar_scanner.h"
#include "menubar/menu_bar_snapshot.h"

namespace ombrix {
namespace {
namespace bar_order_and_layout_test {

// Only pid, frame and the system flag are set; every other DrawnItem field keeps its default, so
// comparisons here turn on these three.
DrawnItem drawn(pid_t pid, Rect frame, bool isSystem = false) {
    DrawnItem item;
    item.pid = pid;
    item.frame = frame;
    item.isSystem = isSystem;
    return item;
}

// Moving any single edge of a frame by 1 keeps the layout the same, and moving one by 1.5 does
// not. A changed pid, a different item count, or two empty lists are checked after the loop.
TEST(DrawnItemSameLayout, FramesWithinOnePointMatchAndOneAndAHalfDoNot) {
    const std::vector<DrawnItem> base{drawn(10, Rect(100, 0, 22, 24)), drawn(11, Rect(130, 0, 30, 24))};
    struct Case {
        const char* name;
        double dx, dy, dw, dh;
        bool same;
    };
    // Each case moves only the second item, so the first stays an unchanged control. "all by 1"
    // shifts x by -1, y by +1, width by -1 and height by +1 at once.
    const Case cases[] = {
        {"identical", 0, 0, 0, 0, true},        {"x by 1", 1, 0, 0, 0, true},
        {"all by 1", -1, 1, -1, 1, true},       {"x by 1.5", 1.5, 0, 0, 0, false},
        {"y by 1.5", 0, -1.5, 0, 0, false},     {"width by 1.5", 0, 0, 1.5, 0, false},
        {"height by 1.5", 0, 0, 0, 1.5, false},
    };
    for (const Case& c : cases) {
        std::vector<DrawnItem> moved = base;
        Rect f = moved[1].frame;
        // The frame is rebuilt from its min edges plus the deltas. For "x by 1.5", Rect(130, 0,
        // 30, 24) becomes Rect(131.5, 0, 30, 24).
        moved[1].frame = Rect(f.minX() + c.dx, f.minY() + c.dy, f.width() + c.dw, f.height() + c.dh);
        EXPECT_EQ(DrawnItem::sameLayout(base, moved), c.same) << c.name;
    }
    std::vector<DrawnItem> otherPID = base;
    otherPID[0].pid = 99;
    EXPECT_FALSE(DrawnItem::sameLayout(base, otherPID));
    // A length mismatch alone, two items against one, is enough to differ.
    EXPECT_FALSE(DrawnItem::sameLayout(base, {base[0]}));
    EXPECT_TRUE(DrawnItem::sameLayout({}, {}));
}

// A missing drawnX leaves drawnFrame unset, which marks the item as not drawn. Otherwise it gets a
// 22 by 24 frame at that x.
MenuBarItem item(pid_t pid, int64_t index, std::optional<double> drawnX, std::string name = "App") {
    MenuBarItem i;
    i.pid = pid;
    i.index = index;
    i.owner.name = std::move(name);
    if (drawnX) {
        i.drawnFrame = Rect(*drawnX, 0, 22, 24);
    }
    return i;
}

// Trace: pid 3 at x=100 comes first, then the three at x=300 as 6/0, 7/0, 7/1. The undrawn ones
// follow by name, "App 9" (pid 2) before "app 10" (pid 4) before "Zebra" (pid 5).
TEST(MenuBarItemBarOrder, DrawnItemsLeftToRightThenTheRestByNameInTheFindersOrder) {
    std::vector<MenuBarItem> items{
        item(5, 0, std::nullopt, "Zebra"),
        item(7, 1, 300.0),
        item(4, 0, std::nullopt, "app 10"),
        item(6, 0, 300.0),
        item(3, 0, 100.0),
        item(2, 0, std::nullopt, "App 9"),
        item(7, 0, 300.0),
    };
    // barOrder serves as the strict-weak-ordering comparator for std::sort, so it must give one
    // consistent total order for these ties.
    std::sort(items.begin(), items.end(), MenuBarItem::barOrder);
    std::vector<std::pair<pid_t, int64_t>> order;
    for (const MenuBarItem& i : items) {
        order.emplace_back(i.pid, i.index);
    }
    // Equal left edges by pid, then index; names with numbers by value, case aside.
    EXPECT_EQ(order, (std::vector<std::pair<pid_t, int64_t>>{
                         {3, 0}, {6, 0}, {7, 0}, {7, 1}, {2, 0}, {4, 0}, {5, 0}}));
}

// An empty snapshot gives no placements. Pid 11 has no drawnFrame and is left out. Trace by left
// edge: 14 at 50, 12 at 100, 10 and 13 both at 200 with the item before the unmapped wrapper, then
// system 1 at 400.
TEST(MenuBarSnapshotDrawnPlacements, ItemsSystemItemsAndUnmappedWrappersLeftToRightStably) {
    MenuBarSnapshot snapshot;
    EXPECT_TRUE(snapshot.drawnPlacements().empty());
    snapshot.items = {item(10, 0, 200.0), item(11, 0, std::nullopt), item(12, 0, 100.0)};
    snapshot.systemItems = {drawn(1, Rect(400, 0, 30, 24), true)};
    snapshot.unmappedDrawn = {drawn(13, Rect(200, 0, 20, 24)), drawn(14, Rect(50, 0, 20, 24))};
    EXPECT_EQ(snapshot.drawnPlacements(), (std::vector<pid_t>{14, 12, 10, 13, 1}));
}

// Both the frame and the identifier are optional; a record without a frame can never be matched to
// a wrapper.
StatusItemRecord record(pid_t pid, int64_t index, std::optional<Rect> frame,
                        std::optional<std::string> identifier = std::nullopt) {
    StatusItemRecord r;
    r.pid = pid;
    r.index = index;
    r.frame = frame;
    r.identifier = std::move(identifier);
    return r;
}

// The main display frame; scanner calls take it to decide which wrappers sit on the main display.
const Rect kMain(0, 0, 1440, 900);

// The three identical pid-10 wrappers at x=100 are served nearest first. The first takes index 1,
// 0.5 away; the second takes index 0, 1.5 away; index 2 has no frame. The system wrapper at 1400
// is neither matched nor reported as unmapped.
TEST(MenuBarScannerMatchDrawn, AWrapperTakesTheNearestUnmatchedRecordOfItsProcessInItsCatchArea) {
    std::vector<StatusItemRecord> records{
        record(10, 0, Rect(101.5, 0, 22, 24)),  // midpoint inside the grown frame, but farther
        record(10, 1, Rect(100.5, 0, 22, 24)),  // nearer
        record(10, 2, std::nullopt),            // no frame: never matched
        record(20, 0, Rect(500, 0, 22, 24)),
    };
    std::vector<DrawnItem> wrappers{drawn(10, Rect(100, 0, 22, 24)), drawn(10, Rect(100, 0, 22, 24)),
                                    drawn(10, Rect(100, 0, 22, 24)), drawn(1, Rect(1400, 0, 30, 24), true),
                                    drawn(20, Rect(800, 0, 22, 24))};
    // frames maps each matched (pid, index) reference to the wrapper's drawn frame, not to the
    // record's own frame.
    MenuBarScanner::DrawnMatch match = MenuBarScanner::matchDrawn(wrappers, records, kMain);
    using Ref = MenuBarScanner::ItemRef;
    EXPECT_EQ(match.frames, (MenuBarScanner::DrawnFrames{{Ref{10, 1}, Rect(100, 0, 22, 24)},
                                                         {Ref{10, 0}, Rect(100, 0, 22, 24)}}));
    // The third wrapper of 10 finds nothing left; 20's record lies far from its wrapper.
    ASSERT_EQ(match.unmappedDrawn.size(), 2u);
    EXPECT_EQ(match.unmappedDrawn[0].pid, 10);
    EXPECT_EQ(match.unmappedDrawn[1].pid, 20);
}

// The items at 2000 and 2800 lie beyond kMain's 1440-point width, so the filter keeps only
// items[0] and items[1]. The check at the end covers the fallback.
TEST(MenuBarScannerMainDisplay, ASecondDisplaysCopiesStayOutUnlessTheMainShowsNoSystemItem) {
    std::vector<DrawnItem> items{drawn(10, Rect(100, 0, 22, 24)), drawn(1, Rect(1400, 0, 30, 24), true),
                                 drawn(1, Rect(2800, 0, 30, 24), true), drawn(11, Rect(2000, 0, 22, 24))};
    std::vector<DrawnItem> onMain = MenuBarScanner::mainDisplayDrawnItems(items, kMain);
    EXPECT_EQ(onMain, (std::vector<DrawnItem>{items[0], items[1]}));
    // The unmatched wrapper on the second display is not unmapped.
    MenuBarScanner::DrawnMatch match = MenuBarScanner::matchDrawn(items, {}, kMain);
    EXPECT_EQ(match.unmappedDrawn, std::vector<DrawnItem>{items[0]});

    // Dropping items[1] leaves no system item on the main display, so the filter returns every
    // item unchanged, second display included.
    std::vector<DrawnItem> noSystemOnMain{items[0], items[2], items[3]};
    EXPECT_EQ(MenuBarScanner::mainDisplayDrawnItems(noSystemOnMain, kMain), noSystemOnMain);
}

// A pid whose bundle ID is shared by another pid keeps the plain ID only if it is the lower pid
// (700); the higher one (900) gets "@pid900" appended. Pids without a bundle ID (800) or absent
// from the app list (600) get "pid" plus the number. The apps list 900 before 700, so list order
// does not decide the plain key.
TEST(MenuBarScannerOwnerKeys, TheLowerPidOfOneBundleKeepsThePlainKey) {
    using RunningApp = MenuBarScanner::RunningApp;
    auto app = [](pid_t pid, std::optional<std::string> bundleID) {
        RunningApp a;
        a.pid = pid;
        a.bundleID = std::move(bundleID);
        return a;
    };
    std::vector<RunningApp> apps{app(900, "com.example.twin"), app(700, "com.example.twin"),
                                 app(800, std::nullopt)};
    EXPECT_EQ(
        MenuBarScanner::ownerKeys({900, 700, 800, 600}, apps),
        (std::map<pid_t, std::string>{
            {600, "pid600"}, {700, "com.example.twin"}, {800, "pid800"}, {900, "com.example.twin@pid900"}}));
}

}  // namespace bar_order_and_layout_test
}  // namespace
}  // namespace ombrix
