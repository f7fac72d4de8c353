/*
 * Checks how SeparatorDrag remembers its last press. notePress records a point, and
 * isOwnRecentPress answers true only for a point within 2 pt of it on both axes and for under one
 * second. A later press replaces the earlier one, NaN coordinates never match, and the static
 * overload answers through a ProgramContext, so a different context never claims the press.
 */
#include "separator/moves/separator_drag.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "support/test_runtime.h"

namespace ombrix {
namespace {
namespace separator_drag_test {

class SeparatorDragTest : public testing::RuntimeTest {
protected:
    std::shared_ptr<ProgramContext> program = std::make_shared<ProgramContext>();
    // The drag is made with the shared program context, which is where the static isOwnRecentPress
    // looks for its press.
    std::shared_ptr<SeparatorDrag> drag = SeparatorDrag::make({}, program);
};

TEST_F(SeparatorDragTest, NoPressIsNeverOwn) {
    EXPECT_FALSE(drag->lastPress());
    EXPECT_FALSE(drag->isOwnRecentPress(Point{0, 0}));
}

TEST_F(SeparatorDragTest, OwnPressWithinTwoPointsOnBothAxes) {
    drag->notePress(Point{100, 12});
    ASSERT_TRUE(drag->lastPress());
    EXPECT_EQ(drag->lastPress()->point, (Point{100, 12}));
    struct Case {
        Point at;
        bool own;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Case& c :
         {Case{{100, 12}, true}, Case{{102, 14}, true}, Case{{98, 10}, true}, Case{{102.5, 12}, false},
          Case{{100, 9.5}, false}, Case{{nan, 12}, false}, Case{{100, nan}, false}}) {
        EXPECT_EQ(drag->isOwnRecentPress(c.at), c.own) << c.at.x << "," << c.at.y;
    }
}

TEST_F(SeparatorDragTest, OwnPressLastsUnderOneSecond) {
    drag->notePress(Point{50, 5});
    // 999 ms after the press it still counts; one more millisecond ends it.
    advance(milliseconds(999));
    EXPECT_TRUE(drag->isOwnRecentPress(Point{50, 5}));
    advance(milliseconds(1));
    EXPECT_FALSE(drag->isOwnRecentPress(Point{50, 5}));
}

// The drag monitor asks through the program's context; another program's presses are never its own.
TEST_F(SeparatorDragTest, TheProgramContextAnswersForItsOwnPressesOnly) {
    drag->notePress(Point{50, 5});
    EXPECT_TRUE(SeparatorDrag::isOwnRecentPress(*program, Point{50, 5}));
    ProgramContext relaunched;
    EXPECT_FALSE(SeparatorDrag::isOwnRecentPress(relaunched, Point{50, 5}));
}

TEST_F(SeparatorDragTest, EveryPressOverwritesTheLast) {
    drag->notePress(Point{50, 5});
    drag->notePress(Point{300, 5});
    EXPECT_FALSE(drag->isOwnRecentPress(Point{50, 5}));
    EXPECT_TRUE(drag->isOwnRecentPress(Point{300, 5}));
}

}  // namespace separator_drag_test
}  // namespace
}  // namespace ombrix
