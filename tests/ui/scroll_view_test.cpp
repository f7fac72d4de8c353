// Scroll views: offsets, positions by id and by offset, paging, margins and callbacks.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_runtime.h"
#include "ui/containers.h"
#include "ui/primitives.h"
#include "ui/state.h"
#include "ui/view_harness.h"

namespace ombrix::ui {
namespace {
namespace scroll_view_test {

// Twenty rows of 20 points in a viewport 100 points high.
struct Rows {
    std::shared_ptr<std::vector<std::pair<Point, Point>>> offsets;
    // Bound to the scroll view, so writes to it move the view.
    State<ScrollPosition> position{};
    View body() const {
        std::vector<int> ids;
        // The ids 0 to 19 also serve as row ids, so ViewId(i) finds row i.
        for (int i = 0; i < 20; ++i) {
            ids.push_back(i);
        }
        // Leading-aligned with no spacing: row i spans y 20i to 20i + 20, and the content is 400
        // high.
        View rows = vstack(HorizontalAlignment::leading, 0.0,
                           {forEach(
                               ids, [](int i) { return i; },
                               [](int i) { return text("row " + std::to_string(i)).frame(80, 20); })});
        // A 100-point viewport over 400 points of content allows offsets from 0 to 300.
        return scrollView(Axes::vertical, rows)
            .scrollPosition(position.binding())
            .scrollIndicators(ScrollIndicatorVisibility::never)
            .onScrollOffsetChange(
                [offsets = offsets](Point before, Point after) { offsets->emplace_back(before, after); })
            .frame(100, 100);
    }
};

// Four pages of 100 points side by side, paging.
struct Pages {
    State<std::optional<ViewId>> page{};
    View body() const {
        // Four 100-wide pages with no spacing: 400 points in all, with page i starting at x 100i.
        View strip = hstack(VerticalAlignment::center, 0.0,
                            {forEach(
                                std::vector<int>{0, 1, 2, 3}, [](int i) { return i; },
                                [](int i) { return text("page " + std::to_string(i)).frame(100, 50); })});
        return scrollView(Axes::horizontal, strip)
            .scrollTargetBehavior(ScrollTargetBehavior::paging)
            .scrollPosition(page.binding())
            .frame(100, 50);
    }
};

class ScrollViewTest : public testing::RuntimeTest {
protected:
    // The offset is a string property of the node, parsed as a double.
    static double offsetY(const ViewNode& scroll) { return std::stod(*scroll.property("offsetY")); }
    static double offsetX(const ViewNode& scroll) { return std::stod(*scroll.property("offsetX")); }
};

TEST_F(ScrollViewTest, ThePersonScrollsWithinTheContent) {
    auto offsets = std::make_shared<std::vector<std::pair<Point, Point>>>();
    ViewHarness harness(Rows{offsets});
    const ViewNode scroll = *harness.findKind("ScrollView");
    EXPECT_EQ(scroll.frame().size, (Size{100, 100}));
    EXPECT_EQ(*scroll.property("contentHeight"), "400");
    EXPECT_EQ(*scroll.property("verticalIndicators"), "never");
    EXPECT_EQ(harness.findId(0)->frame().minY(), scroll.frame().minY());

    // scroll sets an absolute offset, not a delta: 50, then 1000 clamped to 300, then -40 clamped
    // to 0.
    harness.scroll(scroll, Point{0, 50});
    EXPECT_EQ(offsetY(scroll), 50);
    // Row 3 starts at 60, so at offset 50 it sits 10 below the top.
    EXPECT_EQ(harness.findId(3)->frame().minY(), scroll.frame().minY() + 10);
    harness.scroll(scroll, Point{0, 1000});  // clamped to the content's end
    EXPECT_EQ(offsetY(scroll), 300);
    harness.scroll(scroll, Point{0, -40});
    EXPECT_EQ(offsetY(scroll), 0);
    runUntilIdle();
    // Told after each change, never for the first offset.
    EXPECT_EQ(*offsets, (std::vector<std::pair<Point, Point>>{
                            {{0, 0}, {0, 50}}, {{0, 50}, {0, 300}}, {{0, 300}, {0, 0}}}));
}

TEST_F(ScrollViewTest, PositionsScrollByOffsetAndByIdWithTheLeastMovement) {
    ViewHarness harness(Rows{std::make_shared<std::vector<std::pair<Point, Point>>>()});
    const ViewNode scroll = *harness.findKind("ScrollView");
    // The hosted state, so each request below acts on the position bound to the view.
    const State<ScrollPosition>& position = harness.find<Rows>()->value<Rows>()->position;
    struct Step {
        const char* name;
        std::function<void(ScrollPosition&)> request;
        double offset;
    };
    // The viewport shows offset to offset + 100. Row 10 spans 200 to 220, below 30 to 130, so its
    // bottom goes to the bottom at 120. Row 8, at 160 to 180, is already in sight. Row 2, at 40 to
    // 60, is above, so its top goes to 40. Centring row 10 puts its middle, 210, 50 below the top,
    // giving 160. Row 1 centred wants -20 and row 19 wants 340, clamped to 0 and 300.
    const Step steps[] = {
        {"to an offset",
         [](ScrollPosition& p) {
             p.scrollTo(Point{0, 30});
         },
         30},
        {"to a row below: its bottom edge to the bottom", [](ScrollPosition& p) { p.scrollTo(ViewId(10)); },
         120},
        {"to a row in sight: no movement", [](ScrollPosition& p) { p.scrollTo(ViewId(8)); }, 120},
        {"to a row above: its top edge to the top", [](ScrollPosition& p) { p.scrollTo(ViewId(2)); }, 40},
        {"to an unknown id: no movement", [](ScrollPosition& p) { p.scrollTo(ViewId(99)); }, 40},
        {"a row centred", [](ScrollPosition& p) { p.scrollTo(ViewId(10), UnitPoint::center()); }, 160},
        {"a row centred near the top stops at the top",
         [](ScrollPosition& p) { p.scrollTo(ViewId(1), UnitPoint::center()); }, 0},
        {"a row centred near the end stops at the end",
         [](ScrollPosition& p) { p.scrollTo(ViewId(19), UnitPoint::center()); }, 300},
        {"to the same offset again acts again",
         [](ScrollPosition& p) {
             p.scrollTo(Point{0, 30});
         },
         30},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // A person's scroll to 200 first moves the view away, so a request equal to the first step
        // must still bring it back to 30.
        if (std::string(step.name) == "to the same offset again acts again") {
            harness.scroll(scroll, Point{0, 200});
        }
        position.modify(step.request);
        runUntilIdle();
        EXPECT_EQ(offsetY(scroll), step.offset);
    }
}

TEST_F(ScrollViewTest, APagingViewRestsOnPagesAndReportsThePageInSight) {
    ViewHarness harness(Pages{});
    const ViewNode scroll = *harness.findKind("ScrollView");
    const State<std::optional<ViewId>>& page = harness.find<Pages>()->value<Pages>()->page;
    runUntilIdle();
    EXPECT_EQ(page.get(), std::optional<ViewId>(ViewId(0)));

    // Setting the page brings its left edge to the viewport's left edge: page 2 at x 200.
    page.set(ViewId(2));
    runUntilIdle();
    EXPECT_EQ(offsetX(scroll), 200);

    // From 200 the person scrolls to 130, and the view settles on 100, the page edge nearest 130,
    // reporting page 1.
    harness.scroll(scroll, Point{130, 0});
    runUntilIdle();
    EXPECT_EQ(offsetX(scroll), 100);
    EXPECT_EQ(page.get(), std::optional<ViewId>(ViewId(1)));
    EXPECT_EQ(*scroll.property("paging"), "true");
}

TEST_F(ScrollViewTest, ContentMarginsInsetTheContentAndExtendTheRange) {
    // The 2s on the first and third sides act as top and bottom margins, as the checks show.
    const View view =
        scrollView(Axes::vertical, color(render::Color{1, 0, 0, 1}).frame(50, 200).id("content"))
            .contentMargins(EdgeInsets{2, 0, 2, 0})
            .frame(60, 100);
    ViewHarness harness(view);
    const ViewNode scroll = *harness.findKind("ScrollView");
    EXPECT_EQ(harness.findId("content")->frame().minY(), scroll.frame().minY() + 2);
    harness.scroll(scroll, Point{0, 500});
    // The range grows by both margins: 200 + 2 + 2 minus the 100-point viewport gives 104.
    EXPECT_EQ(offsetY(scroll), 104);
    // At the end of the range, the bottom margin stays below the content.
    EXPECT_EQ(harness.findId("content")->frame().maxY(), scroll.frame().maxY() - 2);
}

}  // namespace scroll_view_test
}  // namespace
}  // namespace ombrix::ui
