/*
 * Tests two status-bar helpers. windowWidth gives the width for a length, a picture and a title.
 * layout packs entries right to left from the display's right end minus kRightInset. The layout
 * cases check each frame and which items are marked on screen, with the menus, a notch, fixed
 * entries and an entry wider than the display.
 */
#include "sim/status_bar_layout.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {
namespace status_bar_layout_test {

using StatusBarLayout::Bar;
using StatusBarLayout::Entry;
using StatusBarLayout::kRightInset;
using StatusBarLayout::layout;

// A 1000 × 600 display with a 24-high bar. The default menusMaxX of 100 lies left of every item
// that the packing test places.
Bar plainBar(double menusMaxX = 100) {
    Bar bar;
    bar.display = Rect(0, 0, 1000, 600);
    bar.height = 24;
    bar.menusMaxX = menusMaxX;
    return bar;
}

TEST(StatusBarLayoutTest, WindowWidths) {
    struct Case {
        double length;
        double picture;
        const char* title;
        double width;
    } cases[] = {
        {22, 0, "", 38},          // fixed length: length + 16
        {0, 0, "", 16},           // length 0 keeps a positive width
        {-1, 16, "", 32},         // a symbol
        {-1, 0, "ab", 31},        // two characters
        {-1, 16, "ab", 51},       // picture, gap, title
        {-1, 0, "\u2016", 23.5},  // one code point of three bytes
    };
    for (const Case& c : cases) {
        // The title is streamed so that a failing case names itself.
        EXPECT_DOUBLE_EQ(StatusBarLayout::windowWidth(c.length, c.picture, c.title), c.width) << c.title;
    }
}

TEST(StatusBarLayoutTest, PacksRightToLeftFromTheRightEnd) {
    // Widths add up leftward from right: 40, then 40+30=70, 90 and 100. The second Entry value
    // does not change any position here.
    auto placements = layout(plainBar(), {{40, true}, {30, true}, {20, false}, {10, false}});
    ASSERT_EQ(placements.size(), 4u);
    double right = 1000 - kRightInset;
    EXPECT_EQ(placements[0].frame, Rect(right - 40, 0, 40, 24));
    EXPECT_EQ(placements[1].frame, Rect(right - 70, 0, 30, 24));
    EXPECT_EQ(placements[2].frame, Rect(right - 90, 0, 20, 24));
    EXPECT_EQ(placements[3].frame, Rect(right - 100, 0, 10, 24));
    for (const auto& p : placements) {
        EXPECT_TRUE(p.isOnScreen);
    }
}

TEST(StatusBarLayoutTest, ItemsOverlappingTheMenusAreNotDrawnNorAnyLeftOfThem) {
    // Right end 994: items at 894..994, 794..894, 694..794.
    auto placements = layout(plainBar(820), {{100, false}, {100, false}, {100, false}});
    EXPECT_TRUE(placements[0].isOnScreen);
    EXPECT_FALSE(placements[1].isOnScreen);
    EXPECT_FALSE(placements[2].isOnScreen);
    // Not drawn, but still where they would be.
    EXPECT_EQ(placements[2].frame.minX(), 694);
}

TEST(StatusBarLayoutTest, FixedItemsAreAlwaysDrawn) {
    // Item 0 at 954..994 crosses menusMaxX 990 yet is drawn, since its second Entry value is true.
    // Item 1 at 914..954 is not drawn.
    auto placements = layout(plainBar(990), {{40, true}, {40, false}});
    EXPECT_TRUE(placements[0].isOnScreen);
    EXPECT_FALSE(placements[1].isOnScreen);
}

TEST(StatusBarLayoutTest, ItemUnderTheNotchIsNotDrawnAndTheNextGoesLeftOfIt) {
    Bar bar = plainBar(50);
    bar.notch = Rect(400, 0, 200, 37);
    // 994-500=494 -> item 0 at 494..994 ends in the notch (494 < 600); item 1 goes left of 400.
    auto placements = layout(bar, {{500, false}, {50, false}, {50, false}});
    EXPECT_FALSE(placements[0].isOnScreen);
    // Item 1 ends at the notch's minX of 400 rather than at 494, where item 0 began.
    EXPECT_EQ(placements[1].frame, Rect(350, 0, 50, 24));
    EXPECT_TRUE(placements[1].isOnScreen);
    EXPECT_EQ(placements[2].frame.minX(), 300);
    EXPECT_TRUE(placements[2].isOnScreen);
}

TEST(StatusBarLayoutTest, WideSpacerIsDrawnClippedAndPushesTheRestPastTheEdge) {
    // Item 0 takes 954..994. The 10016-wide item 1 then spans -9062..954 and is still marked on
    // screen. Item 2 falls at -9094..-9062.
    auto placements = layout(plainBar(300), {{40, true}, {10016, false}, {32, false}});
    EXPECT_TRUE(placements[1].isOnScreen);
    EXPECT_LT(placements[1].frame.minX(), 0);
    EXPECT_FALSE(placements[2].isOnScreen);
    EXPECT_LT(placements[2].frame.maxX(), -9000);
}

}  // namespace status_bar_layout_test
}  // namespace
}  // namespace ombrix
