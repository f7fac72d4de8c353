/*
 * Checks MenuPlacement's geometry helpers against tables of frames and displays. One helper gives
 * a verdict on where an opened menu landed relative to the bar and the icon; others test a frame
 * for lying left of every display, overlapping another, sitting in a bar, being under a status
 * window, or chaining to an anchor. Coordinates grow downward from each display's top: a menu
 * whose top is at y = 24 sits just below kMain's 0–24 bar. Each Display pairs a display frame with
 * its bar frame, and every table case runs under SCOPED_TRACE so a failure names its case.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "opening/menu_placement.h"

namespace ombrix {
namespace {
namespace menu_placement_test {

using MenuPlacement::Display;
using MenuPlacement::Verdict;

// A 1000 × 800 display with a 24 pt bar along its top, and a second one to its left.
const Display kMain{Rect(0, 0, 1000, 800), Rect(0, 0, 1000, 24)};
// Lies directly left of kMain, from x = -1440 up to 0, so a frame can be on one display and off
// the other.
const Display kLeft{Rect(-1440, 0, 1440, 900), Rect(-1440, 0, 1440, 30)};

// A 200 × 300 menu whose top edge's middle is at (x, y).
Rect menuAt(double x, double y) {
    // Subtracting 100 centres the 200-wide menu on x; y is its top edge.
    return Rect(x - 100, y, 200, 300);
}

// The gap is the menu's top minus the bar's bottom: 64 − 24 = 40 is still at the item, 64.5 − 24 =
// 40.5 is away, and on kLeft 500 − 30 = 470. Sideways the icon spans 500–522; a menu whose right
// edge is at 460 is 40 pt left of it and still at the item, while 459 is 41 pt and away. On the
// right, a left edge at 562 passes and 563 does not. A null or empty icon frame leaves only the
// vertical check.
TEST(MenuPlacementTest, JudgesWhereAMenuLanded) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Rect item(500, 0, 22, 24);
    struct Case {
        std::string name;
        Rect menu;
        std::optional<Rect> item;
        std::vector<Display> displays;
        Verdict verdict;
    };
    const Case cases[] = {
        {"just below the bar", menuAt(510, 24), item, {kMain}, Verdict::atItem()},
        {"40 pt below the bar", menuAt(510, 64), std::nullopt, {kMain}, Verdict::atItem()},
        {"40.5 pt below the bar", menuAt(510, 64.5), std::nullopt, {kMain}, Verdict::awayFromBar(40.5)},
        {"its top at the display's top", menuAt(510, 0), std::nullopt, {kMain}, Verdict::atItem()},
        {"1 pt inside a bar below the top",
         menuAt(510, 0),
         std::nullopt,
         {Display{Rect(0, 0, 1000, 800), Rect(0, 1, 1000, 24)}},
         Verdict::atItem()},
        {"beyond 1 pt inside a bar below the top",
         menuAt(510, 0),
         std::nullopt,
         {Display{Rect(0, 0, 1000, 800), Rect(0, 1.5, 1000, 24)}},
         Verdict::awayFromBar(-25.5)},
        {"starting above the display's top",
         Rect(410, -10, 200, 300),
         std::nullopt,
         {kMain},
         Verdict::atItem()},
        {"above a display's top, not reaching below its bar",
         Rect(410, -300, 200, 310),
         std::nullopt,
         {kMain},
         Verdict::offDisplay()},
        {"on the second display", menuAt(-700, 30), std::nullopt, {kMain, kLeft}, Verdict::atItem()},
        {"far down the second display",
         menuAt(-700, 500),
         std::nullopt,
         {kMain, kLeft},
         Verdict::awayFromBar(470)},
        {"no display holds it", menuAt(-700, 30), std::nullopt, {kMain}, Verdict::offDisplay()},
        {"no displays", menuAt(510, 24), item, {}, Verdict::offDisplay()},
        {"40 pt left of the icon", Rect(260, 24, 200, 300), item, {kMain}, Verdict::atItem()},
        {"41 pt left of the icon", Rect(259, 24, 200, 300), item, {kMain}, Verdict::awayFromItem()},
        {"40 pt right of the icon", Rect(562, 24, 200, 300), item, {kMain}, Verdict::atItem()},
        {"41 pt right of the icon", Rect(563, 24, 200, 300), item, {kMain}, Verdict::awayFromItem()},
        {"far from a null icon frame", Rect(0, 24, 200, 300), Rect::null(), {kMain}, Verdict::atItem()},
        {"far from an empty icon frame",
         Rect(0, 24, 200, 300),
         Rect(800, 0, 0, 24),
         {kMain},
         Verdict::atItem()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Verdict verdict = MenuPlacement::verdict(c.menu, c.item, c.displays);
        EXPECT_EQ(verdict.kind, c.verdict.kind);
        // Comparing the kind on its own first reports a wrong kind plainly; the full comparison
        // then shows the measured gap.
        EXPECT_EQ(verdict, c.verdict) << "gap " << verdict.gap;
    }
    // A gap that is not a number is away from the bar, whatever the icon.
    const Verdict unmeasured = MenuPlacement::verdict(
        menuAt(510, 24), item, {Display{Rect(0, 0, 1000, 800), Rect(0, 0, 1000, nan)}});
    EXPECT_EQ(unmeasured.kind, Verdict::Kind::awayFromBar);
    EXPECT_TRUE(std::isnan(unmeasured.gap));
}

// kLeft starts at x = -1440. A 20-wide frame at -1460 ends exactly there and counts as left of it,
// while one at -1459 ends at -1439 and overlaps. No displays, or a null frame, gives false.
TEST(MenuPlacementTest, FindsFramesLeftOfEveryDisplay) {
    EXPECT_TRUE(MenuPlacement::isLeftOfAllDisplays(Rect(-1460, 0, 20, 24), {kMain, kLeft}));
    EXPECT_FALSE(MenuPlacement::isLeftOfAllDisplays(Rect(-1459, 0, 20, 24), {kMain, kLeft}));
    EXPECT_TRUE(MenuPlacement::isLeftOfAllDisplays(Rect(-20, 0, 20, 24), {kMain}));
    EXPECT_FALSE(MenuPlacement::isLeftOfAllDisplays(Rect(-20, 0, 20, 24), {}));
    EXPECT_FALSE(MenuPlacement::isLeftOfAllDisplays(Rect::null(), {kMain}));
}

// The icon spans 100–120, so half the narrower width is 10. A frame from 110 shares 10 pt and
// passes, while one from 110.5 shares 9.5 and fails. The frames must also overlap vertically, so
// merely touching at y = 24 fails.
TEST(MenuPlacementTest, OverlapsEnoughFromHalfTheNarrowerWidth) {
    const Rect icon(100, 0, 20, 24);
    struct Case {
        std::string name;
        std::optional<Rect> a;
        Rect b;
        bool overlaps;
    };
    const Case cases[] = {
        {"exactly half", Rect(110, 0, 40, 24), icon, true},
        {"less than half", Rect(110.5, 0, 40, 24), icon, false},
        {"the narrower one inside the wider", Rect(50, 10, 200, 4), icon, true},
        {"side by side", Rect(120, 0, 20, 24), icon, false},
        {"only touching vertically", Rect(100, 24, 20, 24), icon, false},
        {"missing", std::nullopt, icon, false},
        {"null", Rect::null(), icon, false},
        {"empty", icon, Rect(100, 0, 20, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MenuPlacement::overlapsEnough(c.a, c.b), c.overlaps);
    }
}

TEST(MenuPlacementTest, FindsFramesInABar) {
    EXPECT_TRUE(MenuPlacement::isInAnyBar(Rect(300, 2, 22, 20), {kMain}));
    // The strip counts 1 pt taller below: down to 25, not included.
    EXPECT_TRUE(MenuPlacement::isInAnyBar(Rect(300, 14.5, 22, 20), {kMain}));
    // A 20-tall frame at y = 14.5 has its centre at 24.5, inside the strip; at y = 15 the centre
    // lands on 25, which is excluded.
    EXPECT_FALSE(MenuPlacement::isInAnyBar(Rect(300, 15, 22, 20), {kMain}));
    // A frame at x = -300 is checked against kLeft's bar, which is only given in the second call.
    EXPECT_TRUE(MenuPlacement::isInAnyBar(Rect(-300, 0, 22, 20), {kMain, kLeft}));
    EXPECT_FALSE(MenuPlacement::isInAnyBar(Rect::null(), {kMain}));
}

// The rects passed here as bars are kMain's whole display frame. The window's top must be within 2
// pt of their top, the window must be on screen, and a 51-tall window is rejected. The point may
// sit up to just under 1 pt beyond the 322 right edge: 322.9 counts and 323 does not.
TEST(MenuPlacementTest, FindsPointsOnStatusWindowsInABar) {
    const std::vector<Rect> bars{kMain.frame};
    const Point point{310, 12};
    struct Case {
        std::string name;
        StatusWindow window;
        Point point;
        bool on;
    };
    const Case cases[] = {
        {"2 pt below the display's top", StatusWindow{1, 50, Rect(300, 2, 22, 22), true}, point, true},
        {"3 pt below the display's top", StatusWindow{1, 50, Rect(300, 3, 22, 22), true}, point, false},
        {"off screen", StatusWindow{1, 50, Rect(300, 0, 22, 22), false}, point, false},
        {"too tall", StatusWindow{1, 50, Rect(300, 0, 22, 51), true}, point, false},
        {"1 pt beside the window", StatusWindow{1, 50, Rect(300, 0, 22, 22), true}, Point{322.9, 12}, true},
        {"further beside the window", StatusWindow{1, 50, Rect(300, 0, 22, 22), true}, Point{323, 12}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MenuPlacement::isOnStatusWindow(c.point, {c.window}, bars), c.on);
    }
    // A window that does not qualify does not hide one behind it that does.
    EXPECT_TRUE(MenuPlacement::isOnStatusWindow(
        point,
        {StatusWindow{1, 50, Rect(300, 0, 22, 60), true}, StatusWindow{2, 50, Rect(300, 0, 22, 22), true}},
        bars));
    // With no bar rects, no window qualifies.
    EXPECT_FALSE(
        MenuPlacement::isOnStatusWindow(point, {StatusWindow{1, 50, Rect(300, 0, 22, 22), true}}, {}));
}

// The frame's centre is (110, 11). A hop to a candidate may span 20 pt but not 30, and the last
// step to an anchor may span 12 pt but not 13. An anchor may overlap the frame by 4 pt but not 5.
// An anchor ending 1 pt above the centre still chains. A target containing the centre, or a
// candidate inside the target, also chains, while a null target, a missing frame or an empty frame
// never does.
TEST(MenuPlacementTest, ChainsFramesToAnAnchorOrTheTarget) {
    const Rect frame(100, 0, 20, 22);  // right edge at 120
    const Rect anchor(170, 0, 30, 22);
    struct Case {
        std::string name;
        std::optional<Rect> frame;
        std::optional<Rect> target;
        std::vector<Rect> anchors;
        std::vector<Rect> candidates;
        bool chained;
    };
    const Case cases[] = {
        {"20 pt to a candidate 10 pt from the anchor",
         frame,
         std::nullopt,
         {anchor},
         {Rect(140, 0, 20, 22)},
         true},
        {"30 pt to a candidate", frame, std::nullopt, {Rect(180, 0, 30, 22)}, {Rect(150, 0, 20, 22)}, false},
        {"12 pt to the anchor", frame, std::nullopt, {Rect(132, 0, 30, 22)}, {}, true},
        {"13 pt to the anchor", frame, std::nullopt, {Rect(133, 0, 30, 22)}, {}, false},
        {"4 pt under the anchor", frame, std::nullopt, {Rect(116, 0, 30, 22)}, {}, true},
        {"5 pt under the anchor", frame, std::nullopt, {Rect(115, 0, 30, 22)}, {}, false},
        {"the anchor above the centre", frame, std::nullopt, {Rect(125, -30, 30, 20)}, {}, false},
        {"the centre 1 pt below the anchor", frame, std::nullopt, {Rect(125, -11, 30, 21)}, {}, true},
        {"through two candidates",
         frame,
         std::nullopt,
         {Rect(230, 0, 30, 22)},
         {Rect(200, 0, 20, 22), Rect(140, 0, 40, 22)},
         true},
        {"the centre in the target", frame, Rect(109, 10, 1, 1), {}, {}, true},
        {"a null target", frame, Rect::null(), {}, {}, false},
        {"a candidate in the target", frame, Rect(140, 0, 20, 22), {}, {Rect(140, 0, 20, 22)}, true},
        {"no frame", std::nullopt, std::nullopt, {anchor}, {}, false},
        {"an empty frame", Rect(100, 0, 0, 22), std::nullopt, {Rect(105, 0, 30, 22)}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MenuPlacement::isChainedToAnchor(c.frame, c.target, c.anchors, c.candidates), c.chained);
    }
}

TEST(MenuPlacementTest, ChainingEndsAmongManyCandidatesThatAllLeadToEachOther) {
    // Narrow frames side by side each follow every other one: trying every order of them would never end.
    std::vector<Rect> candidates(50, Rect(102, 0, 4, 22));
    const Rect frame(100, 0, 4, 22);
    EXPECT_FALSE(MenuPlacement::isChainedToAnchor(frame, std::nullopt, {Rect(500, 0, 30, 22)}, candidates));
    // This bridge spans 120–150: it is 14 pt past the candidates' 106 edge and 10 pt short of the
    // anchor at 160, so the chain now completes.
    candidates.push_back(Rect(120, 0, 30, 22));
    EXPECT_TRUE(MenuPlacement::isChainedToAnchor(frame, std::nullopt, {Rect(160, 0, 30, 22)}, candidates));
}

}  // namespace menu_placement_test
}  // namespace
}  // namespace ombrix
