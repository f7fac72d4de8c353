/*
 * Table-driven checks of the rules for narrowing the divider so hidden icons can be dropped or
 * peeked into view. They cover which display the narrowing happens on, the plan or refusal for a
 * batch of moves and for peeking one icon, and when a narrowed divider counts as reached. They
 * also cover when a peeked icon came into view alone, when to narrow again, and where a peek drags
 * or aims. Each test builds SeparatorLayout values from the fixture helpers, varies one input per
 * case and compares the policy function's answer, with refusals compared as their message strings.
 * Cases that meet several refusals at once show which refusal is checked first.
 */
#include "separator/moves/narrowing_plan.h"

#include <gtest/gtest.h>

#include <limits>

#include "layout_fixture.h"
#include "separator_printers.h"

namespace ombrix {
namespace {
namespace narrowing_plan_test {

using namespace test;
using Subject = SeparatorMove::Subject;
using SeparatorPolicy::NarrowingPlan;
using SeparatorPolicy::PeekNarrowingPlan;
using SeparatorPolicy::PlanOrRefusal;

// Vertical middle of the bar, used as the y of every drag start and drop below; the direct-move
// aims use y 0 instead.
constexpr double kBarMidY = 12;
// Expected from both the batch plan and the peek plan whenever narrowingDisplay finds no display
// to narrow on.
constexpr const char* kNoDisplay = "no display to narrow on, or one lies left of it at the bar's height";

// Menus frame starting at x 0 and one bar tall, so only its right edge varies between cases.
Rect menusEndingAt(double maxX) {
    return Rect(0, 0, maxX, kBarHeight);
}

// A move of the keyed item to the left side with no start or drop points; the batch plan refuses
// as soon as any move goes right.
SeparatorMove toHidden(const std::string& key) {
    return SeparatorMove{Subject::item(key), SeparatorSide::left, {}, {}};
}

TEST(SeparatorNarrowing, DisplayToNarrowOn) {
    // rightHand starts where kDisplay ends at 1440; leftBelowTheBar lies left of zero but its top
    // is at 500, below the bar.
    const Rect rightHand(1440, 0, 1000, 800);
    const Rect leftBelowTheBar(-1000, 500, 1000, 600);
    const struct {
        const char* name;
        SeparatorLayout layout;
        std::optional<Rect> display;
    } cases[] = {
        {"the display under the divider's end", layout({}, 1200), kDisplay},
        {"the divider's end on a display's left edge: the probe lies on the other",
         [&] {
             // The end at 1440 sits on rightHand's left edge, yet the answer is kDisplay, because
             // the probe point is taken left of the end.
             SeparatorLayout l = layout({}, 1440);
             l.displays = {rightHand, kDisplay};
             return l;
         }(),
         kDisplay},
        {"a display left of it at the bar's height",
         [&] {
             // With the end at 2000 on rightHand, kDisplay lies left of it at the bar's height, so
             // there is no display to narrow on.
             SeparatorLayout l = layout({}, 2000);
             l.displays = {kDisplay, rightHand};
             return l;
         }(),
         std::nullopt},
        {"a display left of it below the bar",
         [&] {
             // A display to the left counts only when it reaches the bar's height; this one starts
             // at y 500 and is ignored.
             SeparatorLayout l = layout({}, 1200);
             l.displays = {leftBelowTheBar, kDisplay};
             return l;
         }(),
         kDisplay},
        {"the end on no display", layout({}, 3000), std::nullopt},
        {"divider not drawn",
         [] {
             SeparatorLayout l = layout({}, 1200);
             l.separator = Rect::null();
             return l;
         }(),
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SeparatorPolicy::narrowingDisplay(c.layout), c.display);
    }
}

TEST(SeparatorNarrowing, ApplyPlanAndRefusalsInOrder) {
    // Collapsed layout ending at 1200; every refusal and plan below that reports a drop point
    // gives it as 552.
    const SeparatorLayout l = layout({}, 1200);
    const std::vector<SeparatorMove> moves{toHidden("a"), toHidden("b")};
    SeparatorLayout notDrawn = l;
    notDrawn.separator = Rect::null();
    SeparatorLayout sideBySide = layout({}, 2000);
    sideBySide.displays = {kDisplay, Rect(1440, 0, 1000, 800)};
    // A divider ending at -300 on a display wholly left of zero, to check how negative edges are
    // truncated.
    SeparatorLayout leftDisplay = layout({}, -300);
    leftDisplay.displays = {Rect(-1440, 0, 1440, 900)};
    // The notch at 1600 lies past kDisplay and never refuses, as the "room for the drop" case
    // shows; the one at 620 lies on it and refuses.
    const std::vector<Rect> noNotch{Rect(1600, 0, 200, 32)};
    const std::vector<Rect> notch{Rect(620, 0, 200, 32)};
    const struct {
        const char* name;
        SeparatorLayout layout;
        std::vector<SeparatorMove> moves;
        std::optional<Rect> menus;
        std::vector<Rect> notches;
        // Holds either a plan or a refusal, with each string below standing for the refusal
        // message itself.
        PlanOrRefusal<NarrowingPlan> answer;
    } cases[] = {
        {"no moves, before any geometry", notDrawn, {}, std::nullopt, notch, "no moves"},
        {"a move to the shown side",
         l,
         {toHidden("a"), SeparatorMove{Subject::item("b"), SeparatorSide::right, {}, {}}},
         menusEndingAt(400),
         {},
         "a move goes right"},
        {"a chevron move",
         l,
         {toHidden("a"), SeparatorMove{Subject::chevron(), SeparatorSide::left, {}, {}}},
         menusEndingAt(400),
         {},
         "a move goes right"},
        {"divider not drawn", notDrawn, moves, std::nullopt, notch, "the separator is not drawn"},
        {"displays side by side", sideBySide, moves, menusEndingAt(400), {}, kNoDisplay},
        {"menus not read", l, moves, std::nullopt, notch, "the menus could not be read"},
        {"menus on another display", l, moves, Rect(1500, 0, 100, 24), notch,
         "the menus are on another display"},
        {"notch", l, moves, menusEndingAt(400), notch, "the display has a notch"},
        {"menus reach the drop point", l, moves, menusEndingAt(612), noNotch,
         "the menus reach x 612, the drop point would be at 552"},
        {"truncated toward zero",
         l,
         moves,
         menusEndingAt(612.9),
         {},
         "the menus reach x 612, the drop point would be at 552"},
        {"negative values truncate toward zero",
         leftDisplay,
         moves,
         Rect(-1440, 0, 539.5, 24),
         {},
         "the menus reach x -900, the drop point would be at -918"},
        {"menus of infinite width",
         l,
         moves,
         Rect(0, 0, std::numeric_limits<double>::infinity(), 24),
         {},
         "the menus reach x inf, the drop point would be at 552"},
        {"menus of no known width",
         l,
         moves,
         Rect(0, 0, std::numeric_limits<double>::quiet_NaN(), 24),
         {},
         "the menus reach x nan, the drop point would be at 552"},
        {"room for the drop", l, moves, menusEndingAt(400), noNotch, NarrowingPlan{1200, 552, 1200}},
        {"exactly 20 pt of room", l, moves, menusEndingAt(532), {}, NarrowingPlan{1200, 552, 1200}},
    };
    // Worked numbers: menus ending at 612.9 truncate to 612, and -1440 + 539.5 = -900.5 truncates
    // toward zero to -900. Infinite and NaN widths are refused, not planned. Menus ending at 532
    // leave exactly 20 pt before the drop point 552 and still get the plan, while 612 is refused.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SeparatorPolicy::narrowing(c.layout, c.moves, c.menus, c.notches), c.answer);
    }
}

// A peek needs an expanded divider, a display to narrow on, readable menus on that display, no
// notch, and a key naming the hidden, unpinned icon nearest the divider; anything else gets the
// refusal shown.
TEST(SeparatorNarrowing, PeekPlanAndRefusalsInOrder) {
    // Expanded, ending at 1200; "p" is the hidden icon nearest the divider.
    const SeparatorLayout l = expandedLayout({icon("far", "com.far", -400), icon("p", "com.p", -100)}, 1200);
    // Adds q at -50, nearer the divider than p at -100, so p is no longer the nearest hidden icon.
    SeparatorLayout nearer = l;
    nearer.items.push_back(icon("q", "com.q", -50));
    SeparatorLayout sideBySide = expandedLayout({icon("p", "com.p", -100)}, 2000);
    sideBySide.displays = {kDisplay, Rect(1440, 0, 1000, 800)};
    // A pinned p counts as not on the hidden side and is refused the same way as an unknown key.
    SeparatorLayout pinned = l;
    pinned.items[1].isPinned = true;
    const std::vector<Rect> notch{Rect(620, 0, 200, 32)};
    const struct {
        const char* name;
        SeparatorLayout layout;
        std::string key;
        std::optional<Rect> menus;
        std::vector<Rect> notches;
        PlanOrRefusal<PeekNarrowingPlan> answer;
    } cases[] = {
        {"collapsed", layout(l.items, 1200), "p", menusEndingAt(600), {}, "the separator is not expanded"},
        {"displays side by side", sideBySide, "p", menusEndingAt(600), {}, kNoDisplay},
        {"menus not read", l, "p", std::nullopt, {}, "the menus could not be read"},
        {"menus on another display", l, "p", Rect(-500, 0, 100, 24), {}, "the menus are on another display"},
        {"notch", l, "p", menusEndingAt(600), notch, "the display has a notch"},
        {"no such icon", l, "zz", menusEndingAt(600), {}, "the item is not on the hidden side"},
        {"pinned", pinned, "p", menusEndingAt(600), {}, "the item is not on the hidden side"},
        {"shown already",
         expandedLayout({icon("p", "com.p", 1250)}, 1200),
         "p",
         menusEndingAt(600),
         {},
         "the item is not on the hidden side"},
        {"the second-nearest hidden icon",
         l,
         "far",
         menusEndingAt(600),
         {},
         "another hidden icon lies nearer the separator"},
        {"another icon nearer still",
         nearer,
         "p",
         menusEndingAt(600),
         {},
         "another hidden icon lies nearer the separator"},
        {"no room right of the menus", l, "p", menusEndingAt(1162), {}, "no room right of the menus"},
        {"room for a 22 pt icon", l, "p", menusEndingAt(600), {}, PeekNarrowingPlan{546, 1200}},
    };
    // Worked numbers: menus ending at 600 leave room and give the plan {546, 1200}, while menus
    // ending at 1162, only 38 pt short of the divider's end at 1200, are refused as no room.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SeparatorPolicy::peekNarrowing(c.layout, c.key, c.menus, c.notches), c.answer);
    }
}

// isAtMaxX accepts a separator 560 to 564 wide inclusive whose right edge lies within 2 pt of
// 1200. So 640 + 562 = 1202 passes, 640.1 + 562 = 1202.1 fails, and a null rect never passes.
TEST(SeparatorNarrowing, ReachedAndCameIntoViewAlone) {
    const struct {
        const char* name;
        Rect separator;
        bool reached;
    } reached[] = {
        {"560 wide", Rect(640, 0, 560, 24), true},
        {"564 wide", Rect(636, 0, 564, 24), true},
        {"559.9 wide", Rect(640.1, 0, 559.9, 24), false},
        {"564.1 wide", Rect(635.9, 0, 564.1, 24), false},
        {"right edge 2 pt off", Rect(640, 0, 562, 24), true},
        {"right edge 2.1 pt off", Rect(640.1, 0, 562, 24), false},
        {"not drawn", Rect::null(), false},
    };
    for (const auto& c : reached) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SeparatorPolicy::isAtMaxX(c.separator, 546, 1200), c.reached);
    }

    // Collapsed layout whose divider has been narrowed to 638..1200, as after a peek narrowing.
    auto narrowed = [](std::vector<SeparatorLayout::Item> items) {
        SeparatorLayout l = layout(std::move(items), 1200);
        l.separator = Rect(638, 0, 562, 24);
        return l;
    };
    // Menus end at 600, and an icon may overlap them by up to 1 pt: an icon at 599 counts as in
    // view, one at 598.5 does not.
    const Rect menus = menusEndingAt(600);
    const struct {
        const char* name;
        SeparatorLayout layout;
        bool alone;
    } alone[] = {
        {"in view right of the menus", narrowed({icon("p", "com.p", 616), icon("far", "com.far", -400)}),
         true},
        {"1 pt into the menus", narrowed({icon("p", "com.p", 599)}), true},
        {"under the menus", narrowed({icon("p", "com.p", 598.5)}), false},
        {"another hidden icon in view", narrowed({icon("p", "com.p", 616), icon("q", "com.q", 300)}), false},
        {"still off screen", narrowed({icon("p", "com.p", -100)}), false},
        {"not narrowed", layout({icon("p", "com.p", 616)}, 1200), false},
    };
    // p must be the only hidden icon in view: q at 300 in view spoils it, far at -400 off screen
    // does not, and an unnarrowed layout never counts.
    for (const auto& c : alone) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SeparatorPolicy::cameIntoViewAlone("p", c.layout, 546, 1200, menus), c.alone);
    }
}

// needsNarrowingAnew tolerates a small difference from the current 546: 545.5 and 547 keep it,
// 544.5 and 570 narrow again, and a needed length of zero never does.
TEST(SeparatorNarrowing, NarrowedAnewOnlyBeyondAPoint) {
    const struct {
        const char* name;
        double needed;
        bool anew;
    } cases[] = {
        {"the same length", 546, false},       {"half a point shorter", 545.5, false},
        {"a point longer", 547, false},        {"a point and a half shorter", 544.5, true},
        {"an icon's width longer", 570, true}, {"no length left", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SeparatorPolicy::needsNarrowingAnew(c.needed, 546), c.anew);
    }
}

// The drag runs from the icon's centre at mid bar height (p at 100 gives 111) to 6 pt right of the
// chevron's minX. When the chevron lies left of the divider's right edge or is absent, the
// divider's edge is used instead. The direct aim targets that same x at y 0.
TEST(SeparatorPeek, DragAndDirectMoveBesideTheChevron) {
    using SeparatorPolicy::Aim;
    const SeparatorLayout chevronRight =
        expandedLayout({icon("p", "com.p", 100), icon("off", "com.o", -500)}, 1200);
    SeparatorLayout chevronLeft = chevronRight;
    // Chevron at 1000, left of the divider's right edge at 1200, so the divider's edge sets the
    // drop at 1206.
    chevronLeft.chevron = barRect(1000);
    SeparatorLayout noChevron = chevronRight;
    noChevron.chevron = Rect::null();
    SeparatorLayout beyondTheDisplay = noChevron;
    // Divider ending at 1500, beyond kDisplay, which refuses both the drag and the direct move.
    beyondTheDisplay.separator = barRect(1500 - 10000, 10000);
    const struct {
        const char* name;
        SeparatorLayout layout;
        std::string key;
        std::optional<SeparatorMove> drag;
        std::optional<Aim> direct;
    } cases[] = {
        {"chevron right of the divider", chevronRight, "p",
         SeparatorMove{Subject::item("p"), SeparatorSide::right, {111, kBarMidY}, {1306, kBarMidY}},
         Aim{{111, kBarMidY}, {1300, 0}}},
        {"chevron left of the divider's right edge", chevronLeft, "p",
         SeparatorMove{Subject::item("p"), SeparatorSide::right, {111, kBarMidY}, {1206, kBarMidY}},
         Aim{{111, kBarMidY}, {1200, 0}}},
        {"no chevron", noChevron, "p",
         SeparatorMove{Subject::item("p"), SeparatorSide::right, {111, kBarMidY}, {1206, kBarMidY}},
         Aim{{111, kBarMidY}, {1200, 0}}},
        {"icon off screen: no drag, a direct move", chevronRight, "off", std::nullopt,
         Aim{{-489, kBarMidY}, {1300, 0}}},
        {"end beyond the display", beyondTheDisplay, "p", std::nullopt, std::nullopt},
        {"icon on the shown side", expandedLayout({icon("p", "com.p", 1250)}, 1200), "p", std::nullopt,
         std::nullopt},
        {"no such icon", chevronRight, "zz", std::nullopt, std::nullopt},
    };
    // An off-screen icon gets a direct move from its centre at -489 but no drag, and a shown or
    // unknown icon gets neither.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SeparatorPolicy::peekDrag(c.key, c.layout), c.drag);
        EXPECT_EQ(SeparatorPolicy::peekDirectMove(c.key, c.layout), c.direct);
    }
}

// isPeekInPlace holds when the divider is expanded and p already sits on screen on the shown side,
// beside a chevron right of the divider, with no other hidden icon in view; being pinned does not
// stop it.
TEST(SeparatorPeek, InPlace) {
    const SeparatorLayout inPlace =
        expandedLayout({icon("p", "com.p", 1250), icon("h", "com.h", -500)}, 1200);
    SeparatorLayout pinned = inPlace;
    pinned.items[0].isPinned = true;
    // q at 100 adds a second hidden icon in view, which rules out in-place.
    SeparatorLayout otherShows = inPlace;
    otherShows.items.push_back(icon("q", "com.q", 100));
    SeparatorLayout chevronLeft = inPlace;
    chevronLeft.chevron = barRect(1000);
    const struct {
        const char* name;
        SeparatorLayout layout;
        bool inPlace;
    } cases[] = {
        {"beside the chevron", inPlace, true},
        {"pinned is not refused", pinned, true},
        {"another hidden icon shows", otherShows, false},
        {"chevron left of the divider's right edge", chevronLeft, false},
        {"collapsed", layout(inPlace.items, 1200), false},
        {"icon off screen", expandedLayout({icon("p", "com.p", 1500)}, 1200), false},
        {"icon still hidden", expandedLayout({icon("p", "com.p", 1100)}, 1200), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isPeekInPlace(c.layout, "p"), c.inPlace);
    }
}

}  // namespace narrowing_plan_test
}  // namespace
}  // namespace ombrix
