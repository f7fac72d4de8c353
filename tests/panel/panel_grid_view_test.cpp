// The panel's grid over a live panel model: slots in their layout, the pager and the horizontal scroll
// kept in step with the model's page without feeding back, a new focus scrolled into view, the scroll
// requests, and the scroll indicators by the system's scroller style.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "panel/add_cell_view.h"
#include "panel/panel_grid_view.h"
#include "panel_model_fixture.h"
#include "ui/primitives.h"
#include "ui/view_harness.h"

namespace ombrix {
namespace {
namespace panel_grid_view_test {

// Fixture that builds a grid-laid panel model and hosts PanelGridView over it; every helper reads
// sizes from the model's current plan, so call makeGrid before harnessFor or pageWidth.
class PanelGridViewTest : public PanelModelTest {
public:
    // `count` hidden apps in a fixed grid of `columns` × `rows` that overflows as `overflow` says.
    void makeGrid(int count, int64_t columns, int64_t rows, PanelOverflow overflow, bool showsAdd = false,
                  PanelAxis axis = PanelAxis::horizontal) {
        // The lambda edits the main layout choice: a fixed shape, the overflow kind and the axis
        // along which pages follow one another.
        makeHiddenApps(
            "grid", count,
            [&](LayoutChoice& main) {
                main.fixedGrid = GridShape{columns, rows};
                main.overflow = overflow;
                main.pageAxis = axis;
            },
            showsAdd);
    }

    // The grid in the viewport the root view gives it, each cell a plain square named by its position.
    std::unique_ptr<ui::ViewHarness> harnessFor(bool reduceMotion = false) {
        // Frame and viewport are both span(columns) by span(rows), so the viewport shows exactly
        // one page and one page turn moves the offset by pageWidth().
        const PanelGridPlan& plan = model->plan();
        ui::EnvironmentValues environment;
        environment.accessibilityReduceMotion = reduceMotion;
        auto harness = std::make_unique<ui::ViewHarness>(
            ui::View(PanelGridView{.model = model,
                                   .makeCell =
                                       [](const ObservedPanelCell&, int64_t index) {
                                           // Each cell is labelled "cell N" by its slot index; the
                                           // tests find cells and read their frames through these
                                           // labels.
                                           return ui::color(ui::ShapeStyle::secondary())
                                               .accessibilityIdentifier(fmt::format("cell {}", index));
                                       }})
                .frame(pageWidth(), plan.span(plan.shape.rows, plan.grid.cell), ui::Alignment::topLeading()),
            ui::ViewHarness::Options{.size = Size{pageWidth(), plan.span(plan.shape.rows, plan.grid.cell)},
                                     .environment = environment});
        // Lays the tree out once so that callers can query nodes straight away.
        harness->update();
        return harness;
    }

    // Width of one page of `columns` cells; the tests also use it as the scroll offset expected
    // after a one-page turn.
    double pageWidth() const {
        return model->plan().span(model->plan().shape.columns, model->plan().grid.cell);
    }

    // EXPECT_TRUE records a missing scroll view without stopping the test, and the empty node
    // keeps the caller running.
    static ui::ViewNode scrollViewOf(ui::ViewHarness& harness) {
        std::optional<ui::ViewNode> scroll = harness.findKind("ScrollView");
        EXPECT_TRUE(scroll);
        return scroll.value_or(ui::ViewNode());
    }
    static double offsetX(const ui::ViewNode& scroll) {
        // A missing property parses as NaN, which compares unequal to every value, so the check
        // fails rather than passing as 0.
        return std::stod(scroll.property("offsetX").value_or("nan"));
    }
    static double offsetY(const ui::ViewNode& scroll) {
        return std::stod(scroll.property("offsetY").value_or("nan"));
    }
    // Pages carry view ids equal to their page number; this is true when any "frame" animation on
    // that page used `curve`, and false when the page node is absent.
    static bool pageFrameAnimated(ui::ViewHarness& harness, int64_t page, ui::Animation::Curve curve) {
        std::optional<ui::ViewNode> node = harness.findId(ui::ViewId(page));
        if (!node) {
            return false;
        }
        for (const ui::AnimationRecord& record : node->animations()) {
            if (record.property == "frame" && record.animation.curve() == curve) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(PanelGridViewTest, SlotsFillRowsFromTheTopLeadingCornerAndTheAddCellFollowsTheLastCell) {
    // Four cells plus the add cell make 5 slots in a 3×2 grid of 6, so nothing overflows and there
    // is a single page.
    makeGrid(4, 3, 2, PanelOverflow::pages, true);
    ASSERT_EQ(model->plan().overflow.kind, PanelGridPlan::Overflow::Kind::none);
    auto harness = harnessFor();
    const PanelLayout& grid = model->plan().grid;
    const double step = grid.cell + grid.spacing;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        std::optional<ui::ViewNode> cell = harness->findIdentifier(fmt::format("cell {}", i));
        ASSERT_TRUE(cell);
        // Slots fill row by row: for i = 3, column 3 % 3 = 0 and row 3 / 3 = 1, so the origin is
        // (padding, padding + step).
        EXPECT_EQ(cell->frame(),
                  Rect(grid.padding + step * (i % 3), grid.padding + step * (i / 3), grid.cell, grid.cell));
    }
    std::optional<ui::ViewNode> add = harness->find<AddCellView>();
    ASSERT_TRUE(add);
    // The add cell takes slot 4, which is column 1 of row 1.
    EXPECT_EQ(add->frame().origin, (Point{grid.padding + step, grid.padding + step}));
    // Focus index 4 names the add slot; index 5 lies past every slot and maps to no id.
    EXPECT_EQ(PanelGridSlot::idForFocus(*model, 4), PanelGridSlot::addID());
    EXPECT_EQ(PanelGridSlot::idForFocus(*model, 5), std::nullopt);
}

TEST_F(PanelGridViewTest, ASwipeTurnsTheModelWithoutAnimationAndItsPageChangeScrollsNothingMore) {
    // Eight cells in a 2×2 grid make two pages of four.
    makeGrid(8, 2, 2, PanelOverflow::pages);
    ASSERT_TRUE(model->plan().overflow.isPages(PanelAxis::horizontal));
    ASSERT_EQ(model->plan().pageCount, 2);
    // The model's last turn was animated; the swipe's is not.
    model->showPage(1, true);
    model->showPage(0, true);
    auto harness = harnessFor();
    ui::ViewNode scroll = scrollViewOf(*harness);
    EXPECT_EQ(scroll.property("paging"), "true");
    EXPECT_EQ(scroll.property("horizontalIndicators"), "never");

    // Scrolling the pager by one page width stands for the swipe to page 1.
    harness->scroll(scroll, Point{pageWidth(), 0});
    runUntilIdle();
    harness->update();
    EXPECT_EQ(model->currentPage(), 1);
    EXPECT_FALSE(model->animatesPageTurn());
    // The offset stays where the swipe left it, and no spring on page 1 shows that the model's
    // page change did not start a second scroll.
    EXPECT_EQ(offsetX(scroll), pageWidth());
    EXPECT_FALSE(pageFrameAnimated(*harness, 1, ui::Animation::Curve::spring));
    // Only the page in view is seen by VoiceOver.
    EXPECT_FALSE(harness->findIdentifier("cell 0"));
    EXPECT_TRUE(harness->findIdentifier("cell 4"));
}

TEST_F(PanelGridViewTest, APageTurnScrollsThePagerWithASpringOnlyWhenAnimatedAndMotionIsAllowed) {
    struct Case {
        const char* name;
        bool animated;
        bool reduceMotion;
        bool springs;
    };
    // A spring is expected only when the turn is animated and Reduce Motion is off; the other two
    // cases still land on page 1.
    const Case cases[] = {
        {"animated", true, false, true},
        {"not animated", false, false, false},
        {"under Reduce Motion", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh model and harness for each case, so every case starts on page 0.
        makeGrid(8, 2, 2, PanelOverflow::pages);
        auto harness = harnessFor(c.reduceMotion);
        model->showPage(1, c.animated);
        runUntilIdle();
        harness->update();
        EXPECT_EQ(offsetX(scrollViewOf(*harness)), pageWidth());
        EXPECT_EQ(pageFrameAnimated(*harness, 1, ui::Animation::Curve::spring), c.springs);
        EXPECT_EQ(model->currentPage(), 1);
    }
}

TEST_F(PanelGridViewTest, AVerticalPagerPagesDownward) {
    makeGrid(8, 2, 2, PanelOverflow::pages, false, PanelAxis::vertical);
    ASSERT_TRUE(model->plan().overflow.isPages(PanelAxis::vertical));
    auto harness = harnessFor();
    model->showPage(1, false);
    runUntilIdle();
    harness->update();
    const ui::ViewNode scroll = scrollViewOf(*harness);
    EXPECT_EQ(scroll.property("axes"), "vertical");
    // One vertical page is the height of two rows, so page 1 sits one page height down.
    EXPECT_EQ(offsetY(scroll), model->plan().span(2, model->plan().grid.cell));
}

TEST_F(PanelGridViewTest, UnderAHorizontalScrollTheFocusScrollsOnlyToAnotherPage) {
    // Seven cells plus the add cell fill 8 slots, two 2×2 pages side by side in one horizontal
    // scroll.
    makeGrid(7, 2, 2, PanelOverflow::scrollHorizontal, true);
    ASSERT_EQ(model->plan().overflow.kind, PanelGridPlan::Overflow::Kind::scrollHorizontal);
    auto harness = harnessFor();
    const ui::ViewNode scroll = scrollViewOf(*harness);
    EXPECT_EQ(model->scrollOffset(), (Point{0, 0}));

    // Slot 1 is on the first page, so the offset does not move.
    model->setFocusedIndex(1);
    runUntilIdle();
    harness->update();
    EXPECT_EQ(offsetX(scroll), 0);
    // The add slot (the eighth) lies on the second page like any cell.
    model->setFocusedIndex(7);
    runUntilIdle();
    harness->update();
    EXPECT_EQ(offsetX(scroll), pageWidth());
    // The move to the second page is a spring, recorded on page 0's frame.
    EXPECT_TRUE(pageFrameAnimated(*harness, 0, ui::Animation::Curve::spring));
    // The offset reached the model, whose page follows it.
    runUntilIdle();
    EXPECT_EQ(model->scrollOffset().x, pageWidth());
    EXPECT_EQ(model->currentPage(), 1);
}

TEST_F(PanelGridViewTest, UnderAVerticalScrollTheFocusedSlotComesIntoViewAndAFocusBeyondTheSlotsStays) {
    // Twelve cells in two columns make six rows, of which the viewport shows two.
    makeGrid(12, 2, 2, PanelOverflow::scrollVertical);
    ASSERT_EQ(model->plan().overflow.kind, PanelGridPlan::Overflow::Kind::scrollVertical);
    auto harness = harnessFor();
    const ui::ViewNode scroll = scrollViewOf(*harness);
    EXPECT_EQ(scroll.property("verticalIndicators"), "automatic");
    // Index 12 is past the last slot (0–11, with no add cell), so the scroll stays at 0.
    model->setFocusedIndex(12);
    runUntilIdle();
    harness->update();
    EXPECT_EQ(offsetY(scroll), 0);
    model->setFocusedIndex(11);
    runUntilIdle();
    harness->update();
    const PanelLayout& grid = model->plan().grid;
    const Rect cell = harness->findIdentifier("cell 11")->frame();
    EXPECT_GT(offsetY(scroll), 0);
    // Cell frames are read in viewport terms, so a bottom edge no lower than the two-row height
    // means cell 11 is fully in view.
    EXPECT_LE(cell.maxY(), model->plan().span(2, grid.cell));
}

TEST_F(PanelGridViewTest, AScrollRequestActsAgainForTheSameOffsetAndJumpsUnderReduceMotion) {
    for (const bool reduceMotion : {false, true}) {
        SCOPED_TRACE(reduceMotion);
        makeGrid(12, 2, 2, PanelOverflow::scrollVertical);
        auto harness = harnessFor(reduceMotion);
        const ui::ViewNode scroll = scrollViewOf(*harness);
        // An animated request to (0, 40): the view should scroll there and report the offset back
        // to the model.
        model->requestScroll(Point{0, 40}, true);
        runUntilIdle();
        harness->update();
        EXPECT_EQ(offsetY(scroll), 40);
        EXPECT_EQ(model->scrollOffset().y, 40);
        // The request eases out over kRequestDuration unless Reduce Motion is on, in which case it
        // jumps.
        bool eased = false;
        for (const ui::AnimationRecord& record : harness->findIdentifier("cell 0")->animations()) {
            eased =
                eased || record.animation == ui::Animation::easeOut(PanelScrollTracking::kRequestDuration);
        }
        EXPECT_EQ(eased, !reduceMotion);

        // After the user scrolls back to 0, a request for the same 40 must act again even though
        // it equals the previous request's offset.
        harness->scroll(scroll, Point{0, 0});
        runUntilIdle();
        model->requestScroll(Point{0, 40}, false);
        runUntilIdle();
        harness->update();
        EXPECT_EQ(offsetY(scroll), 40);
    }
}

TEST_F(PanelGridViewTest, LegacyScrollBarsHideTheGridsIndicators) {
    makeGrid(12, 2, 2, PanelOverflow::scrollVertical);
    // Legacy scroller style turns off both indicators, including the vertical one that is
    // otherwise automatic.
    world->setScrollerStyle(ScrollerStyle::legacy);
    auto harness = harnessFor();
    const ui::ViewNode scroll = scrollViewOf(*harness);
    EXPECT_EQ(scroll.property("verticalIndicators"), "never");
    EXPECT_EQ(scroll.property("horizontalIndicators"), "never");
}

}  // namespace panel_grid_view_test
}  // namespace
}  // namespace ombrix
