// The page bar under a paged grid: its arrows, the dots or the counter by the room it has, and the
// page turns it hands the model, by the pointer and by VoiceOver.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "panel/panel_page_bar.h"
#include "panel_model_fixture.h"
#include "ui/button.h"
#include "ui/view_harness.h"

namespace ombrix {
namespace {
namespace panel_page_bar_test {

// Every helper goes through `makeHiddenApps`, so each call rebuilds the world and model from
// scratch.
class PanelPageBarTest : public PanelModelTest {
public:
    // `pages` hidden apps, one per page of a 1 × 1 grid paging along `axis`.
    void makePages(int pages, PanelAxis axis = PanelAxis::horizontal) {
        // A 1 × 1 grid paged on overflow puts one hidden app on each page, so the page count
        // equals `pages`.
        makeHiddenApps("page", pages, [&](LayoutChoice& main) {
            main.fixedGrid = GridShape{1, 1};
            main.overflow = PanelOverflow::pages;
            main.pageAxis = axis;
        });
        ASSERT_EQ(model->plan().pageCount, pages);
    }

    std::unique_ptr<ui::ViewHarness> barOf(double width) {
        // The harness is exactly `width` × `kHeight`, and `update` lays the bar out once before
        // any query.
        auto harness = std::make_unique<ui::ViewHarness>(
            ui::View(PanelPageBar{.model = model}).frame(width, PanelPageBar::kHeight),
            ui::ViewHarness::Options{.size = Size{width, PanelPageBar::kHeight}});
        harness->update();
        return harness;
    }
};

TEST_F(PanelPageBarTest, TheArrowsAreDisabledAtTheEnds) {
    makePages(5);
    struct Case {
        int64_t page;
        bool previous;
        bool next;
    };
    // `performAction` returns false on a disabled arrow, and the page stays. For example, at page
    // 0 "Previous page" fails and the page stays 0, while at page 4 it turns to 3 with animation.
    for (const Case& c : {Case{0, false, true}, Case{2, true, true}, Case{4, true, false}}) {
        SCOPED_TRACE(c.page);
        // Showing a page without animation clears the animation flag, so `animatesPageTurn`
        // afterwards reflects only the arrow.
        model->showPage(c.page, false);
        auto harness = barOf(200);
        EXPECT_EQ(harness->performAction("Previous page"), c.previous);
        EXPECT_EQ(model->currentPage(), c.previous ? c.page - 1 : c.page);
        EXPECT_EQ(model->animatesPageTurn(), c.previous);
        // Goes back to `c.page` so that "Next page" starts from the same page as "Previous page"
        // did.
        model->showPage(c.page, false);
        runUntilIdle();
        EXPECT_EQ(harness->performAction("Next page"), c.next);
        EXPECT_EQ(model->currentPage(), c.next ? c.page + 1 : c.page);
    }
}

TEST_F(PanelPageBarTest, TheIndicatorShowsDotsWhenTheyFitElseTheCounterElseNothing) {
    enum class Shows { dots, counter, nothing };
    struct Case {
        int pages;
        double width;
        Shows shows;
    };
    // By these numbers, dots fit when the width is at least 44 points plus 12 per page. Ten pages
    // need 164 and fall to the counter at 163, and two pages need 68. Eleven pages never offer
    // dots, and 54 points leave room for nothing.
    const Case cases[] = {
        {10, 44 + 120, Shows::dots},   {10, 44 + 119, Shows::counter}, {11, 400, Shows::counter},
        {11, 44 + 10, Shows::nothing}, {2, 44 + 24, Shows::dots},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} pages in {} points", c.pages, c.width));
        makePages(c.pages);
        auto harness = barOf(c.width);
        std::optional<ui::ViewNode> indicator = harness->findKind("FirstThatFits");
        ASSERT_TRUE(indicator);
        // Without dots (more than ten pages) the counter comes first.
        const int offset = c.pages <= PanelPageBar::kMaxDots ? 0 : 1;
        // `chosen` indexes the alternatives the bar offers. With dots they are dots 0, counter 1
        // and nothing 2; without dots, counter 0 and nothing 1. For example, eleven pages showing
        // nothing give 2 − 1 = 1.
        EXPECT_EQ(indicator->property("chosen"), std::to_string(static_cast<int>(c.shows) - offset));
        // The arrows keep their room whatever the indicator shows.
        std::optional<ui::ViewNode> next = harness->find("Next page");
        ASSERT_TRUE(next);
        EXPECT_EQ(next->frame().width(), PanelPageBar::kArrowSide);
    }
}

TEST_F(PanelPageBarTest, ADotTurnsStraightToItsPage) {
    makePages(5);
    auto harness = barOf(200);
    // Seven buttons are the previous arrow, five dots and the next arrow. Index 4 is then the
    // fourth dot, which stands for page 3.
    std::vector<ui::ViewNode> buttons = harness->findAll<ui::Button>();
    ASSERT_EQ(buttons.size(), 7U);
    const Rect fourth = buttons[4].frame();
    EXPECT_EQ(fourth.width(), PanelPageBar::kDotWidth);
    harness->click(Point{fourth.midX(), fourth.midY()});
    runUntilIdle();
    EXPECT_EQ(model->currentPage(), 3);
    EXPECT_TRUE(model->animatesPageTurn());
    // The current page's dot asks for the same page, which the model leaves as it is.
    harness->click(Point{fourth.midX(), fourth.midY()});
    runUntilIdle();
    EXPECT_EQ(model->currentPage(), 3);
}

TEST_F(PanelPageBarTest, VoiceOverReadsThePageAndAdjustsIt) {
    makePages(5);
    model->showPage(1, false);
    auto harness = barOf(200);
    // VoiceOver sees one "Pages" element whose value counts from 1 and which has no children, so
    // the dots are not read one by one.
    const ui::AccessibilityNode tree = harness->accessibility();
    const ui::AccessibilityNode* pages = tree.find("Pages");
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->value, "Page 2 of 5");
    EXPECT_TRUE(pages->children.empty());
    // From page 1, an increment goes to 2 and two decrements come back to 0.
    EXPECT_TRUE(harness->increment("Pages"));
    runUntilIdle();
    EXPECT_EQ(model->currentPage(), 2);
    EXPECT_TRUE(harness->decrement("Pages"));
    runUntilIdle();
    EXPECT_TRUE(harness->decrement("Pages"));
    runUntilIdle();
    EXPECT_EQ(model->currentPage(), 0);
}

TEST_F(PanelPageBarTest, TheArrowsPointAlongThePagingAxis) {
    for (const PanelAxis axis : {PanelAxis::horizontal, PanelAxis::vertical}) {
        SCOPED_TRACE(axis == PanelAxis::vertical ? "vertical" : "horizontal");
        makePages(3, axis);
        auto harness = barOf(200);
        std::vector<std::string> symbols;
        // Symbols are collected in tree order, so the previous arrow's comes before the next
        // arrow's.
        for (const ui::ViewNode& symbol : harness->root().findAllKind("Symbol")) {
            symbols.push_back(symbol.property("symbol").value_or(""));
        }
        const std::vector<std::string> expected =
            axis == PanelAxis::vertical ? std::vector<std::string>{"chevron.up", "chevron.down"}
                                        : std::vector<std::string>{"chevron.left", "chevron.right"};
        EXPECT_EQ(symbols, expected);
    }
}

}  // namespace panel_page_bar_test
}  // namespace
}  // namespace ombrix
