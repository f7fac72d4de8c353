/*
 * Table tests for the separator planning functions over the fixture layouts. applying shifts a
 * layout as one crossing move would, plannedMoves and nextDrag order the moves that put each icon
 * on its owner's side, and crossingMove builds one move. The direct-move helpers give the aim, the
 * press point and whether the bar has settled. Cases compare whole values, so every point is
 * derived from the divider at 800..820, icons 22 wide with their middle at x + 11, and y 12. With
 * several moves, each later move is planned on the layout the earlier ones leave.
 */
#include "separator/moves/move_planning.h"

#include <gtest/gtest.h>

#include <limits>

#include "layout_fixture.h"
#include "separator_printers.h"

namespace ombrix {
namespace {
namespace move_planning_test {

using namespace test;
using Subject = SeparatorMove::Subject;
using SeparatorPolicy::DirectSettle;
using SeparatorPolicy::NextDrag;
using SeparatorPolicy::SubjectSet;

// The divider spans 800..820 at the bar's middle height 12 unless a case says otherwise.
constexpr double kMidY = 12;

// Keeps table rows short; start and end are the press and drop points.
SeparatorMove move(Subject subject, SeparatorSide side, Point start, Point end) {
    return SeparatorMove{std::move(subject), side, start, end};
}

// Each row compares the whole layout after one move, so frames that should not change are checked
// too.
TEST(SeparatorApplying, ImitatesWhatTheBarDoes) {
    SeparatorLayout toRight = layout({icon("a", "com.a", 500), icon("b", "com.b", 600),
                                      icon("on-edge", "com.e", 809), icon("c", "com.c", 900)});
    toRight.chevron = barRect(700);  // midX 711: between "a" and the divider's right edge
    // Moving "a" right: b and the chevron lie strictly between a's middle and the divider's right
    // edge, so they and the divider shift left 22 to 778..798, and a lands at the new right edge,
    // 798.
    SeparatorLayout expectedRight = toRight;
    expectedRight.separator = barRect(778, 20);
    expectedRight.items[0].frame = barRect(798);  // just right of the shifted divider
    expectedRight.items[1].frame = barRect(578);
    expectedRight.chevron = barRect(678);
    // "on-edge" (midX 820, the right edge itself) and "c" are not strictly inside the span.

    SeparatorLayout toLeft =
        layout({icon("t", "com.t", 850), icon("s", "com.s", 900), icon("u", "com.u", 1000)});
    // Moving "s" left: the chevron (midX 841) and "t" (861) lie between the divider's left edge
    // 800 and s's middle 911. They and the divider shift right 22, and s takes the divider's old
    // place at 800, while "u" stays.
    toLeft.chevron = barRect(830);
    SeparatorLayout expectedLeft = toLeft;
    expectedLeft.separator = barRect(822, 20);
    expectedLeft.items[0].frame = barRect(872);
    expectedLeft.items[1].frame = barRect(800);  // where the divider began
    expectedLeft.chevron = barRect(852);

    // The chevron moves like an icon: it lands at 798, and "a" (midX 761) and the divider shift
    // left 22.
    SeparatorLayout chevronLeft = layout({icon("a", "com.a", 750)});
    chevronLeft.chevron = barRect(700);
    SeparatorLayout expectedChevron = chevronLeft;
    expectedChevron.separator = barRect(778, 20);
    expectedChevron.items[0].frame = barRect(728);
    expectedChevron.chevron = barRect(798);

    // A pinned icon and an unknown key both leave the layout as it was.
    const SeparatorLayout pinned = layout({pinnedIcon("p", "com.p", 500)});
    const struct {
        const char* name;
        SeparatorLayout before;
        SeparatorMove move;
        SeparatorLayout after;
    } cases[] = {
        {"icon to the shown side", toRight, move(Subject::item("a"), SeparatorSide::right, {}, {}),
         expectedRight},
        {"icon to the hidden side", toLeft, move(Subject::item("s"), SeparatorSide::left, {}, {}),
         expectedLeft},
        {"chevron to the shown side", chevronLeft, move(Subject::chevron(), SeparatorSide::right, {}, {}),
         expectedChevron},
        {"already there", toRight, move(Subject::item("c"), SeparatorSide::right, {}, {}), toRight},
        {"pinned", pinned, move(Subject::item("p"), SeparatorSide::right, {}, {}), pinned},
        {"no such key", pinned, move(Subject::item("zz"), SeparatorSide::right, {}, {}), pinned},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(applying(c.before, c.move), c.after);
    }
}

TEST(SeparatorPlannedMoves, OrderAndPoints) {
    // The empty owner is listed so the table can show it still never hides; "COM.A" matches
    // "com.a" only after lower-casing.
    const std::set<std::string> hidden{"com.hide", "com.a", ""};
    SeparatorLayout chevronLeft = layout({});
    chevronLeft.chevron = barRect(700);

    // A null divider frame means no divider is drawn, and nothing is planned.
    SeparatorLayout notDrawn = layout({icon("h", "com.hide", 900)});
    notDrawn.separator = Rect::null();

    const struct {
        const char* name;
        SeparatorLayout layout;
        std::vector<SeparatorMove> moves;
    } cases[] = {
        {"divider not drawn", notDrawn, {}},
        {"nothing misplaced", layout({icon("h", "com.hide", 500), icon("s", "com.show", 900)}), {}},
        {"chevron first, 6 pt right of the divider",
         [] {
             // The chevron at 700 (midX 711) sits left of the divider though it goes right; it
             // moves first, to 820 + 6 = 826.
             SeparatorLayout l = layout({icon("h", "com.hide", 900)});
             l.chevron = barRect(700);
             return l;
         }(),
         {move(Subject::chevron(), SeparatorSide::right, {711, kMidY}, {826, kMidY}),
          // The divider shifted to 778..798; "h" lies beyond the chevron's span and stays.
          move(Subject::item("h"), SeparatorSide::left, {911, kMidY}, {772, kMidY})}},
        {"owners at equal distance: identifier order, owners lower-cased",
         layout({icon("b1", "com.b", 699), icon("a1", "COM.A", 899)}),
         {move(Subject::item("a1"), SeparatorSide::left, {910, kMidY}, {794, kMidY}),
          // The divider now spans 822..842.
          move(Subject::item("b1"), SeparatorSide::right, {710, kMidY}, {848, kMidY})}},
        {"nearest owner first",
         layout({icon("far", "com.far", 100), icon("near", "com.near", 700)}),
         {move(Subject::item("near"), SeparatorSide::right, {711, kMidY}, {826, kMidY}),
          move(Subject::item("far"), SeparatorSide::right, {111, kMidY}, {804, kMidY})}},
        {"one owner's icons at equal distance: key order",
         layout({icon("k2", "com.hide", 900), icon("k1", "com.hide", 900)}),
         {move(Subject::item("k1"), SeparatorSide::left, {911, kMidY}, {794, kMidY}),
          move(Subject::item("k2"), SeparatorSide::left, {911, kMidY}, {816, kMidY})}},
        {"only an owner's misplaced icons move",
         layout({icon("in", "com.hide", 500), icon("out", "com.hide", 1000)}),
         {move(Subject::item("out"), SeparatorSide::left, {1011, kMidY}, {794, kMidY})}},
        {"fixed and pinned never move",
         layout({fixedIcon("f", "com.hide", 1000), pinnedIcon("p", "com.hide", 1100),
                 pinnedIcon("q", "com.show", 100)}),
         {}},
        {"an empty owner never hides", layout({icon("e", "", 900)}), {}},
        {"points off every display are still planned",
         layout({icon("h", "com.hide", 2000)}),
         {move(Subject::item("h"), SeparatorSide::left, {2011, kMidY}, {794, kMidY})}},
    };
    // In "owners at equal distance", both middles, 710 and 910, are 100 from the divider's middle
    // 810, so com.a goes first. a1 drops at 800 - 6 = 794 and shifts the divider to 822..842, so
    // b1 then drops at 842 + 6 = 848.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // In "nearest owner first", near drops at 826 and shifts the divider to 778..798, so far
        // drops at 804. For k1 and k2, k2 then drops at 822 - 6 = 816 and keeps its start 911,
        // since its middle was not strictly inside the span.
        EXPECT_EQ(SeparatorPolicy::plannedMoves(c.layout, hidden), c.moves);
    }
}

TEST(SeparatorNextDrag, SkipsAndUnreachables) {
    // Only com.hide hides, so "near" and "edge" belong right of the divider and "offright" left of
    // it.
    const std::set<std::string> hidden{"com.hide"};
    // Planned in this order: "near" (100 pt from the divider's middle), "offright" (651 pt, off the display's
    // right edge, so its press lies on no display), "edge" (804 pt).
    const SeparatorLayout l = layout(
        {icon("near", "com.show", 699), icon("offright", "com.hide", 1450), icon("edge", "com.edge", -5)});
    // A single misplaced icon, so the narrowed drop x alone decides whether a move exists.
    const SeparatorLayout hiddenOnly = layout({icon("far", "com.hide", 1400)});
    SeparatorLayout notDrawn = l;
    notDrawn.separator = Rect::null();
    const struct {
        const char* name;
        SeparatorLayout layout;
        SubjectSet passOver;
        std::optional<double> leftDropX;
        NextDrag next;
    } cases[] = {
        {"the first planned move",
         l,
         {},
         std::nullopt,
         {move(Subject::item("near"), SeparatorSide::right, {710, kMidY}, {826, kMidY}), {}}},
        {"passed over, and one that cannot be reached",
         l,
         {Subject::item("near")},
         std::nullopt,
         {move(Subject::item("edge"), SeparatorSide::right, {6, kMidY}, {826, kMidY}),
          {Subject::item("offright")}}},
        {"nothing reachable",
         l,
         {Subject::item("near"), Subject::item("edge")},
         std::nullopt,
         {std::nullopt, {Subject::item("offright")}}},
        {"narrowed: drops at the given x",
         hiddenOnly,
         {},
         300.0,
         {move(Subject::item("far"), SeparatorSide::left, {1411, kMidY}, {300, kMidY}), {}}},
        {"narrowed drop x off every display", hiddenOnly, {}, -50.0, {std::nullopt, {Subject::item("far")}}},
        {"divider not drawn", notDrawn, {}, std::nullopt, {}},
    };
    // Passing over "near" leaves the layout unshifted, so "edge" (midX 6) still drops at 826.
    // "offright" is returned as unreachable while the search goes on. A left drop x replaces the
    // usual 794; at -50 it lies on no display and "far" is reported unreachable instead.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SeparatorPolicy::nextDrag(c.layout, hidden, c.passOver, c.leftDropX), c.next);
    }
}

TEST(SeparatorCrossingMove, FromThisReading) {
    const SeparatorLayout l =
        layout({icon("h", "com.h", 500), icon("s", "com.s", 900), pinnedIcon("p", "com.p", 900)});
    SeparatorLayout atTheEdge = layout({icon("h", "com.h", 500)}, 1440);  // divider 1420..1440
    // crossingMove builds the one move for a named subject with the same drop points: 794 on the
    // left, 826 on the right, or the given drop x on the left only.
    const struct {
        const char* name;
        SeparatorLayout layout;
        Subject subject;
        SeparatorSide side;
        std::optional<double> leftDropX;
        std::optional<SeparatorMove> move;
    } cases[] = {
        {"to the hidden side", l, Subject::item("s"), SeparatorSide::left, std::nullopt,
         move(Subject::item("s"), SeparatorSide::left, {911, kMidY}, {794, kMidY})},
        {"to the hidden side while narrowed", l, Subject::item("s"), SeparatorSide::left, 300.0,
         move(Subject::item("s"), SeparatorSide::left, {911, kMidY}, {300, kMidY})},
        {"to the shown side ignores the drop x", l, Subject::item("h"), SeparatorSide::right, 300.0,
         move(Subject::item("h"), SeparatorSide::right, {511, kMidY}, {826, kMidY})},
        {"already there", l, Subject::item("s"), SeparatorSide::right, std::nullopt, std::nullopt},
        {"pinned", l, Subject::item("p"), SeparatorSide::left, std::nullopt, std::nullopt},
        {"release beyond the display", atTheEdge, Subject::item("h"), SeparatorSide::right, std::nullopt,
         std::nullopt},
        {"drop x off every display", l, Subject::item("s"), SeparatorSide::left, -50.0, std::nullopt},
    };
    // The divider at 1420..1440 puts the right drop at 1446, past the display's edge at 1440, so
    // no move is returned.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SeparatorPolicy::crossingMove(c.subject, c.side, c.layout, c.leftDropX), c.move);
    }
}

TEST(SeparatorDirectMove, AimAndPressPoint) {
    using SeparatorPolicy::Aim;
    const SeparatorLayout l =
        layout({icon("h", "com.h", 500), icon("s", "com.s", 900), icon("off", "com.o", 2000)});
    SeparatorLayout cornerOffScreen = layout({icon("h", "com.h", 500)});
    // Raising the divider to y -30 puts its top right corner at (820, -30), on no display, so the
    // hidden-to-shown aim fails.
    cornerOffScreen.separator = Rect(800, -30, 20, 24);
    const struct {
        const char* name;
        SeparatorLayout layout;
        Subject subject;
        SeparatorSide side;
        std::optional<Aim> aim;
    } aims[] = {
        {"shown to hidden: the divider's left edge", l, Subject::item("s"), SeparatorSide::left,
         Aim{{911, kMidY}, {800, kMidY}}},
        {"off screen still aims, no display check", l, Subject::item("off"), SeparatorSide::left,
         Aim{{2011, kMidY}, {800, kMidY}}},
        {"hidden to shown: the top right corner", l, Subject::item("h"), SeparatorSide::right,
         Aim{{511, kMidY}, {820, 0}}},
        {"corner on no display", cornerOffScreen, Subject::item("h"), SeparatorSide::right, std::nullopt},
        {"already there", l, Subject::item("h"), SeparatorSide::left, std::nullopt},
        {"the chevron never moves directly", l, Subject::chevron(), SeparatorSide::right, std::nullopt},
    };
    // Shown to hidden aims at the divider's left edge at mid-height, (800, 12); hidden to shown
    // aims at its top right corner, (820, 0). An icon whose press is off every display still gets
    // an aim.
    for (const auto& c : aims) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SeparatorPolicy::directMoveAim(c.subject, c.side, c.layout), c.aim);
    }

    SeparatorLayout twoDisplays = l;
    // A second display right of the first, with its top at y -200.
    twoDisplays.displays.push_back(Rect(1440, -200, 500, 800));
    const struct {
        const char* name;
        SeparatorLayout layout;
        std::string key;
        double targetX;
        std::optional<Point> press;
    } drops[] = {
        {"in view: its own left edge", l, "s", 300, Point{900, 1}},
        {"off screen: the target less its width", l, "off", 820, Point{798, 1}},
        {"under the second display's top", twoDisplays, "off", 1500, Point{1478, -199}},
        {"x off every display", l, "off", 10, std::nullopt},
        {"not a number", l, "off", std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {"no such key", l, "zz", 820, std::nullopt},
    };
    // An icon in view is pressed at its own left edge, 900, and the target x is unused. An
    // off-screen icon is pressed at the target less its 22-point width: 820 - 22 = 798, or 1500 -
    // 22 = 1478. y is one below the top of the display under that x, 0 + 1 or -200 + 1; at target
    // 10 the press x -12 is on no display.
    for (const auto& c : drops) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SeparatorPolicy::directMoveDrop(c.key, c.layout, c.targetX), c.press);
    }
}

TEST(SeparatorDirectMove, SettledOverTime) {
    const Subject a = Subject::item("a");
    const Subject b = Subject::item("b");
    // expected and asExpected hold the same subject, so the "as expected" rows compare equal sets.
    const SubjectSet expected{a};
    const SubjectSet asExpected{a};
    const SubjectSet withStopped{a, b};
    const SubjectSet nothingLeft{};
    // The shortest wait before a matching set counts as settled.
    constexpr double kMinimum = 0.1;
    const struct {
        const char* name;
        SubjectSet expected;
        SubjectSet remaining;
        std::optional<double> elapsed;
        std::optional<Subject> allowed;
        DirectSettle answer;
    } cases[] = {
        {"no time to measure from", expected, withStopped, std::nullopt, std::nullopt, DirectSettle::settled},
        {"as expected, 0.05 s", expected, asExpected, 0.05, std::nullopt, DirectSettle::waitMore},
        {"as expected, 0.1 s", expected, asExpected, 0.1, std::nullopt, DirectSettle::settled},
        {"nothing left, 0.05 s", nothingLeft, nothingLeft, 0.05, std::nullopt, DirectSettle::settled},
        {"with the allowed subject, 0.05 s", expected, withStopped, 0.05, b, DirectSettle::waitMore},
        {"with the allowed subject, 0.1 s", expected, withStopped, 0.1, b, DirectSettle::settled},
        {"mismatch, 0.05 s", expected, withStopped, 0.05, std::nullopt, DirectSettle::waitMore},
        {"mismatch, 0.29 s", expected, withStopped, 0.29, std::nullopt, DirectSettle::waitMore},
        {"mismatch, 0.3 s", expected, withStopped, 0.3, std::nullopt, DirectSettle::notSettled},
        {"another subject allowed, 0.3 s", expected, withStopped, 0.3, Subject::item("c"),
         DirectSettle::notSettled},
        {"fewer left than expected, 0.3 s", withStopped, asExpected, 0.3, b, DirectSettle::notSettled},
        {"not a number", expected, withStopped, std::numeric_limits<double>::quiet_NaN(), std::nullopt,
         DirectSettle::notSettled},
    };
    // A set equal to the expected one, or differing only by the allowed subject, waits until 0.1 s
    // and then settles. Any other difference, fewer left included, waits until 0.3 s and is then
    // not settled. With no elapsed time the answer is settled at once, empty sets settle before
    // the minimum, and NaN is not settled.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            SeparatorPolicy::settledAfterDirectMoves(c.expected, c.remaining, c.elapsed, kMinimum, c.allowed),
            c.answer);
    }
}

}  // namespace move_planning_test
}  // namespace
}  // namespace ombrix
