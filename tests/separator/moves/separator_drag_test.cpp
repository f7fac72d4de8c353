#include "separator/moves/separator_drag.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "support/test_runtime.h"

namespace ombrix {
namespace {

class SeparatorDragTest : public testing::RuntimeTest {
protected:
    SeparatorDragTest() { SeparatorDrag::resetSlot(); }
    ~SeparatorDragTest() override { SeparatorDrag::resetSlot(); }
};

TEST_F(SeparatorDragTest, NoPressIsNeverOwn) {
    EXPECT_FALSE(SeparatorDrag::lastPress());
    EXPECT_FALSE(SeparatorDrag::isOwnRecentPress(Point{0, 0}));
}

TEST_F(SeparatorDragTest, OwnPressWithinTwoPointsOnBothAxes) {
    SeparatorDrag::notePress(Point{100, 12});
    ASSERT_TRUE(SeparatorDrag::lastPress());
    EXPECT_EQ(SeparatorDrag::lastPress()->point, (Point{100, 12}));
    struct Case {
        Point at;
        bool own;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Case& c :
         {Case{{100, 12}, true}, Case{{102, 14}, true}, Case{{98, 10}, true}, Case{{102.5, 12}, false},
          Case{{100, 9.5}, false}, Case{{nan, 12}, false}, Case{{100, nan}, false}}) {
        EXPECT_EQ(SeparatorDrag::isOwnRecentPress(c.at), c.own) << c.at.x << "," << c.at.y;
    }
}

TEST_F(SeparatorDragTest, OwnPressLastsUnderOneSecond) {
    SeparatorDrag::notePress(Point{50, 5});
    advance(milliseconds(999));
    EXPECT_TRUE(SeparatorDrag::isOwnRecentPress(Point{50, 5}));
    advance(milliseconds(1));
    EXPECT_FALSE(SeparatorDrag::isOwnRecentPress(Point{50, 5}));
}

TEST_F(SeparatorDragTest, EveryPressOverwritesTheLast) {
    SeparatorDrag::notePress(Point{50, 5});
    SeparatorDrag::notePress(Point{300, 5});
    EXPECT_FALSE(SeparatorDrag::isOwnRecentPress(Point{50, 5}));
    EXPECT_TRUE(SeparatorDrag::isOwnRecentPress(Point{300, 5}));
}

}  // namespace
}  // namespace ombrix
