/*
 * Checks how Path builds figures: a lineTo with no current point, or after a close, begins a new
 * figure with a moveTo. Rounded rectangles clamp their radius, and rounded rectangles and ellipses
 * keep every control point inside the rectangle they were given.
 */
#include "render/path.h"

#include <gtest/gtest.h>

namespace ombrix::render {
namespace {
namespace path_test {

using Kind = Path::Element::Kind;

TEST(PathTest, FiguresStartAndCloseWhereExpected) {
    Path path;
    path.lineTo({1, 1});  // no current point: starts a figure there
    path.lineTo({5, 1}).close();
    path.lineTo({5, 5});  // after close: a new figure from the closed one's start
    // Six elements: moveTo and lineTo both at (1,1) from the first call, lineTo (5,1), close, then
    // moveTo back at (1,1) and lineTo (5,5).
    ASSERT_EQ(path.elements().size(), 6u);
    EXPECT_EQ(path.elements()[0].kind, Kind::moveTo);
    EXPECT_EQ(path.elements()[0].points[0], (Point{1, 1}));
    EXPECT_EQ(path.elements()[3].kind, Kind::close);
    EXPECT_EQ(path.elements()[4].kind, Kind::moveTo);
    EXPECT_EQ(path.elements()[4].points[0], (Point{1, 1}));
    EXPECT_EQ(path.elements()[5].points[0], (Point{5, 5}));
    // Closing a path that has no figure adds no element.
    EXPECT_TRUE(Path().close().isEmpty());
}

TEST(PathTest, RoundedRectClampsTheRadiusAndStaysInsideTheRect) {
    const Rect rect{10, 20, 30, 8};
    struct Case {
        const char* name;
        double radius;
        std::size_t elements;
    };
    const Case cases[] = {
        {"no radius is a plain rectangle", 0, 5},
        {"negative radius is a plain rectangle", -3, 5},
        {"ordinary radius", 2, 10},
        {"radius over half the short side becomes a pill", 50, 10},
    };
    for (const Case& c : cases) {
        const Path path = Path().addRoundedRect(rect, c.radius);
        EXPECT_EQ(path.elements().size(), c.elements) << c.name;
        EXPECT_EQ(path.controlPointBounds(), rect) << c.name;
    }
    // A pill's straight top edge runs between the two half circles.
    const Path pill = Path().addRoundedRect(rect, 50);
    // Radius 50 is clamped to half the height of 8, so 4, and the top edge runs from x = 10 + 4 =
    // 14 to x = 10 + 30 - 4 = 36.
    EXPECT_EQ(pill.elements()[0].points[0], (Point{14, 20}));
    EXPECT_EQ(pill.elements()[1].points[0], (Point{36, 20}));
}

TEST(PathTest, EllipseFitsItsRect) {
    const Rect rect{0, 0, 20, 10};
    const Path ellipse = Path().addEllipse(rect);
    EXPECT_EQ(ellipse.controlPointBounds(), rect);
    EXPECT_EQ(ellipse.elements().back().kind, Kind::close);
    EXPECT_EQ(Path().controlPointBounds(), Rect{});
}

}  // namespace path_test
}  // namespace
}  // namespace ombrix::render
