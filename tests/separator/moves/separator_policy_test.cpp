/*
 * Table-driven checks of the separator geometry rules: which rects are finite, usable, expanded or
 * on screen, which side of the divider an item is on, and which frame a key names. They also check
 * whether hidden icons show, what is wrong with the own chevron, how windows at the bar are
 * shaped, which icons crossed sides, which keys lie in an expanded span, and when expanding or
 * collapsing has settled. Layouts come from the fixture's layout and expandedLayout helpers, and
 * each case varies one input against the rule's answer.
 */
#include "separator/moves/separator_policy.h"

#include <gtest/gtest.h>

#include <limits>

#include "layout_fixture.h"
#include "separator/moves/separator_layout_rules.h"

namespace ombrix {
namespace {
namespace separator_policy_test {

using namespace test;
using Subject = SeparatorMove::Subject;
using SeparatorPolicy::Crossing;

// Values that make a rect non-finite: infinity and NaN directly, and max through sums that
// overflow to infinity.
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMax = std::numeric_limits<double>::max();

// A rect is finite only when origin, size and edges are finite, as kMax + kMax shows. hasHeight
// also needs a height above zero, usable needs a width too, and expanded needs a usable rect at
// least 1000 wide, so 999.5 fails.
TEST(SeparatorRectTests, FiniteHeightUsableAndExpanded) {
    const struct {
        const char* name;
        Rect rect;
        bool finite, height, usable, expanded;
    } cases[] = {
        {"null", Rect::null(), false, false, false, false},
        {"infinite", Rect(-kMax / 2, -kMax / 2, kMax, kMax), false, false, false, false},
        {"nan origin", Rect(kNaN, 0, 10, 10), false, false, false, false},
        {"infinite width", Rect(0, 0, kInfinity, 24), false, false, false, false},
        {"edge overflows", Rect(kMax, 0, kMax, 24), false, false, false, false},
        {"no width", Rect(5, 0, 0, 24), true, true, false, false},
        {"no height", Rect(5, 0, 22, 0), true, false, false, false},
        {"icon", Rect(5, 0, 22, 24), true, true, true, false},
        {"999.5 wide", Rect(-100, 0, 999.5, 24), true, true, true, false},
        {"1000 wide", Rect(-100, 0, 1000, 24), true, true, true, true},
        {"1000 wide, flat", Rect(-100, 0, 1000, 0), true, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SeparatorPolicy::isFinite(c.rect), c.finite);
        EXPECT_EQ(SeparatorPolicy::hasHeight(c.rect), c.height);
        EXPECT_EQ(SeparatorPolicy::isUsable(c.rect), c.usable);
        EXPECT_EQ(SeparatorPolicy::isExpandedFrame(c.rect), c.expanded);
    }
}

// Being on screen needs an overlap of positive area with some display. Touching kDisplay's right
// edge at 1440 is not enough, straddling two displays is, and a zero-width or null rect never is.
TEST(SeparatorRectTests, OnScreenNeedsAnOverlapWithArea) {
    const Rect right(1440, 0, 1000, 900);
    const struct {
        const char* name;
        Rect rect;
        std::vector<Rect> displays;
        bool onScreen;
    } cases[] = {
        {"no displays", barRect(10), {}, false},
        {"inside", barRect(10), {kDisplay}, true},
        {"touches the right edge", barRect(1440), {kDisplay}, false},
        {"on the second display", barRect(1500), {kDisplay, right}, true},
        {"straddles two", barRect(1430), {kDisplay, right}, true},
        {"left of every display", barRect(-30), {kDisplay}, false},
        {"null", Rect::null(), {kDisplay}, false},
        {"no width", Rect(10, 0, 0, 24), {kDisplay}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SeparatorPolicy::isOnScreen(c.rect, c.displays), c.onScreen);
    }
}

// The divider in these cases spans 800..820: its middle is 810, its right edge 820.
TEST(SeparatorSideRule, TheRightEdgeDecidesNeverTheMiddle) {
    // The first "a" decides; the later one at 1000 would have been on the shown side.
    SeparatorLayout l = layout({
        icon("a", "com.a", 790),        // midX 801: left of the divider's middle
        icon("b", "com.b", 800),        // midX 811: past the middle, still hidden
        icon("c", "com.c", 809),        // midX 820 = maxX: shown
        pinnedIcon("d", "com.d", 700),  // judged like any other
        icon("e", "com.e", 0, 0),       // not usable
        icon("a", "com.a", 1000),       // a later "a" is never consulted
    });
    // The chevron's midX of 809 is left of the right edge at 820, so it counts as on the left
    // side.
    l.chevron = barRect(798);  // midX 809
    const struct {
        const char* name;
        Subject subject;
        std::optional<bool> onLeft;
    } cases[] = {
        {"left of the middle", Subject::item("a"), true},
        {"between middle and right edge", Subject::item("b"), true},
        {"midX equal to maxX", Subject::item("c"), false},
        {"pinned", Subject::item("d"), true},
        {"unusable frame", Subject::item("e"), std::nullopt},
        {"no such key", Subject::item("zz"), std::nullopt},
        {"chevron", Subject::chevron(), true},
    };
    // For a known answer the two sides are opposites; an unusable frame or unknown key is unknown
    // on both.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SeparatorPolicy::isOn(c.subject, SeparatorSide::left, l), c.onLeft);
        if (c.onLeft) {
            EXPECT_EQ(SeparatorPolicy::isOn(c.subject, SeparatorSide::right, l), !*c.onLeft);
        }
    }
    // A null divider, or one with no height, leaves every side unknown.
    l.separator = Rect::null();
    EXPECT_EQ(SeparatorPolicy::isOn(Subject::item("a"), SeparatorSide::left, l), std::nullopt);
    l.separator = Rect(800, 0, 20, 0);
    EXPECT_EQ(SeparatorPolicy::isOn(Subject::item("a"), SeparatorSide::left, l), std::nullopt);
}

// framesByKey keeps the first usable frame per key of any kind and drops unusable ones, giving
// three entries. movableFrame also goes by the first item, so a pinned first "dup" hides the
// movable second one. Fixed items, unusable frames and unknown keys give nullopt.
TEST(SeparatorLayoutRules, TheFirstItemWithAKeyWins) {
    const SeparatorLayout l = layout({
        pinnedIcon("dup", "com.a", 100),
        icon("dup", "com.a", 200),
        icon("gone", "com.b", 0, 0),
        fixedIcon("clock", "com.apple.controlcenter", 1350),
        icon("free", "com.c", 300),
    });
    const std::map<std::string, Rect> frames = framesByKey(l);
    EXPECT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames.at("dup"), barRect(100));
    EXPECT_EQ(frames.at("clock"), barRect(1350));
    EXPECT_FALSE(frames.contains("gone"));

    const struct {
        const char* name;
        Subject subject;
        std::optional<Rect> frame;
    } cases[] = {
        {"first pinned, second movable", Subject::item("dup"), std::nullopt},
        {"fixed", Subject::item("clock"), std::nullopt},
        {"not drawn", Subject::item("gone"), std::nullopt},
        {"no such key", Subject::item("zz"), std::nullopt},
        {"movable", Subject::item("free"), barRect(300)},
        {"chevron", Subject::chevron(), barRect(1300)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(movableFrame(l, c.subject), c.frame);
    }
    // The chevron's frame comes from the layout's own chevron rect, so a null chevron gives
    // nullopt.
    SeparatorLayout noChevron = l;
    noChevron.chevron = Rect::null();
    EXPECT_EQ(movableFrame(noChevron, Subject::chevron()), std::nullopt);
}

// A hidden icon shows when it lies left of a drawn divider and on screen, while fixed and pinned
// icons never count. showsOtherHiddenItem leaves out the key it is given.
TEST(SeparatorLayoutRules, HiddenIconsInView) {
    const struct {
        const char* name;
        SeparatorLayout layout;
        bool shows;
        bool showsOtherThanA;
    } cases[] = {
        {"hidden icon in view", layout({icon("a", "com.a", 500)}), true, false},
        {"two hidden icons in view", layout({icon("a", "com.a", 500), icon("b", "com.b", 600)}), true, true},
        {"hidden icon off screen", expandedLayout({icon("a", "com.a", -500)}), false, false},
        {"only shown icons", layout({icon("a", "com.a", 900)}), false, false},
        {"fixed and pinned do not count",
         layout({fixedIcon("f", "com.f", 500), pinnedIcon("p", "com.p", 600)}), false, false},
        {"divider not drawn",
         [] {
             SeparatorLayout l = layout({icon("a", "com.a", 500)});
             l.separator = Rect::null();
             return l;
         }(),
         false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(showsHiddenItem(c.layout), c.shows);
        EXPECT_EQ(showsOtherHiddenItem(c.layout, "a"), c.showsOtherThanA);
    }
}

// Problems are checked in order: no frame, then the hidden side, then no display, so a chevron
// both hidden and off screen reports the hidden side. Without a divider, or with a flat one, there
// is no hidden side to be on.
TEST(SeparatorPolicyTest, OwnChevronProblemFirstMatchWins) {
    const Rect separator = barRect(800, 20);
    const struct {
        const char* name;
        std::optional<Rect> chevron;
        std::optional<Rect> separator;
        std::optional<std::string> problem;
    } cases[] = {
        {"absent", std::nullopt, separator, "our chevron has no frame"},
        {"null, off screen too", Rect::null(), separator, "our chevron has no frame"},
        {"hidden side", barRect(700), separator, "our chevron is on the hidden side"},
        {"hidden side and off screen", barRect(-100), separator, "our chevron is on the hidden side"},
        {"off screen right", barRect(1500), separator, "our chevron is on no display"},
        {"no divider, off screen", barRect(-100), std::nullopt, "our chevron is on no display"},
        {"flat divider is no divider", barRect(700), Rect(800, 0, 20, 0), std::nullopt},
        {"fine", barRect(1300), separator, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SeparatorPolicy::ownChevronProblem(c.chevron, c.separator, {kDisplay}), c.problem);
    }
}

// isPopoverSized rejects a window whose top is 2 pt above its display, one taller than three
// quarters of it, or one wider than half of it, judged by the display it is on (401 exceeds half
// of the 800-wide second display). hangsFromBar allows tall windows but refuses one 19.5 pt tall,
// one whose top is 41 pt below the bar, and one inside the bar only.
TEST(SeparatorPolicyTest, WindowShapesAtTheBar) {
    const Rect second(1440, 0, 800, 600);
    const std::vector<Rect> displays{kDisplay, second};
    const struct {
        const char* name;
        Rect window;
        bool popoverSized;
        bool hangs;
    } cases[] = {
        {"menu under an icon", Rect(100, 24, 200, 300), true, true},
        {"top 1 pt above the display", Rect(100, -1, 200, 300), true, true},
        {"top 2 pt above the display", Rect(100, -2, 200, 300), false, false},
        {"taller than three quarters", Rect(100, 24, 200, 676), false, true},
        {"wider than half", Rect(100, 24, 721, 300), false, false},
        {"19.5 pt tall", Rect(100, 24, 200, 19.5), true, false},
        {"top 41 pt below the bar", Rect(100, 24 + 41, 200, 300), true, false},
        {"top 40 pt below the bar", Rect(100, 24 + 40, 200, 300), true, true},
        {"inside the bar only", Rect(100, 0, 200, 24), true, false},
        {"on the second display, judged by its size", Rect(1500, 24, 300, 400), true, true},
        {"wider than half the second display", Rect(1500, 24, 401, 400), false, false},
        {"not finite", Rect::null(), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SeparatorPolicy::isPopoverSized(c.window, displays), c.popoverSized);
        EXPECT_EQ(SeparatorPolicy::hangsFromBar(c.window, displays, kBarHeight), c.hangs);
    }
}

// Crossings pair items by key between the two layouts and list, in the later layout's order, those
// whose side changed. Keys new in the later layout and keys pinned in the earlier one are left
// out, and a missing divider in either layout yields none.
TEST(SeparatorCrossings, IconsThatChangedSides) {
    const SeparatorLayout before = layout({
        icon("a", "com.a", 500),
        icon("b", "com.b", 900),
        icon("c", "com.c", 600),
        pinnedIcon("p", "com.p", 500),
        icon("n", "com.n", 700),
    });
    SeparatorLayout after = layout({
        icon("n2", "com.n", 500),  // new: not a crossing
        icon("c", "com.c", 610),   // stayed left
        icon("b", "com.b", 450),   // crossed left
        icon("a", "com.a", 950),   // crossed right
        icon("p", "com.p", 950),   // pinned before: not in the table
    });
    EXPECT_EQ(crossings(before, after),
              (std::vector<Crossing>{{"b", SeparatorSide::left}, {"a", SeparatorSide::right}}));

    SeparatorLayout noDivider = after;
    noDivider.separator = Rect::null();
    EXPECT_TRUE(crossings(noDivider, after).empty());
    EXPECT_TRUE(crossings(before, noDivider).empty());
}

// Owners come from the callback. An owner with crossings to both sides (com.a) or no owner at all
// (x) is dropped, and repeated crossings to one side (com.c) collapse into one entry.
TEST(SeparatorCrossings, SidesByOwnerDropsContestedAndUnknownOwners) {
    const std::vector<Crossing> crossed{
        {"a1", SeparatorSide::left}, {"b1", SeparatorSide::right}, {"a2", SeparatorSide::right},
        {"x", SeparatorSide::left},  {"c1", SeparatorSide::left},  {"c2", SeparatorSide::left},
    };
    auto owner = [](const std::string& key) -> std::optional<std::string> {
        if (key == "x") {
            return std::nullopt;
        }
        return "com." + key.substr(0, 1);
    };
    EXPECT_EQ(SeparatorPolicy::sidesByOwner(crossed, owner),
              (std::map<std::string, SeparatorSide>{{"com.b", SeparatorSide::right},
                                                    {"com.c", SeparatorSide::left}}));
}

// The hidden set holds owner ids matched without regard to case, so "COM.Hide" covers com.hide. An
// icon with an empty owner is never taken as meant to be hidden, even though the set holds an
// empty string.
TEST(SeparatorCrossings, HasCrossingToTheWrongSide) {
    const std::set<std::string> hidden{"COM.Hide", ""};
    const SeparatorLayout base = layout({icon("h", "com.hide", 500), icon("s", "com.show", 900)});
    auto with = [&](std::vector<SeparatorLayout::Item> items) { return layout(std::move(items)); };
    SeparatorLayout chevronLeft = base;
    chevronLeft.chevron = barRect(700);
    SeparatorLayout noDivider = base;
    noDivider.separator = Rect::null();
    const struct {
        const char* name;
        SeparatorLayout before;
        SeparatorLayout after;
        bool crossed;
    } cases[] = {
        {"nothing moved", base, base, false},
        {"chevron went left", base, chevronLeft, true},
        {"chevron stayed left", chevronLeft, chevronLeft, false},
        {"hidden icon dragged right", base, with({icon("h", "com.hide", 950), icon("s", "com.show", 900)}),
         true},
        {"shown icon dragged left", base, with({icon("h", "com.hide", 500), icon("s", "com.show", 400)}),
         true},
        {"new hidden icon appears right", base,
         with({icon("h", "com.hide", 500), icon("s", "com.show", 900), icon("h2", "com.hide", 1000)}), true},
        {"was wrong already", with({icon("h", "com.hide", 950)}), with({icon("h", "com.hide", 960)}), false},
        {"empty owner never hides", with({icon("e", "", 900)}), with({icon("e", "", 910)}), false},
        {"empty owner dragged left counts", with({icon("e", "", 900)}), with({icon("e", "", 400)}), true},
        {"no divider before", noDivider, chevronLeft, false},
    };
    // A crossing counts when an icon newly lands on the wrong side, when a new icon of a hidden
    // owner appears on the right, or when the chevron goes left. An icon already wrong before, or
    // a before layout without a divider, gives false.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hasCrossing(c.before, c.after, hidden), c.crossed);
    }
}

// keysInSpan returns keys of unfixed, on-screen items inside the expanded span, pinned ones
// included, minus the excluded keys. Given a previous layout, it also adds items now right of the
// span that were hidden before. A collapsed layout gives none.
TEST(SeparatorPins, KeysInTheExpandedSpan) {
    // The expanded divider spans -9180..820.
    const SeparatorLayout before =
        layout({icon("was-hidden", "com.a", 500), icon("was-shown", "com.b", 900)});
    const SeparatorLayout now = expandedLayout({
        icon("in-span", "com.c", 300),
        pinnedIcon("pinned", "com.d", 400),
        fixedIcon("fixed", "com.e", 500),
        icon("left-out", "com.f", 600),
        icon("off-screen", "com.g", -300),
        icon("was-hidden", "com.a", 900),
        icon("was-shown", "com.b", 950),
    });
    EXPECT_EQ(SeparatorPolicy::keysInSpan(now, before, {"left-out"}),
              (std::set<std::string>{"in-span", "pinned", "was-hidden"}));
    EXPECT_EQ(SeparatorPolicy::keysInSpan(now, std::nullopt, {}),
              (std::set<std::string>{"in-span", "pinned", "left-out"}));
    EXPECT_TRUE(SeparatorPolicy::keysInSpan(layout(now.items), before, {}).empty());
}

// A pin is reported shown when the table has no frame for the key, when the divider is expanded
// and the frame is off screen, or when it is collapsed and the frame lies right of the divider.
// With no divider drawn the answer is false.
TEST(SeparatorPins, AStalePinIsShown) {
    const SeparatorLayout expanded = expandedLayout({});
    const SeparatorLayout collapsed = layout({});
    SeparatorLayout notDrawn = layout({});
    notDrawn.separator = Rect::null();
    const std::map<std::string, Rect> frames{
        {"on", barRect(300)}, {"off", barRect(-300)}, {"right", barRect(900)}};
    const struct {
        const char* name;
        std::string key;
        std::map<std::string, Rect> frames;
        SeparatorLayout layout;
        bool shown;
    } cases[] = {
        {"empty table", "on", {}, expanded, true},
        {"no frame for the key", "zz", frames, expanded, true},
        {"expanded, still in view", "on", frames, expanded, false},
        {"expanded, gone off screen", "off", frames, expanded, true},
        {"collapsed, right of the divider", "right", frames, collapsed, true},
        {"collapsed, left of it", "on", frames, collapsed, false},
        {"divider not drawn", "right", frames, notDrawn, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SeparatorPolicy::isShown(c.key, c.frames, c.layout), c.shown);
    }
}

// sameMaxX lets the right edge move by up to 2 pt (2.5 fails) and is true when there is nothing
// before. sameSeparator also needs the rect to be expanded and grown: a growth of 1 pt, or none,
// fails.
TEST(SeparatorSettle, SameRightEdgeAndGrowth) {
    const Rect collapsed = barRect(800, 20);
    const struct {
        const char* name;
        Rect now;
        Rect before;
        bool sameMaxX;
        bool sameSeparator;
    } cases[] = {
        {"grew, kept its edge", barRect(-9180, 10000), collapsed, true, true},
        {"grew, edge 2 pt off", barRect(-9178, 10000), collapsed, true, true},
        {"grew, edge 2.5 pt off", barRect(-9177.5, 10000), collapsed, false, false},
        {"grew by exactly 1 pt", barRect(-180, 1000), barRect(-179, 999), true, false},
        {"did not grow, same edge", barRect(-9180, 10000), barRect(-9180, 10000), true, false},
        {"not expanded", barRect(800, 20), collapsed, true, false},
        {"nothing before", barRect(-9180, 10000), Rect::null(), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SeparatorPolicy::sameMaxX(c.now, c.before), c.sameMaxX);
        EXPECT_EQ(SeparatorPolicy::sameSeparator(c.now, c.before), c.sameSeparator);
    }
}

// The hidden side has settled once an icon hidden before has moved (0.5 pt is not enough, 2 pt is)
// or can no longer be read. The layout must be expanded, and the earlier one must not already be
// expanded, unless it had no divider.
TEST(SeparatorSettle, HiddenSideAfterExpanding) {
    const SeparatorLayout before = layout({icon("h", "com.h", 500), icon("s", "com.s", 900)});
    SeparatorLayout beforeNotDrawn = before;
    beforeNotDrawn.separator = Rect::null();
    SeparatorLayout notGrown = before;
    notGrown.separator = barRect(-9180, 10000);
    const struct {
        const char* name;
        SeparatorLayout now;
        SeparatorLayout before;
        bool settled;
    } cases[] = {
        {"hidden icon went off screen", expandedLayout({icon("h", "com.h", -9500), icon("s", "com.s", 900)}),
         before, true},
        {"hidden icon still where it was", expandedLayout({icon("h", "com.h", 500.5)}), before, false},
        {"hidden icon in view elsewhere", expandedLayout({icon("h", "com.h", 502)}), before, true},
        {"hidden icon not read now", expandedLayout({}), before, true},
        {"not expanded", layout({icon("h", "com.h", -9500)}), before, false},
        {"nothing to compare", expandedLayout({icon("h", "com.h", 500)}), beforeNotDrawn, true},
        {"did not grow", expandedLayout({}), notGrown, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hiddenSideSettled(c.now, c.before), c.settled);
    }
}

// Collapsing has settled when the divider is collapsed with its right edge unchanged and an icon
// hidden before has moved, even if it is still off screen; a 0.5 pt shift does not count.
TEST(SeparatorSettle, ShownItemsAfterCollapsing) {
    const SeparatorLayout before = expandedLayout({icon("h", "com.h", -500), icon("s", "com.s", 900)});
    const struct {
        const char* name;
        SeparatorLayout now;
        bool settled;
    } cases[] = {
        {"hidden icon came into view", layout({icon("h", "com.h", 500), icon("s", "com.s", 900)}), true},
        {"hidden icon still off screen, unmoved", layout({icon("h", "com.h", -499.5)}), false},
        {"hidden icon moved but still off screen", layout({icon("h", "com.h", -300)}), true},
        {"still expanded", expandedLayout({icon("h", "com.h", 500)}), false},
        {"right edge moved", layout({icon("h", "com.h", 500)}, 830), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shownItemsSettled(c.now, before), c.settled);
    }
}

}  // namespace separator_policy_test
}  // namespace
}  // namespace ombrix
