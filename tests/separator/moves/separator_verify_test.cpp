/*
 * Tests the checks made on a read separator layout: SeparatorPolicy::verify, which reports hidden
 * apps still in view, shown apps pushed off screen and a chevron with no frame or off every
 * display, and the one-line summaries of a layout and of a SeparatorWait. Each test runs a table
 * of named cases under SCOPED_TRACE, so a failing row is named in the message. Layouts come from
 * the fixture helpers, with frames then nulled or moved by hand to reach the edge cases.
 */
#include "separator/moves/separator_verify.h"

#include <gtest/gtest.h>

#include "layout_fixture.h"
#include "separator/moves/separator_layout_rules.h"
#include "separator/moves/separator_wait.h"

namespace ombrix {
namespace {
namespace separator_verify_test {

using namespace test;

// The expanded divider spans -9180..820; left of it is off the display.
TEST(SeparatorVerifyTest, WhatHidesAndWhatShows) {
    // Listing an empty owner as hidden lets the empty-owner row show that such an icon is still
    // not reported.
    const std::set<std::string> hidden{"com.hide", ""};
    // With the divider frame nulled, this icon at 1500 counts as pushed off, unlike the same icon
    // in the expanded layout.
    SeparatorLayout notDrawn = layout({icon("s", "com.show", 1500)});
    notDrawn.separator = Rect::null();
    SeparatorLayout noChevron = expandedLayout({});
    noChevron.chevron = Rect::null();
    SeparatorLayout chevronOff = expandedLayout({});
    // At -300 the chevron lies off every display, like the icons at -500.
    chevronOff.chevron = barRect(-300);
    // The mixed-case row expects "Com.Hide" once although the set lists "com.hide": owners match
    // regardless of case, two icons of one app make one entry, and the icon's own spelling is
    // kept.
    const struct {
        const char* name;
        SeparatorLayout layout;
        SeparatorVerification verification;
    } cases[] = {
        {"as asked", expandedLayout({icon("h", "com.hide", -500), icon("s", "com.show", 900)}), {}},
        {"two icons of one hidden app still in view",
         expandedLayout({icon("h1", "Com.Hide", 100), icon("h2", "Com.Hide", 200)}),
         {{"Com.Hide"}, {}, false}},
        {"a shown app pushed off with the hidden side",
         expandedLayout({icon("s", "com.show", -500)}),
         {{}, {"com.show"}, false}},
        {"off screen right of the divider is not its doing",
         expandedLayout({icon("s", "com.show", 1500)}),
         {}},
        {"divider not drawn: every icon off screen counts", notDrawn, {{}, {"com.show"}, false}},
        {"fixed and pinned never count",
         expandedLayout({fixedIcon("f", "com.hide", 100), pinnedIcon("p", "com.show", -500)}),
         {}},
        {"undrawn icons never count", expandedLayout({icon("u", "com.show", 0, 0)}), {}},
        {"an empty owner never hides", expandedLayout({icon("e", "", 900)}), {}},
        {"chevron without a frame", noChevron, {{}, {}, true}},
        {"chevron off every display", chevronOff, {{}, {}, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SeparatorPolicy::verify(c.layout, hidden), c.verification);
    }
}

TEST(SeparatorSummaryTest, LayoutLine) {
    SeparatorLayout full = layout({
        icon("h1", "com.a", 100),
        icon("h2", "com.a", 200),
        icon("s1", "com.b", 900),
        fixedIcon("clock", "com.apple.controlcenter", 1350),
        [] {
            // An item both fixed and pinned is counted once, as fixed: the line expects 2 fixed
            // and 1 pinned.
            SeparatorLayout::Item both = fixedIcon("cc", "com.apple.controlcenter", 1380);
            both.isPinned = true;
            return both;
        }(),
        pinnedIcon("p", "com.p", 300),
        icon("gone", "com.g", 0, 0),
        [] {
            // A fixed item with no frame counts as not drawn rather than fixed, giving 2 not drawn
            // together with "gone".
            SeparatorLayout::Item undrawnFixed = fixedIcon("gone2", "com.g", 0);
            undrawnFixed.frame = Rect::null();
            return undrawnFixed;
        }(),
    });
    full.separator = Rect(-9180.5, 0, 10000.4, 24);
    SeparatorLayout chevronLeft = layout({});
    chevronLeft.separator = Rect(-0.4, 0, 2.5, 24);
    chevronLeft.chevron = barRect(-100);
    // A default-constructed layout reads as neither the separator nor the chevron drawn.
    SeparatorLayout empty;
    // With no divider frame no item has a side; the pinned icon counts only as pinned, leaving 1
    // item on no side.
    SeparatorLayout onlyChevron;
    onlyChevron.chevron = barRect(1300);
    onlyChevron.items = {icon("a", "com.a", 100), pinnedIcon("p", "com.p", 200)};
    const struct {
        const char* name;
        SeparatorLayout layout;
        std::string text;
    } cases[] = {
        {"halves away from zero", full,
         "separator x -9181 w 10000, chevron right, 2 items on the hidden side, 1 on the shown side, 2 "
         "fixed, "
         "1 pinned, 2 not drawn"},
        {"no negative zero, 2.5 rounds up", chevronLeft,
         "separator x 0 w 3, chevron left, 0 items on the hidden side, 0 on the shown side, 0 fixed, 0 "
         "pinned, "
         "0 not drawn"},
        {"nothing read", empty,
         "separator not drawn, chevron not drawn, 0 items on no side, 0 fixed, 0 pinned, 0 not drawn"},
        {"no divider", onlyChevron,
         "separator not drawn, chevron drawn, 1 items on no side, 0 fixed, 1 pinned, 0 not drawn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(summary(c.layout), c.text);
    }
}

TEST(SeparatorSummaryTest, WaitLine) {
    auto at = [](double s) { return Instant{seconds(s)}; };
    // Fields are start, reason, reason start, last asked, changes: at 4.8 the reason has held 4.8
    // - 3.6 = 1.2 s, the wait 4.8 s, and the last ask was 4.8 - 4.4 = 0.4 s ago.
    const SeparatorWait menu{at(0), "a menu is open", at(3.6), at(4.4), 3};
    // At 13.6 the last ask at 3.5 is 10.1 s old, so the wait has ended, having lasted 3.5 - 0 =
    // 3.5 s.
    const SeparatorWait pointer{at(0), "the pointer is in the menu bar", at(1), at(3.5), 1};
    const struct {
        const char* name;
        SeparatorWait wait;
        double now;
        std::string text;
    } cases[] = {
        {"waiting", menu, 4.8,
         "a menu is open, for 1.2 s; waiting 4.8 s in all, 3 changes, last asked 0.4 s ago"},
        {"last asked exactly 10 s ago is still current", pointer, 13.5,
         "the pointer is in the menu bar, for 12.5 s; waiting 13.5 s in all, 1 changes, last asked 10.0 s "
         "ago"},
        {"10.1 s ago it has ended", pointer, 13.6,
         "no; the last wait, for the pointer is in the menu bar, ended 10.1 s ago after 3.5 s"},
        {"long ended", pointer, 45.5,
         "no; the last wait, for the pointer is in the menu bar, ended 42.0 s ago after 3.5 s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.wait.summary(at(c.now)), c.text);
    }
}

}  // namespace separator_verify_test
}  // namespace
}  // namespace ombrix
