// The person's pointer in a view graph: what a press hits, who keeps it, taps, drags, hover and
// buttons.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sized_harness.h"
#include "support/test_runtime.h"
#include "test_colors.h"
#include "ui/button.h"
#include "ui/containers.h"
#include "ui/pointer_event.h"
#include "ui/primitives.h"
#include "ui/shape.h"
#include "ui/state.h"
#include "ui/view_harness.h"

namespace ombrix::ui {
namespace {

class InputTest : public testing::RuntimeTest {
public:
    // A view that counts its taps under `name`.
    View tapped(View view, const std::string& name) {
        return view.onTapGesture([this, name] { ++taps[name]; });
    }
    View square(render::Color colour, double side) { return color(colour).frame(side, side); }

    std::map<std::string, int> taps;
};

// Each case lays a front view over a back one (both counting their taps) in a 100 x 100 graph and
// clicks a point: the front is a 40-point square in the middle unless the case says otherwise.
struct RoutingCase {
    std::string name;
    std::function<View(InputTest&)> build;
    Point click;
    std::string expected;  // "" when nothing takes the click
};

class RoutingTest : public InputTest, public ::testing::WithParamInterface<RoutingCase> {};

TEST_P(RoutingTest, AClickReachesTheViewThePersonSees) {
    const RoutingCase& c = GetParam();
    ViewHarness harness(c.build(*this), sizedHarness({100, 100}));
    harness.click(c.click);
    int total = 0;
    for (const auto& [name, count] : taps) {
        total += count;
    }
    if (c.expected.empty()) {
        EXPECT_EQ(total, 0);
    } else {
        EXPECT_EQ(taps[c.expected], 1);
        EXPECT_EQ(total, 1);
    }
}

View onBack(InputTest& t, View front) {
    return zstack({t.tapped(t.square(kBlue, 100), "back"), std::move(front)});
}

INSTANTIATE_TEST_SUITE_P(
    Routing, RoutingTest,
    ::testing::Values(
        RoutingCase{"front",
                    [](InputTest& f) { return onBack(f, f.tapped(f.square(kRed, 40), "front")); },
                    {50, 50},
                    "front"},
        RoutingCase{"besideFront",
                    [](InputTest& f) { return onBack(f, f.tapped(f.square(kRed, 40), "front")); },
                    {10, 10},
                    "back"},
        RoutingCase{"hitTestingOff",
                    [](InputTest& f) {
                        return onBack(f, f.tapped(f.square(kRed, 40), "front").allowsHitTesting(false));
                    },
                    {50, 50},
                    "back"},
        RoutingCase{"hidden",
                    [](InputTest& f) { return onBack(f, f.tapped(f.square(kRed, 40), "front").hidden()); },
                    {50, 50},
                    "back"},
        RoutingCase{"transparent",
                    [](InputTest& f) { return onBack(f, f.tapped(f.square(kRed, 40), "front").opacity(0)); },
                    {50, 50},
                    "back"},
        // A circle is hit inside its outline only; its square's corner lets the click through.
        RoutingCase{"circleCorner",
                    [](InputTest& f) {
                        return onBack(f, f.tapped(Shape::circle().fill(kRed).frame(40, 40), "front"));
                    },
                    {32, 32},
                    "back"},
        RoutingCase{"circleInside",
                    [](InputTest& f) {
                        return onBack(f, f.tapped(Shape::circle().fill(kRed).frame(40, 40), "front"));
                    },
                    {50, 50},
                    "front"},
        // A content shape makes empty room hittable, and limits the hit to itself.
        RoutingCase{"contentShapeFillsGaps",
                    [](InputTest& f) {
                        return onBack(f, f.tapped(hstack({f.square(kRed, 10), spacer(), f.square(kRed, 10)})
                                                      .frame(40, 10)
                                                      .contentShape(Shape::rectangle()),
                                                  "front"));
                    },
                    {50, 50},
                    "front"},
        RoutingCase{"gapWithoutContentShape",
                    [](InputTest& f) {
                        return onBack(
                            f,
                            f.tapped(hstack({f.square(kRed, 10), spacer(), f.square(kRed, 10)}).frame(40, 10),
                                     "front"));
                    },
                    {50, 50},
                    "back"},
        RoutingCase{"contentShapeCircle",
                    [](InputTest& f) {
                        return onBack(f, f.tapped(f.square(kRed, 40).contentShape(Shape::circle()), "front"));
                    },
                    {32, 32},
                    "back"},
        // An overlay lies in front of its view, a background behind it.
        RoutingCase{"overlay",
                    [](InputTest& f) {
                        return f.tapped(f.square(kBlue, 60), "content")
                            .overlay(f.tapped(f.square(kRed, 20), "overlay"));
                    },
                    {50, 50},
                    "overlay"},
        RoutingCase{"background",
                    [](InputTest& f) {
                        return f.tapped(f.square(kBlue, 20), "content")
                            .background(f.tapped(f.square(kRed, 60), "background"));
                    },
                    {50, 50},
                    "content"},
        RoutingCase{"backgroundAroundContent",
                    [](InputTest& f) {
                        return f.tapped(f.square(kBlue, 20), "content")
                            .background(f.tapped(f.square(kRed, 60), "background"));
                    },
                    {25, 25},
                    "background"},
        // What a clip cuts away is not there to hit.
        RoutingCase{"clipped",
                    [](InputTest& f) {
                        return onBack(f, f.tapped(f.square(kRed, 80), "front").frame(40, 40).clipped());
                    },
                    {20, 20},
                    "back"},
        // The innermost handler takes the click; the outer one never hears of it.
        RoutingCase{"innermost",
                    [](InputTest& f) { return f.tapped(f.tapped(f.square(kRed, 40), "inner"), "outer"); },
                    {50, 50},
                    "inner"},
        // A disabled control takes the press and does nothing, so the view behind does not act either.
        RoutingCase{"disabledButton",
                    [](InputTest& f) {
                        return onBack(f, button(f.square(kRed, 40), [&f] { ++f.taps["button"]; }).disabled());
                    },
                    {50, 50},
                    ""},
        RoutingCase{
            "enabledButton",
            [](InputTest& f) { return onBack(f, button(f.square(kRed, 40), [&f] { ++f.taps["button"]; })); },
            {50, 50},
            "button"}),
    [](const ::testing::TestParamInfo<RoutingCase>& param) { return param.param.name; });

TEST_F(InputTest, AButtonActsOnceOnAReleaseOverItAndNotAfterDraggingOff) {
    int actions = 0;
    ViewHarness harness(button("Save", [&] { ++actions; }).frame(80, 30), sizedHarness({100, 100}));
    const Rect frame = harness.find("Save")->frame();
    const Point centre{frame.midX(), frame.midY()};

    harness.pointerDown(centre);
    EXPECT_EQ(actions, 0);  // a press alone does nothing yet
    harness.pointerUp(centre);
    EXPECT_EQ(actions, 1);

    harness.pointerDown(centre);
    harness.pointerDragged(Point{99, 99});
    harness.pointerUp(Point{99, 99});
    EXPECT_EQ(actions, 1);

    // Back over the button before the release counts again.
    harness.pointerDown(centre);
    harness.pointerDragged(Point{99, 99});
    harness.pointerDragged(centre);
    harness.pointerUp(centre);
    EXPECT_EQ(actions, 2);
    EXPECT_TRUE(harness.click("Save"));
    EXPECT_EQ(actions, 3);
}

TEST_F(InputTest, AButtonDrawsPressedWhileThePressIsOverIt) {
    ViewHarness harness(button("Save", [] {}).frame(80, 30), sizedHarness({100, 100}));
    const Rect frame = harness.find("Save")->frame();
    const Point inside{frame.minX() + 6, frame.midY()};
    const Rgba8 idle = harness.render().pixel(static_cast<int>(inside.x), static_cast<int>(inside.y));
    harness.pointerDown(Point{frame.midX(), frame.midY()});
    const Rgba8 pressed = harness.render().pixel(static_cast<int>(inside.x), static_cast<int>(inside.y));
    EXPECT_LT(pressed.r, idle.r);
    harness.pointerUp(Point{frame.midX(), frame.midY()});
    EXPECT_EQ(harness.render().pixel(static_cast<int>(inside.x), static_cast<int>(inside.y)), idle);

    const AccessibilityNode tree = harness.accessibility();
    const AccessibilityNode* element = tree.find("Save");
    ASSERT_NE(element, nullptr);
    EXPECT_TRUE(element->traits.contains(AccessibilityTrait::button));
}

TEST_F(InputTest, ADragBeginsPastItsMinimumDistanceAndKeepsThePressOutsideTheGraph) {
    std::vector<DragValue> changes;
    std::vector<DragValue> ends;
    DragGesture drag;
    drag.minimumDistance = 5;
    drag.onChanged = [&](const DragValue& value) { changes.push_back(value); };
    drag.onEnded = [&](const DragValue& value) { ends.push_back(value); };
    ViewHarness harness(hstack({spacer(), square(kRed, 20).gesture(drag)}).frame(100, 20),
                        sizedHarness({100, 100}));
    // The square stands at x 80...100, y 40...60.

    harness.pointerDown(Point{85, 45});
    harness.pointerDragged(Point{87, 46});  // under the minimum: no drag yet
    EXPECT_TRUE(changes.empty());
    harness.pointerDragged(Point{95, 45});
    harness.pointerDragged(Point{400, -30});  // far outside the graph
    harness.pointerUp(Point{400, -30});
    ASSERT_EQ(changes.size(), 2u);
    ASSERT_EQ(ends.size(), 1u);
    // Local coordinates count from the square's own corner.
    EXPECT_EQ(changes[0].startLocation, (Point{5, 5}));
    EXPECT_EQ(changes[0].location, (Point{15, 5}));
    EXPECT_EQ(ends[0].translation, (Size{315, -75}));
    EXPECT_EQ(ends[0].screenLocation, (Point{400, -30}));

    // A press that never travels far enough is no drag.
    harness.pointerDown(Point{85, 45});
    harness.pointerUp(Point{86, 45});
    EXPECT_EQ(ends.size(), 1u);
}

TEST_F(InputTest, DragLocationsInTheGraphsSpace) {
    std::vector<DragValue> ends;
    DragGesture drag;
    drag.coordinateSpace = CoordinateSpace::global();
    drag.onEnded = [&](const DragValue& value) { ends.push_back(value); };
    ViewHarness harness(square(kRed, 20).gesture(drag), sizedHarness({100, 100}));
    harness.drag(Point{45, 45}, Point{80, 50});
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].startLocation, (Point{45, 45}));
    EXPECT_EQ(ends[0].location, (Point{80, 50}));
}

TEST_F(InputTest, ATapSaysWhereItLandedInANamedSpace) {
    std::vector<Point> taps;
    // The tapped square stands 10 points into a 60-point area named "area", itself centred in the graph.
    ViewHarness harness(
        zstack(Alignment::topLeading(),
               {square(kRed, 30)
                    .onTapGesture(CoordinateSpace::named("area"), [&](Point at) { taps.push_back(at); })
                    .padding(10)})
            .frame(60, 60, Alignment::topLeading())
            .coordinateSpace("area"),
        sizedHarness({100, 100}));
    harness.click(Point{35, 40});
    harness.click(Point{75, 75});  // outside the square
    EXPECT_EQ(taps, (std::vector<Point>{{15, 20}}));
}

TEST_F(InputTest, APressThatNeverBecameADragIsAClickOfTheViewAround) {
    int ends = 0;
    DragGesture drag;
    drag.minimumDistance = 3;
    drag.onEnded = [&](const DragValue&) { ++ends; };
    ViewHarness harness(tapped(square(kRed, 20).gesture(drag), "tile"), sizedHarness({100, 100}));
    harness.click(Point{50, 50});
    EXPECT_EQ(taps["tile"], 1);
    EXPECT_EQ(ends, 0);
    // A drag is no click.
    harness.drag(Point{45, 45}, Point{55, 45});
    EXPECT_EQ(taps["tile"], 1);
    EXPECT_EQ(ends, 1);
}

TEST_F(InputTest, HoverEntersOuterViewsFirstAndLeavesInnerViewsFirst) {
    std::vector<std::string> events;
    auto watch = [&](View view, std::string name) {
        return view.onHover(
            [&events, name](bool inside) { events.push_back(name + (inside ? " in" : " out")); });
    };
    ViewHarness harness(
        watch(zstack({color(kBlue), watch(square(kRed, 20), "inner")}).frame(60, 60), "outer"),
        sizedHarness({100, 100}));
    harness.hover(Point{25, 25});  // in the outer view only
    harness.hover(Point{50, 50});  // into the inner one
    harness.hover(Point{51, 50});  // no change
    harness.hover(Point{5, 5});    // out of both
    harness.hover(Point{50, 50});
    harness.hoverOut();
    EXPECT_EQ(events, (std::vector<std::string>{"outer in", "inner in", "inner out", "outer out", "outer in",
                                                "inner in", "inner out", "outer out"}));
}

TEST_F(InputTest, ADoubleTapActsOnTheSecondClick) {
    int singles = 0;
    int doubles = 0;
    ViewHarness harness(square(kRed, 40).onTapGesture(2, [&] { ++doubles; }).onTapGesture([&] { ++singles; }),
                        sizedHarness({100, 100}));
    harness.click(Point{50, 50}, 0, 1);
    EXPECT_EQ(doubles, 0);
    harness.click(Point{50, 50}, 0, 2);
    EXPECT_EQ(doubles, 1);
    // The inner double tap takes every press; the outer single tap never hears of them.
    EXPECT_EQ(singles, 0);
}

TEST_F(InputTest, APressWhoseViewLeavesIsDropped) {
    State<bool> shown{true};
    int actions = 0;
    struct Toggling {
        Binding<bool> shown;
        int* actions;
        View body() const {
            return when(shown.get(), button("Go", [count = actions] { ++*count; }).frame(60, 30));
        }
    };
    ViewHarness harness(Toggling{shown.binding(), &actions}, sizedHarness({100, 100}));
    harness.pointerDown(Point{50, 50});
    shown.set(false);
    harness.update();
    harness.pointerUp(Point{50, 50});
    EXPECT_EQ(actions, 0);
}

}  // namespace
}  // namespace ombrix::ui
