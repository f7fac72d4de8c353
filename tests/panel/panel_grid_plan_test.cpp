/*
 * Checks PanelGridPlan against tables of expected values: the list and grid metrics of each cell
 * size, the automatic row count and overflow kind, and the shape, page count, page bar and size a
 * plan builds from its count, layout, search band, frozen shape, minimum width and available room.
 * It then probes built plans: where each slot lies and which slots a page, column or row holds
 * under each overflow, which slot and side a dropped point lands on, and which slot a focus move
 * reaches. Every plan comes from the helpers below, and each test builds its own plans, so no
 * state is shared between tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "panel/panel_grid_plan.h"

namespace ombrix {
namespace {
namespace panel_grid_plan_test {

using Plan = PanelGridPlan;
using Move = PanelFocusMove;
using Overflow = PanelGridPlan::Overflow;
using Shape = PanelGridPlan::Shape;

// Fed in as available room to show how a plan treats unbounded and meaningless sizes.
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Defaults to vertical scrolling, pages side by side and an automatic shape.
LayoutChoice grid(PanelOverflow overflow = PanelOverflow::scrollVertical,
                  PanelAxis axis = PanelAxis::horizontal, std::optional<GridShape> fixed = std::nullopt) {
    LayoutChoice layout;
    layout.style = PanelStyle::grid;
    layout.overflow = overflow;
    layout.pageAxis = axis;
    layout.fixedGrid = fixed;
    return layout;
}

LayoutChoice list() {
    LayoutChoice layout;
    layout.style = PanelStyle::list;
    return layout;
}

// A plan with no search band, no frozen shape and no minimum width, so only the available room
// varies.
Plan plan(int64_t count, const LayoutChoice& layout, std::optional<Size> available = std::nullopt) {
    return Plan(count, layout, false, std::nullopt, 0, available);
}

// 7 slots in 3 columns of 2 rows (3 rows for the flat one).
Plan sevenInThreeColumns(PanelOverflow overflow, PanelAxis axis = PanelAxis::horizontal, int64_t rows = 2) {
    // With 3 rows a page holds 9, so the flat plan's 7 slots fit and nothing overflows; with 2
    // rows they fill a page of 6 and leave slot 6 alone.
    return plan(7, grid(overflow, axis, GridShape{3, rows}));
}

// Each size fixes a row height, list icon and list width, and a cell and grid icon; the remaining
// numbers stay the same across all three sizes.
TEST(PanelGridPlanTest, Metrics) {
    struct Case {
        PanelCellSize size;
        double rowHeight, listIcon, listWidth, cell, gridIcon;
    };
    const Case cases[] = {
        {PanelCellSize::small, 24, 16, 220, 30, 18},
        {PanelCellSize::medium, 28, 20, 260, 36, 22},
        {PanelCellSize::large, 36, 26, 300, 44, 28},
    };
    for (const Case& c : cases) {
        const PanelListMetrics metrics = PanelListMetrics::of(c.size);
        EXPECT_EQ(metrics, (PanelListMetrics{c.rowHeight, c.listIcon, c.listWidth, 2, 6}));
        EXPECT_EQ(PanelLayout::of(c.size), (PanelLayout{c.cell, c.gridIcon, 4, 8, 5, 6}));
    }
    // A large plan carries both metric sets of its size.
    LayoutChoice large = list();
    large.cellSize = PanelCellSize::large;
    const Plan largeList = plan(3, large);
    EXPECT_EQ(largeList.grid, PanelLayout::of(PanelCellSize::large));
    // Three large rows are 3 × 36 high, plus 6 above and below (12) and a gap of 2 between each
    // pair (4); the width is the large list width of 300.
    EXPECT_EQ(largeList.size, (Size{300, 36 * 3 + 12 + 4}));
}

// The values match a shape of at most 5 columns: 26 slots need 6 rows and 100 need 20, while 5
// slots take 2 rows, like Building's 3 by 2; counts up to 2, negative ones too, take 1.
TEST(PanelGridPlanTest, AutomaticRowsAndOverflow) {
    const std::pair<int64_t, int64_t> rows[] = {{-1, 1}, {0, 1},  {1, 1},  {2, 1},
                                                {5, 2},  {26, 6}, {31, 7}, {100, 20}};
    for (const auto& [count, expected] : rows) {
        EXPECT_EQ(PanelLayout::rows(count), expected) << count;
    }

    struct Case {
        int64_t count, capacity;
        PanelOverflow choice;
        PanelAxis axis;
        Plan::OverflowAndPages expected;
    };
    const Case cases[] = {
        {0, 0, PanelOverflow::pages, PanelAxis::horizontal, {Overflow::none(), 1}},
        {1, -3, PanelOverflow::pages, PanelAxis::horizontal, {Overflow::none(), 1}},
        {2, 0, PanelOverflow::pages, PanelAxis::horizontal, {Overflow::pages(PanelAxis::horizontal), 2}},
        {5, 5, PanelOverflow::pages, PanelAxis::horizontal, {Overflow::none(), 1}},
        {6, 5, PanelOverflow::scrollVertical, PanelAxis::horizontal, {Overflow::scrollVertical(), 1}},
        {6, 5, PanelOverflow::scrollHorizontal, PanelAxis::vertical, {Overflow::scrollHorizontal(), 2}},
        {11, 5, PanelOverflow::pages, PanelAxis::vertical, {Overflow::pages(PanelAxis::vertical), 3}},
    };
    // A count that fits its capacity does not overflow; a capacity of 0 holds 1, so 2 slots make 2
    // pages while 1 slot in −3 fits. Vertical scrolling keeps 1 page, horizontal scrolling counts
    // 2 for 6 in 5, and 11 in 5 makes 3 pages.
    for (const Case& c : cases) {
        EXPECT_EQ(Plan::overflowFor(c.count, c.capacity, c.choice, c.axis), c.expected)
            << c.count << " in " << c.capacity;
    }
}

// Each case builds a plan from all six inputs and compares every field it derives.
TEST(PanelGridPlanTest, Building) {
    // Medium cells: a grid of c columns and r rows is 40c + 12 wide and 40r + 12 high; list rows are 28
    // high with 2 between them and 6 around.
    struct Case {
        const char* what;
        int64_t count;
        LayoutChoice layout;
        bool band = false;
        std::optional<Shape> frozen;
        double minimumWidth = 0;
        std::optional<Size> available;
        Shape shape;
        Overflow overflow;
        int64_t pageCount;
        double pageBar;
        Size size;
    };
    // Fixed and frozen shapes: a fixed 9 by 9 is held to 8 by 8 (332 square) and a fixed 0 columns
    // becomes 1, while a frozen 12 by 10 passes that bound (492 by 412) and a frozen 0 by −2
    // becomes 1 by 1.
    const Overflow none = Overflow::none();
    const Overflow scrolls = Overflow::scrollVertical();
    const Overflow horizontalPages = Overflow::pages(PanelAxis::horizontal);
    const LayoutChoice pages = grid(PanelOverflow::pages);
    const LayoutChoice sideways = grid(PanelOverflow::scrollHorizontal);
    // A list of 25 shows 10 rows, 10 × 28 + 9 × 2 + 12 = 310 high; with 100 of room it fits 3, 3 ×
    // 28 + 2 × 2 + 12 = 100, and a layout asking for pages still scrolls.
    LayoutChoice listOfPages = list();
    listOfPages.overflow = PanelOverflow::pages;
    // Each case: what, then count, layout, band, frozen shape, minimum width, available size; then the
    // shape, overflow, page count, page bar and size the plan has.
    // clang-format off
    const Case cases[] = {
        {"no slots", 0, grid(), false, {}, 0, {}, {1, 1}, none, 1, 0, {52, 52}},
        {"no slots with the band", 0, grid(), true, {}, 0, {}, {1, 1}, none, 1, 0, {52, 84}},
        {"no slots, wide enough for a rename", 0, grid(), false, {}, 240, {}, {1, 1}, none, 1, 0, {240, 52}},
        {"a negative count is none", -4, grid(), false, {}, 0, {}, {1, 1}, none, 1, 0, {52, 52}},
        {"a list of no slots", 0, list(), false, {}, 0, {}, {1, 1}, none, 1, 0, {260, 40}},
        {"a list of no slots with the band", 0, list(), true, {}, 0, {}, {1, 1}, none, 1, 0, {260, 72}},
        {"2 slots", 2, grid(), false, {}, 0, {}, {2, 1}, none, 1, 0, {92, 52}},
        {"5 slots", 5, grid(), false, {}, 0, {}, {3, 2}, none, 1, 0, {132, 92}},
        {"10 slots", 10, grid(), false, {}, 0, {}, {4, 3}, none, 1, 0, {172, 132}},
        {"17 slots", 17, grid(), false, {}, 0, {}, {5, 4}, none, 1, 0, {212, 172}},
        {"26 slots", 26, grid(), false, {}, 0, {}, {5, 6}, none, 1, 0, {212, 252}},
        {"31 slots overflow 30", 31, grid(), false, {}, 0, {}, {5, 6}, scrolls, 1, 0, {212, 252}},
        {"31 slots in pages", 31, pages, false, {}, 0, {},
         {5, 6}, horizontalPages, 2, 22, {212, 274}},
        {"31 slots scrolling sideways", 31, sideways, false, {}, 0, {},
         {5, 6}, Overflow::scrollHorizontal(), 2, 0, {212, 252}},
        {"pages that all fit are none", 5, pages, false, {}, 0, {}, {3, 2}, none, 1, 0, {132, 92}},
        {"a fixed 9 by 9 grid is 8 by 8", 5, grid(PanelOverflow::pages, PanelAxis::horizontal, GridShape{9, 9}),
         false, {}, 0, {}, {8, 8}, none, 1, 0, {332, 332}},
        {"a fixed 0 by 3 grid is 1 by 3", 5, grid(PanelOverflow::scrollVertical, PanelAxis::horizontal,
         GridShape{0, 3}), false, {}, 0, {}, {1, 3}, scrolls, 1, 0, {52, 132}},
        {"a frozen shape has no upper bound", 3, grid(PanelOverflow::pages, PanelAxis::horizontal,
         GridShape{2, 2}), false, Shape{12, 10}, 0, {}, {12, 10}, none, 1, 0, {492, 412}},
        {"a frozen shape is at least 1 by 1", 3, grid(), false, Shape{0, -2}, 0, {},
         {1, 1}, scrolls, 1, 0, {52, 52}},
        {"a list shows at most 10 rows", 25, list(), false, {}, 0, {}, {1, 10}, scrolls, 1, 0, {260, 310}},
        {"a frozen list keeps its rows", 2, list(), false, Shape{3, 4}, 0, {}, {1, 4}, none, 1, 0, {260, 130}},
        {"a list at least as wide as asked", 2, list(), false, {}, 300, {}, {1, 2}, none, 1, 0, {300, 70}},
        {"a list whose layout asks for pages still scrolls", 25, listOfPages, false, {}, 0, {},
         {1, 10}, scrolls, 1, 0, {260, 310}},
        {"room for less than one row", 10, grid(), false, {}, 0, Size{1000, 10},
         {4, 1}, scrolls, 1, 0, {172, 52}},
        {"room for less than one column", 10, grid(), false, {}, 0, Size{10, 1000},
         {1, 3}, scrolls, 1, 0, {52, 132}},
        {"room for two columns", 10, grid(), false, {}, 0, Size{92, 1000}, {2, 3}, scrolls, 1, 0, {92, 132}},
        {"infinite room keeps the shape", 10, grid(), false, {}, 0, Size{kInfinity, kInfinity},
         {4, 3}, none, 1, 0, {172, 132}},
        {"room that is not a number gives 1", 10, grid(), false, {}, 0, Size{kNaN, kNaN},
         {1, 1}, scrolls, 1, 0, {52, 52}},
        {"negative infinite room gives 1", 10, grid(), false, {}, 0, Size{-kInfinity, 50},
         {1, 1}, scrolls, 1, 0, {52, 52}},
        {"a list fits its rows", 25, list(), false, {}, 0, Size{0, 100}, {1, 3}, scrolls, 1, 0, {260, 100}},
        {"a list in infinite room", 25, list(), false, {}, 0, Size{0, kInfinity},
         {1, 10}, scrolls, 1, 0, {260, 310}},
        {"a list in room that is not a number", 25, list(), false, {}, 0, Size{0, kNaN},
         {1, 1}, scrolls, 1, 0, {260, 40}},
        {"the page bar costs a row and adds a page", 51, pages, false, {}, 0, Size{1000, 252},
         {5, 5}, horizontalPages, 3, 22, {212, 234}},
        {"the page bar costs a row, the pages stay", 31, pages, false, {}, 0, Size{1000, 252},
         {5, 5}, horizontalPages, 2, 22, {212, 234}},
        {"the page bar fits", 51, pages, false, {}, 0, Size{1000, 300},
         {5, 6}, horizontalPages, 2, 22, {212, 274}},
        {"without room the page bar takes nothing", 51, pages, true, {}, 0, {},
         {5, 6}, horizontalPages, 2, 22, {212, 306}},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Traced on medium cells: 5 slots take 3 by 2, 40 × 3 + 12 = 132 wide and 40 × 2 + 12 = 92
        // high; the band adds 32 and a page bar 22, so 31 in pages is 274 high. With 252 of room,
        // 6 rows and the bar (274) do not fit, so the plan drops to 5 rows (212 + 22 = 234), 25 to
        // a page, and 51 slots need 3 pages.
        const Plan p(c.count, c.layout, c.band, c.frozen, c.minimumWidth, c.available);
        // A negative count is stored as 0.
        EXPECT_EQ(p.count, std::max<int64_t>(c.count, 0)) << c.what;
        EXPECT_EQ(p.style, c.layout.style) << c.what;
        EXPECT_EQ(p.shape, c.shape) << c.what;
        EXPECT_EQ(p.overflow, c.overflow) << c.what;
        EXPECT_EQ(p.pageCount, c.pageCount) << c.what;
        EXPECT_EQ(p.pageBar, c.pageBar) << c.what;
        // The search band is 32 high when asked for and 0 otherwise.
        EXPECT_EQ(p.searchBand, c.band ? 32 : 0) << c.what;
        EXPECT_EQ(p.size, c.size) << c.what;
    }
    // A default plan equals a plan of no slots built from a default layout choice.
    EXPECT_EQ(Plan(), plan(0, LayoutChoice{}));
}

// Each case probes one built plan with every position query, then checks the edges and the
// slot-by-slot round trip.
TEST(PanelGridPlanTest, GeometryForEachOverflow) {
    // 38 slots in pages of 5 by 6 leave 8 on the second page: rows 30...34 and 35...37.
    struct Case {
        const char* what;
        Plan plan;
        int64_t slot;
        int64_t page;
        Plan::Location location;
        Rect frame;
        int64_t probedPage;
        Plan::IndexRange indices;
        std::optional<int64_t> lastOnPage;
        int64_t column;
        std::optional<int64_t> lastInColumn;
        int64_t row;
        std::optional<int64_t> lastInRow;
        Plan::Location at;
        std::optional<int64_t> indexAt;
        Size content;
    };
    // Each case: what and plan; a slot with its page, location and frame; a page with its slots and
    // last slot, a column and the last slot in it, a row and the last slot in it; the slot at a place;
    // the content size.
    // clang-format off
    const Case cases[] = {
        {"none", plan(5, grid()),
         4, 0, {0, 1, 1}, Rect(48, 48, 36, 36),
         0, {0, 5}, 4, 2, 2, 1, 4,
         {0, 1, 2}, std::nullopt, {132, 92}},
        {"scrolls vertically", plan(38, grid()),
         37, 0, {0, 7, 2}, Rect(88, 288, 36, 36),
         0, {0, 38}, 37, 4, 34, 7, 37,
         {0, 7, 2}, 37, {212, 332}},
        {"scrolls horizontally", plan(38, grid(PanelOverflow::scrollHorizontal)),
         37, 1, {1, 1, 2}, Rect(300, 48, 36, 36),
         1, {30, 38}, 37, 4, 34, 1, 37,
         {0, 6, 0}, std::nullopt, {424, 252}},
        {"pages side by side", plan(38, grid(PanelOverflow::pages)),
         37, 1, {1, 1, 2}, Rect(300, 48, 36, 36),
         1, {30, 38}, 37, 2, 37, 1, 37,
         {1, 1, 2}, 37, {424, 252}},
        {"pages one above the other", plan(38, grid(PanelOverflow::pages, PanelAxis::vertical)),
         37, 1, {1, 1, 2}, Rect(88, 300, 36, 36),
         1, {30, 38}, 37, 3, 33, 0, 34,
         {1, 0, 4}, 34, {212, 504}},
        {"a list", plan(12, list()),
         11, 0, {0, 11, 0}, Rect(6, 336, 248, 28),
         0, {0, 12}, 11, 0, 11, 11, 11,
         {0, 11, 0}, 11, {260, 370}},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Frames step by 40 (a 36 cell and a 4 gap) from an 8 inset: slot 37 of a vertical scroll
        // is row 7, column 2, at (8 + 80, 8 + 280) = (88, 288).
        const Plan& p = c.plan;
        EXPECT_EQ(p.page(c.slot), c.page) << c.what;
        EXPECT_EQ(p.location(c.slot), c.location) << c.what;
        // Side by side, page 1 starts 212 to the right, so its slot 37 (row 1, column 2) is at x
        // 212 + 88 = 300; stacked, it starts 252 lower, at y 300. List row 11 is at 6 + 11 × 30 =
        // 336, 260 − 12 = 248 wide.
        EXPECT_EQ(p.slotFrame(c.slot), c.frame) << c.what;
        // Ranges run from the first slot up to, not including, the end: page 1 of 38 holds 30 to
        // 37.
        EXPECT_EQ(p.indices(c.probedPage), c.indices) << c.what;
        EXPECT_EQ(p.lastIndexOnPage(c.probedPage), c.lastOnPage) << c.what;
        // On stacked pages, page 1 has 30…34 in row 0 and 35…37 in row 1, so column 3 ends at 33
        // and row 0 at 34.
        EXPECT_EQ(p.lastIndexInColumn(c.column, c.probedPage), c.lastInColumn) << c.what;
        EXPECT_EQ(p.lastIndexInRow(c.row, c.probedPage), c.lastInRow) << c.what;
        // A place with no slot has no index: row 1, column 2 of the 5-slot grid would be slot 5,
        // and horizontal scrolling has no row 6, while vertical scrolling's row 7 holds 37.
        EXPECT_EQ(p.index(c.at.page, c.at.row, c.at.column), c.indexAt) << c.what;
        EXPECT_EQ(p.contentSize(), c.content) << c.what;
        // Pages that are not there, and places off the grid, hold nothing.
        EXPECT_TRUE(p.indices(-1).isEmpty()) << c.what;
        EXPECT_TRUE(p.indices(p.pageCount).isEmpty()) << c.what;
        EXPECT_EQ(p.lastIndexOnPage(p.pageCount), std::nullopt) << c.what;
        EXPECT_EQ(p.lastIndexInColumn(p.shape.columns, 0), std::nullopt) << c.what;
        EXPECT_EQ(p.lastIndexInColumn(-1, 0), std::nullopt) << c.what;
        EXPECT_EQ(p.lastIndexInRow(-1, 0), std::nullopt) << c.what;
        EXPECT_EQ(p.lastIndexInRow(0, p.pageCount), std::nullopt) << c.what;
        EXPECT_EQ(p.index(0, 0, p.shape.columns), std::nullopt) << c.what;
        EXPECT_EQ(p.index(0, -1, 0), std::nullopt) << c.what;
        EXPECT_EQ(p.index(p.pageCount, 0, 0), std::nullopt) << c.what;
        // Every slot is at its location, and its frame lies in the content.
        for (int64_t slot = 0; slot < p.count; ++slot) {
            const Plan::Location at = p.location(slot);
            EXPECT_EQ(p.index(at.page, at.row, at.column), slot) << c.what << " " << slot;
            const Rect frame = p.slotFrame(slot);
            EXPECT_TRUE(frame.maxX() <= c.content.width && frame.maxY() <= c.content.height)
                << c.what << " " << slot;
        }
    }
    // The last page of 31 slots holds only slot 30: a column or row past it has none.
    const Plan thirtyOne = plan(31, grid(PanelOverflow::scrollHorizontal));
    EXPECT_EQ(thirtyOne.location(30), (Plan::Location{1, 0, 0}));
    EXPECT_EQ(thirtyOne.lastIndexInColumn(1, 1), std::nullopt);
    EXPECT_EQ(thirtyOne.lastIndexInRow(1, 1), std::nullopt);
    // Seven 36-point cells, six gaps of 4 and 8 on each side: 252 + 24 + 16 = 292, the content
    // height of 31 slots scrolled vertically in 7 rows.
    EXPECT_EQ(thirtyOne.span(7, 36), 292);
    EXPECT_EQ(plan(31, grid()).contentSize().height, thirtyOne.span(7, 36));
}

// Each case maps a point in content coordinates to a slot and whether the drop goes before it, or
// to nothing outside the content.
TEST(PanelGridPlanTest, DropSlot) {
    // Five slots, 3 by 2: slot 0 spans 8...44 both ways, slot 1 starts at x 48, slot 3 at y 48.
    const Plan five = plan(5, grid());
    // A list of 3: rows at y 6...34, 36...64 and 66...94.
    const Plan three = plan(3, list());
    // 38 slots in pages of 5 by 6: slot 30 starts the second page.
    const Plan sideBySide = plan(38, grid(PanelOverflow::pages));
    const Plan stacked = plan(38, grid(PanelOverflow::pages, PanelAxis::vertical));
    const Plan screens = plan(38, grid(PanelOverflow::scrollHorizontal));
    struct Case {
        const char* what;
        Plan plan;
        Point point;
        std::optional<Plan::DropSlot> expected;
    };
    const Case cases[] = {
        {"left of the content", five, {-1, 10}, std::nullopt},
        {"at the content's right edge", five, {132, 10}, std::nullopt},
        {"below the content", five, {10, 92}, std::nullopt},
        {"no slots", plan(0, grid()), {5, 5}, std::nullopt},
        {"on a slot, before its middle", five, {10, 10}, Plan::DropSlot{0, true}},
        {"on a slot, past its middle", five, {30, 10}, Plan::DropSlot{0, false}},
        {"between two slots of a row: the lower", five, {46, 20}, Plan::DropSlot{0, false}},
        {"between two rows: the lower", five, {20, 46}, Plan::DropSlot{0, true}},
        {"where a slot is missing: the nearest", five, {100, 80}, Plan::DropSlot{4, false}},
        {"as far from two slots: the lower", five, {130, 90}, Plan::DropSlot{2, false}},
        {"a list: y decides, above the middle", three, {250, 10}, Plan::DropSlot{0, true}},
        {"a list: y decides, below the middle", three, {5, 30}, Plan::DropSlot{0, false}},
        {"a list: between two rows", three, {100, 35}, Plan::DropSlot{0, false}},
        {"a list: just above a middle", three, {100, 49}, Plan::DropSlot{1, true}},
        {"a scrolled grid", plan(38, grid()), {10, 290}, Plan::DropSlot{35, true}},
        {"the second page side by side", sideBySide, {230, 10}, Plan::DropSlot{30, true}},
        {"the nearest on the second page", sideBySide, {420, 250}, Plan::DropSlot{37, false}},
        {"the second page below", stacked, {10, 262}, Plan::DropSlot{30, true}},
        {"the second screen", screens, {230, 10}, Plan::DropSlot{30, true}},
    };
    // The content is half-open, so x 132 is outside a grid 132 wide. A point in a gap goes to the
    // lower index and takes its side from x. Where no slot is, the nearest counts: (130, 90) is 6
    // by 46 from slot 2 and 46 by 6 from slot 4, a tie that goes to slot 2. In a list, y alone
    // decides: 49 is above row 1's middle at 50. Side by side, (230, 10) is in slot 30 (from x
    // 220), before its middle at 238.
    for (const Case& c : cases) {
        EXPECT_EQ(c.plan.dropSlot(c.point), c.expected) << c.what;
    }
}

// Each case asks for the slot that a move from a focus, or from none, reaches on a given current
// page.
TEST(PanelGridPlanTest, FocusTargets) {
    // Pages of 3 by 2 hold slots 0...5 (rows 0 1 2 and 3 4 5) and then 6 alone.
    const Plan flat = sevenInThreeColumns(PanelOverflow::scrollVertical, PanelAxis::horizontal, 3);
    const Plan scrolled = sevenInThreeColumns(PanelOverflow::scrollVertical);
    const Plan sideBySide = sevenInThreeColumns(PanelOverflow::pages);
    const Plan screens = sevenInThreeColumns(PanelOverflow::scrollHorizontal);
    const Plan stacked = sevenInThreeColumns(PanelOverflow::pages, PanelAxis::vertical);
    const Plan empty = plan(0, grid());
    struct Case {
        const char* what;
        const Plan& plan;
        // nullopt is no focus: first and last go to the ends, and other moves land on the given
        // page's first slot, the page clamped into range; a focus past the slots counts as none.
        std::optional<int64_t> focus;
        Move move;
        int64_t page;
        std::optional<int64_t> expected;
    };
    const Case cases[] = {
        {"no slots", empty, 0, Move::next, 0, std::nullopt},
        // Flat: arrows wrap through all slots and around columns.
        {"flat down past the end", flat, 5, Move::down, 0, 2},
        {"flat down", flat, 3, Move::down, 0, 6},
        {"flat up past the top", flat, 1, Move::up, 0, 4},
        {"flat up from the top of a full column", flat, 0, Move::up, 0, 6},
        {"flat up", flat, 4, Move::up, 0, 1},
        {"flat right wraps", flat, 6, Move::right, 0, 0},
        {"flat left wraps", flat, 0, Move::left, 0, 6},
        {"next wraps", flat, 6, Move::next, 0, 0},
        {"previous wraps", sideBySide, 0, Move::previous, 0, 6},
        {"first", stacked, 4, Move::first, 0, 0},
        {"last", screens, 1, Move::last, 0, 6},
        // Without a focus.
        {"no focus, flat", scrolled, std::nullopt, Move::down, 1, 0},
        {"no focus, first", sideBySide, std::nullopt, Move::first, 1, 0},
        {"no focus, last", sideBySide, std::nullopt, Move::last, 0, 6},
        {"no focus: the current page's first", sideBySide, std::nullopt, Move::right, 1, 6},
        {"no focus: page down too", stacked, std::nullopt, Move::pageDown, 1, 6},
        {"a focus past the slots is none", screens, 9, Move::left, 1, 6},
        {"no focus, the page clamped", sideBySide, std::nullopt, Move::up, 5, 6},
        {"no focus, a page before the first", sideBySide, std::nullopt, Move::up, -3, 0},
        // Flat page steps move by one page's capacity, without wrapping.
        {"flat page down", scrolled, 0, Move::pageDown, 0, 6},
        {"flat page down past the end", scrolled, 2, Move::pageDown, 0, 5},
        {"flat page up", scrolled, 6, Move::pageUp, 0, 0},
        {"flat page up past the top", scrolled, 5, Move::pageUp, 0, 2},
        // Paged steps keep the row and column, else the page's last; never wrap.
        {"page up on the first page", sideBySide, 2, Move::pageUp, 0, 2},
        {"page down on the last page", sideBySide, 6, Move::pageDown, 1, 6},
        {"page down to a shorter page", sideBySide, 2, Move::pageDown, 0, 6},
        {"page up keeps the place", stacked, 6, Move::pageUp, 1, 0},
        // Pages side by side (and screens): right and left cross pages.
        {"right to the next page", sideBySide, 2, Move::right, 0, 6},
        {"right to a row the next page lacks", sideBySide, 5, Move::right, 0, 6},
        {"right from the last page wraps", sideBySide, 6, Move::right, 1, 0},
        {"left to the previous page wraps", sideBySide, 0, Move::left, 0, 6},
        {"left to a row the previous page lacks", sideBySide, 3, Move::left, 0, 6},
        {"left to the previous page's row end", sideBySide, 6, Move::left, 1, 2},
        {"left within the row", sideBySide, 4, Move::left, 0, 3},
        {"down wraps within the page", sideBySide, 4, Move::down, 0, 1},
        {"down", sideBySide, 1, Move::down, 0, 4},
        {"up wraps within the page", sideBySide, 1, Move::up, 0, 4},
        {"up on a page of one", sideBySide, 6, Move::up, 1, 6},
        {"screens cross like pages", screens, 2, Move::right, 0, 6},
        // Pages one above the other: up and down cross pages.
        {"down to a column the next page lacks", stacked, 4, Move::down, 0, 6},
        {"down to the next page", stacked, 3, Move::down, 0, 6},
        {"down from the last page wraps", stacked, 6, Move::down, 1, 0},
        {"up to a column the previous page lacks", stacked, 1, Move::up, 0, 6},
        {"up to the previous page wraps", stacked, 0, Move::up, 0, 6},
        {"up to the previous page's column end", stacked, 6, Move::up, 1, 3},
        {"stacked right wraps through all", stacked, 6, Move::right, 1, 0},
        {"stacked left", stacked, 3, Move::left, 0, 2},
    };
    // Flat page steps keep the column: 2 plus a page of 6 is 8, past the end, so the move stops at
    // 5, column 2's last, and 5 minus 6 stops at 2. Side by side, right from 2 goes to page 1,
    // whose row 0 holds only 6; from 5 that row is missing, so the page's last, 6, is taken.
    for (const Case& c : cases) {
        EXPECT_EQ(c.plan.focusTarget(c.focus, c.move, c.page), c.expected) << c.what;
    }
}

}  // namespace panel_grid_plan_test
}  // namespace
}  // namespace ombrix
