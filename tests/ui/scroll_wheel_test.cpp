// The scroll wheel and trackpad: a scroll reaches the scroll view under the pointer and moves it.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sized_harness.h"
#include "support/test_runtime.h"
#include "ui/containers.h"
#include "ui/primitives.h"
#include "ui/view_harness.h"

namespace ombrix::ui {
namespace {
namespace scroll_wheel_test {

// `count` rows of 20 points along `axis`.
View strip(Axis axis, int count) {
    std::vector<View> rows;
    for (int i = 0; i < count; ++i) {
        rows.push_back(
            text(std::to_string(i))
                .frame(axis == Axis::vertical ? 80.0 : 20.0, axis == Axis::vertical ? 20.0 : 80.0));
    }
    return axis == Axis::vertical ? vstack(HorizontalAlignment::leading, 0.0, std::move(rows))
                                  : hstack(VerticalAlignment::top, 0.0, std::move(rows));
}

// An outer vertical list 100 high (20 rows) beside nothing, holding an inner horizontal strip 80 wide
// of 10 columns at its top; the outer list is at (0, 0), the inner strip inside its first 80 points.
View nested() {
    View inner = scrollView(Axes::horizontal, strip(Axis::horizontal, 10))
                     .frame(80, 80)
                     .accessibilityIdentifier("inner");
    View outer = scrollView(Axes::vertical,
                            vstack(HorizontalAlignment::leading, 0.0, {inner, strip(Axis::vertical, 20)}))
                     .frame(100, 100)
                     .accessibilityIdentifier("outer");
    return outer.frame(200, 200, Alignment::topLeading());
}

double offset(const ViewNode& scroll, const char* axis) {
    return std::stod(*scroll.property(axis));
}

struct WheelCase {
    std::string name;
    Point at;
    double dx;
    double dy;
    bool handled;
    double outerY;
    double innerX;
};

class ScrollWheelTest : public testing::RuntimeTest, public ::testing::WithParamInterface<WheelCase> {};

TEST_P(ScrollWheelTest, AScrollMovesTheScrollViewUnderThePointerAlongItsAxis) {
    const WheelCase& c = GetParam();
    ViewHarness harness(nested(), sizedHarness({200, 200}));
    harness.update();
    EXPECT_EQ(harness.scroll(c.at, c.dx, c.dy), c.handled);
    const std::vector<ViewNode> scrolls = harness.root().findAllKind("ScrollView");
    ASSERT_EQ(scrolls.size(), 2u);
    EXPECT_DOUBLE_EQ(offset(scrolls[0], "offsetY"), c.outerY);
    EXPECT_DOUBLE_EQ(offset(scrolls[1], "offsetX"), c.innerX);
}

INSTANTIATE_TEST_SUITE_P(
    Wheel, ScrollWheelTest,
    ::testing::Values(
        // Content 480 high in 100: a negative delta moves it up, on towards its end.
        WheelCase{"outerDown", {90, 90}, 0, -30, true, 30, 0},
        WheelCase{"outerPastTheEndStopsThere", {90, 90}, 0, -1000, true, 380, 0},
        WheelCase{"outerBeforeTheStartStaysThere", {90, 90}, 0, 50, true, 0, 0},
        // Over the inner strip a sideways scroll moves the strip, an upright one the list around it.
        WheelCase{"innerSideways", {40, 40}, -25, 0, true, 0, 25},
        WheelCase{"innerUprightGoesToTheOuter", {40, 40}, 0, -20, true, 20, 0},
        WheelCase{"outsideEveryScrollView", {150, 150}, 0, -20, false, 0, 0},
        WheelCase{"nothingToScroll", {90, 90}, 0, 0, false, 0, 0}),
    [](const auto& p) { return p.param.name; });

class ScrollWheelRuntimeTest : public testing::RuntimeTest {};

TEST_F(ScrollWheelRuntimeTest, ScrollsBetweenLayoutsAddUp) {
    ViewHarness harness(scrollView(Axes::vertical, strip(Axis::vertical, 20)).frame(100, 100),
                        sizedHarness({100, 100}));
    harness.update();
    // Two scrolls arrive before the graph lays out again: both count.
    harness.graph().scrollWheel(ScrollWheelEvent{{50, 50}, {50, 50}, 0, -10});
    harness.graph().scrollWheel(ScrollWheelEvent{{50, 50}, {50, 50}, 0, -15});
    // A wheel without precise deltas scrolls by lines.
    harness.graph().scrollWheel(ScrollWheelEvent{{50, 50}, {50, 50}, 0, -1, false});
    harness.update();
    EXPECT_DOUBLE_EQ(offset(*harness.findKind("ScrollView"), "offsetY"), 25 + ScrollWheelEvent::kLineHeight);
}

}  // namespace scroll_wheel_test
}  // namespace
}  // namespace ombrix::ui
