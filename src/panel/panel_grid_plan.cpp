/*
 * Works out the panel's layout from the slot count, the layout choice and the room available:
 * columns and rows, whether extra slots scroll or go onto pages, how many pages and the panel's
 * size. The constructor settles shape, overflow, pageCount and size once, and every other method
 * reads them. Those methods map between slot indices, page/row/column locations and frames in
 * content coordinates, and a flat plan is treated as a single page that grows downward. `dropSlot`
 * turns a content point into the nearest slot and its half. `focusTarget` turns a keyboard move
 * into the next slot to focus, wrapping across rows and pages.
 */
#include "panel/panel_grid_plan.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ombrix {

namespace {

// How many slots of `side` (spaced `spacing`, padded `padding` on both ends) fit into `room`, as the
// floating-point count the fit rules read: negative, NaN or infinite where `room` is.
double slotsFitting(double room, double side, double spacing, double padding) {
    // Example: room 200, side 40, spacing 8 and padding 10 give floor(188 / 48) = 3. Three slots
    // take 156 points; four would take 204.
    return std::floor((room - 2 * padding + spacing) / (side + spacing));
}

// `count` limited to what fits: 1 when not even one fits, the count itself when the room is infinite,
// 1 for any other room that is not a number.
int64_t fitted(int64_t count, double fit) {
    // NaN fails every comparison, so it is tested first; -infinity is caught by fit < 1 before the
    // infinity test.
    if (std::isnan(fit) || fit < 1) {
        return 1;
    }
    if (std::isinf(fit) || fit >= static_cast<double>(count)) {
        return count;
    }
    // Truncation is exact here because fit is a floored value between 1 and count.
    return static_cast<int64_t>(fit);
}

// a × b, held at the largest value instead of overflowing (a frozen shape has no upper bound).
int64_t saturatingProduct(int64_t a, int64_t b) {
    int64_t product = 0;
    // On overflow the result is clamped to the end of the range the signs point to: opposite signs
    // give the minimum and like signs give the maximum.
    if (__builtin_mul_overflow(a, b, &product)) {
        return (a < 0) != (b < 0) ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    }
    return product;
}

int64_t ceilingDivision(int64_t n, int64_t d) {
    // Rounds up for positive divisors: 10 over 4 is 2, plus 1 for the remainder, which gives 3.
    return n / d + (n % d > 0 ? 1 : 0);
}

int64_t wrapped(int64_t value, int64_t modulus) {
    // Brings negative values into [0, modulus), so focus can wrap backward: -1 mod 5 is (-1 + 5) %
    // 5 = 4.
    return ((value % modulus) + modulus) % modulus;
}

}  // namespace

// An empty plan with the default layout, no band, no frozen shape, zero minimum width and
// unlimited room.
PanelGridPlan::PanelGridPlan() : PanelGridPlan(0, LayoutChoice{}, false, std::nullopt, 0, std::nullopt) {}

PanelGridPlan::PanelGridPlan(int64_t slotCount, const LayoutChoice& layout, bool showsBand,
                             std::optional<Shape> frozen, double minimumWidth, std::optional<Size> available)
    : style(layout.style),
      grid(PanelLayout::of(layout.cellSize)),
      list(PanelListMetrics::of(layout.cellSize)),
      count(std::max<int64_t>(slotCount, 0)),
      searchBand(showsBand ? kSearchBand : 0) {
    const int64_t n = count;
    if (style == PanelStyle::list) {
        // A list is one column. A frozen shape keeps its rows; otherwise the rows follow the count
        // up to kMaxListRows. At least one row is kept, even when there are no slots.
        int64_t rows = std::max<int64_t>(frozen ? frozen->rows : std::min(n, kMaxListRows), 1);
        if (available) {
            rows = fitted(rows, slotsFitting(available->height, list.rowHeight, list.spacing, list.padding));
        }
        shape = Shape{1, rows};
        // Slots past the rows that fit scroll vertically, and a list never pages.
        overflow = n > rows ? Overflow::scrollVertical() : Overflow::none();
        pageCount = 1;
        pageBar = 0;
        // The width never drops below minimumWidth. The height covers the rows, the gaps between
        // them, the padding and the optional search band.
        size = Size{std::max(list.width, minimumWidth),
                    list.rowHeight * static_cast<double>(rows) + 2 * list.padding +
                        list.spacing * static_cast<double>(rows - 1) + searchBand};
        return;
    }

    int64_t columns = 1;
    int64_t rows = 1;
    if (frozen) {
        columns = std::max<int64_t>(frozen->columns, 1);
        rows = std::max<int64_t>(frozen->rows, 1);
    } else if (!layout.fixedGrid) {
        // Grids that are neither frozen nor fixed grow roughly square: 10 slots give
        // ceil(sqrt(10)) = 4 columns, capped at the layout's maximum. Fewer than two slots use one
        // column.
        const auto root = static_cast<int64_t>(std::ceil(std::sqrt(static_cast<double>(n))));
        columns = n < 2 ? 1 : std::min(std::max<int64_t>(root, 1), grid.maxColumns);
        rows = std::min(PanelLayout::rows(n), grid.maxRows);
    } else {
        // A fixed grid is taken as chosen, limited to between 1 and kMaxFixedSide on each side.
        columns = std::clamp<int64_t>(layout.fixedGrid->columns, 1, kMaxFixedSide);
        rows = std::clamp<int64_t>(layout.fixedGrid->rows, 1, kMaxFixedSide);
    }
    if (available) {
        // The room can only lower the column and row counts, never raise them, and never below
        // one.
        columns = fitted(columns, slotsFitting(available->width, grid.cell, grid.spacing, grid.padding));
        rows = fitted(rows, slotsFitting(available->height, grid.cell, grid.spacing, grid.padding));
    }
    // The product saturates, so a large frozen shape still compares correctly with the slot count.
    OverflowAndPages fit = overflowFor(n, saturatingProduct(columns, rows), layout.overflow, layout.pageAxis);
    if (fit.overflow.kind == Overflow::Kind::pages && fit.pageCount > 1 && available) {
        // The page bar takes room from the cells, which can cost a row and so add a page.
        const int64_t rowsWithBar =
            fitted(rows, slotsFitting(available->height - kPageBar, grid.cell, grid.spacing, grid.padding));
        // Rows only ever go down here, so the page count can grow, pages stay in use and the page
        // bar is still reserved.
        if (rowsWithBar < rows) {
            rows = rowsWithBar;
            fit = overflowFor(n, saturatingProduct(columns, rows), layout.overflow, layout.pageAxis);
        }
    }
    shape = Shape{columns, rows};
    overflow = fit.overflow;
    pageCount = fit.pageCount;
    // The page bar is reserved only when there is more than one page to move between.
    pageBar = overflow.kind == Overflow::Kind::pages && pageCount > 1 ? kPageBar : 0;
    const double shownColumns = static_cast<double>(columns);
    // The height counts at least one row even when `rows` is 0.
    const double shownRows = static_cast<double>(std::max<int64_t>(rows, 1));
    size = Size{
        std::max(grid.cell * shownColumns + 2 * grid.padding + grid.spacing * (shownColumns - 1),
                 minimumWidth),
        grid.cell * shownRows + 2 * grid.padding + grid.spacing * (shownRows - 1) + searchBand + pageBar};
}

PanelGridPlan::OverflowAndPages PanelGridPlan::overflowFor(int64_t n, int64_t capacity, PanelOverflow choice,
                                                           PanelAxis axis) {
    // A capacity of zero or less holds nothing. Up to one slot needs no overflow; more slots are
    // counted as one per page or screen.
    if (capacity <= 0) {
        if (n <= 1) {
            return {Overflow::none(), 1};
        }
        capacity = 1;
    }
    if (capacity >= n) {
        return {Overflow::none(), 1};
    }
    // Example: 10 slots, a capacity of 4 and pages give ceil(10 / 4) = 3 pages, while vertical
    // scrolling keeps one page that grows.
    switch (choice) {
        case PanelOverflow::scrollVertical:
            return {Overflow::scrollVertical(), 1};
        case PanelOverflow::scrollHorizontal:
            return {Overflow::scrollHorizontal(), ceilingDivision(n, capacity)};
        case PanelOverflow::pages:
            return {Overflow::pages(axis), ceilingDivision(n, capacity)};
    }
    // Reached only for a choice outside the listed cases.
    return {Overflow::scrollVertical(), 1};
}

// ---------------------------------------------------------------- Pages, rows and columns

bool PanelGridPlan::isFlat() const {
    // A flat plan is one page that runs downward; page, indices and location treat it as page 0
    // holding every slot.
    return overflow.kind == Overflow::Kind::none || overflow.kind == Overflow::Kind::scrollVertical;
}

int64_t PanelGridPlan::capacity() const {
    // Each side counts as at least one, so the capacity is never zero and can be divided by.
    return std::max<int64_t>(
        saturatingProduct(std::max<int64_t>(shape.columns, 1), std::max<int64_t>(shape.rows, 1)), 1);
}

int64_t PanelGridPlan::page(int64_t index) const {
    if (isFlat()) {
        return 0;
    }
    // Example: with a capacity of 4, index 9 is on page 2. Indices past the last page stay on it,
    // and negative ones stay on page 0.
    return std::min(pageCount - 1, std::max<int64_t>(index, 0) / capacity());
}

PanelGridPlan::IndexRange PanelGridPlan::indices(int64_t p) const {
    if (p < 0 || p >= pageCount) {
        return {};
    }
    if (isFlat()) {
        return {0, count};
    }
    // Example: 10 slots, a capacity of 4 and page 2 give [8, 10). The start is clamped to count,
    // so a page beyond the slots is empty.
    const int64_t start = std::min(count, saturatingProduct(p, capacity()));
    return {start, start + std::min(capacity(), count - start)};
}

PanelGridPlan::Location PanelGridPlan::location(int64_t index) const {
    const int64_t columns = std::max<int64_t>(shape.columns, 1);
    const int64_t p = page(index);
    // On a flat plan the page is 0 and the rows run past shape.rows, which is how vertical
    // scrolling places the extra slots.
    const int64_t local = std::max<int64_t>(index - p * capacity(), 0);
    return {p, local / columns, local % columns};
}

std::optional<int64_t> PanelGridPlan::index(int64_t p, int64_t row, int64_t column) const {
    const int64_t columns = std::max<int64_t>(shape.columns, 1);
    if (p < 0 || p >= pageCount || row < 0 || column < 0 || column >= columns) {
        return std::nullopt;
    }
    // When paged, rows beyond the shape lie off the page; on a flat plan only the count limits
    // them.
    if (isPaged() && row >= shape.rows) {
        return std::nullopt;
    }
    // A row at or past the count holds no slot on a flat plan; stopping here keeps the product small.
    if (row >= count) {
        return std::nullopt;
    }
    const int64_t first = isPaged() ? p * shape.rows * shape.columns : 0;
    // Example: 4 columns by 2 rows, page 1, row 1, column 2 give 8 + 4 + 2 = 14, which is kept
    // only if it is below count.
    const int64_t slot = first + row * columns + column;
    return slot < count ? std::optional<int64_t>(slot) : std::nullopt;
}

std::optional<int64_t> PanelGridPlan::lastIndexOnPage(int64_t p) const {
    const IndexRange range = indices(p);
    return range.isEmpty() ? std::nullopt : std::optional<int64_t>(range.upper - 1);
}

std::optional<int64_t> PanelGridPlan::lastIndexInColumn(int64_t column, int64_t p) const {
    const int64_t columns = std::max<int64_t>(shape.columns, 1);
    const IndexRange range = indices(p);
    if (range.isEmpty() || column < 0 || column >= columns) {
        return std::nullopt;
    }
    // Starts at the last row holding any slot of the page and walks up to the first row whose cell
    // in `column` exists. Example: 10 slots, 4 columns and column 3 start at row 2, where slot 11
    // is missing, and return 7.
    for (int64_t row = (range.upper - range.lower - 1) / columns; row >= 0; --row) {
        if (isPaged() && row >= shape.rows) {
            continue;
        }
        if (std::optional<int64_t> slot = index(p, row, column)) {
            return slot;
        }
    }
    return std::nullopt;
}

std::optional<int64_t> PanelGridPlan::lastIndexInRow(int64_t row, int64_t p) const {
    const int64_t columns = std::max<int64_t>(shape.columns, 1);
    if (p < 0 || p >= pageCount || row < 0 || (isPaged() && row >= shape.rows) || row >= count) {
        return std::nullopt;
    }
    const int64_t first = (isPaged() ? p * shape.rows * columns : 0) + row * columns;
    if (first >= count) {
        return std::nullopt;
    }
    // The row ends at its last column or at the page's end, whichever comes first: 10 slots, 4
    // columns and row 2 give min(10, 12) - 1 = 9.
    return std::min(indices(p).upper, first + columns) - 1;
}

// ---------------------------------------------------------------- Sizes and frames

double PanelGridPlan::side() const {
    return style == PanelStyle::grid ? grid.cell : list.rowHeight;
}

double PanelGridPlan::span(int64_t n, double length) const {
    const double padding = style == PanelStyle::grid ? grid.padding : list.padding;
    const double spacing = style == PanelStyle::grid ? grid.spacing : list.spacing;
    const double slots = static_cast<double>(std::max<int64_t>(n, 1));
    // Counts at least one slot: n slots of `length`, padding at both ends and a gap between
    // neighbours.
    return length * slots + 2 * padding + (slots - 1) * spacing;
}

Size PanelGridPlan::pageSize() const {
    if (style == PanelStyle::list) {
        // A list page is one column of fixed width; a grid page spans its columns and rows.
        return {list.width, span(shape.rows, list.rowHeight)};
    }
    return {span(shape.columns, grid.cell), span(shape.rows, grid.cell)};
}

Size PanelGridPlan::contentSize() const {
    const Size page = pageSize();
    const auto pages = static_cast<double>(pageCount);
    // Pages and horizontal screens lie side by side along their axis, and each one is a page in
    // size.
    switch (overflow.kind) {
        case Overflow::Kind::none:
            return page;
        case Overflow::Kind::pages:
            if (overflow.axis == PanelAxis::vertical) {
                return {page.width, page.height * pages};
            }
            return {page.width * pages, page.height};
        case Overflow::Kind::scrollHorizontal:
            return {page.width * pages, page.height};
        case Overflow::Kind::scrollVertical: {
            // Vertical scrolling grows by the rows the slots need but is never shorter than the
            // shown rows: 10 slots in 4 columns need 3 rows.
            const int64_t rowsNeeded = ceilingDivision(count, std::max<int64_t>(shape.columns, 1));
            return {page.width, span(std::max(rowsNeeded, shape.rows), side())};
        }
    }
    return page;
}

Rect PanelGridPlan::slotFrame(int64_t slot) const {
    const Location at = location(slot);
    const bool isGrid = style == PanelStyle::grid;
    // A list row spans the page's width inside its padding; a grid cell is square.
    const double width = isGrid ? grid.cell : std::max(list.width - 2 * list.padding, 0.0);
    const double height = isGrid ? grid.cell : list.rowHeight;
    const double padding = isGrid ? grid.padding : list.padding;
    const double spacing = isGrid ? grid.spacing : list.spacing;
    double x = padding + (width + spacing) * static_cast<double>(at.column);
    double y = padding + (height + spacing) * static_cast<double>(at.row);
    const Size page = pageSize();
    // Slots on later pages are shifted by whole pages along the axis the pages lie on, so the
    // frames are in content coordinates.
    if (overflow.isPages(PanelAxis::vertical)) {
        y += page.height * static_cast<double>(at.page);
    } else if (overflow.isPages(PanelAxis::horizontal) || overflow.kind == Overflow::Kind::scrollHorizontal) {
        x += page.width * static_cast<double>(at.page);
    }
    return Rect(x, y, width, height);
}

// ---------------------------------------------------------------- Drops

std::optional<PanelGridPlan::DropSlot> PanelGridPlan::dropSlot(Point point) const {
    const Size content = contentSize();
    // The point is in content coordinates; with no slots, or with the point outside the content,
    // no slot is found.
    if (count < 1 || !Rect(0, 0, content.width, content.height).contains(point)) {
        return std::nullopt;
    }
    int64_t p = 0;
    if (isPaged()) {
        const Size pageBounds = pageSize();
        // The page under the point is the number of whole pages it lies past, clamped to the real
        // pages. The max with 1 keeps a zero page size from being used as a divisor.
        const double along = overflow.isPages(PanelAxis::vertical)
                                 ? point.y / std::max(pageBounds.height, 1.0)
                                 : point.x / std::max(pageBounds.width, 1.0);
        p = std::clamp<int64_t>(static_cast<int64_t>(along), 0, pageCount - 1);
    }
    const IndexRange range = indices(p);
    if (range.isEmpty()) {
        return std::nullopt;
    }
    int64_t nearest = range.lower;
    double nearestDistance = std::numeric_limits<double>::infinity();
    // A slot's distance is 0 inside its frame and the gap to its nearest edge outside it, so a
    // point in a gap picks the closest neighbour. On a tie the lower index is kept.
    for (int64_t slot = range.lower; slot < range.upper; ++slot) {
        const Rect frame = slotFrame(slot);
        const double dx = std::max({frame.minX() - point.x, 0.0, point.x - frame.maxX()});
        const double dy = std::max({frame.minY() - point.y, 0.0, point.y - frame.maxY()});
        const double distance = std::hypot(dx, dy);
        if (distance < nearestDistance) {
            nearest = slot;
            nearestDistance = distance;
        }
    }
    const Rect frame = slotFrame(nearest);
    // The split runs across the layout's main direction: left or right of the middle in a grid,
    // and above or below it in a list.
    const bool before = style == PanelStyle::grid ? point.x < frame.midX() : point.y < frame.midY();
    return DropSlot{nearest, before};
}

// ---------------------------------------------------------------- Focus

std::optional<int64_t> PanelGridPlan::focusTarget(std::optional<int64_t> focus, PanelFocusMove move,
                                                  int64_t currentPage) const {
    if (count <= 0) {
        return std::nullopt;
    }
    // Without a valid focus, first and last pick the two ends, and any other move lands on the
    // first slot of the current page, or on slot 0 for a flat plan.
    if (!focus || *focus < 0 || *focus >= count) {
        switch (move) {
            case PanelFocusMove::first:
                return 0;
            case PanelFocusMove::last:
                return count - 1;
            default: {
                const IndexRange range = indices(std::clamp<int64_t>(currentPage, 0, pageCount - 1));
                return range.isEmpty() || isFlat() ? 0 : range.lower;
            }
        }
    }
    const int64_t i = *focus;
    const int64_t columns = std::max<int64_t>(shape.columns, 1);
    switch (move) {
        case PanelFocusMove::next:
            // Next and previous always wrap through all slots, whatever the layout.
            return (i + 1) % count;
        case PanelFocusMove::previous:
            return wrapped(i - 1, count);
        case PanelFocusMove::first:
            return 0;
        case PanelFocusMove::last:
            return count - 1;
        case PanelFocusMove::pageDown:
            return pageStep(i, 1);
        case PanelFocusMove::pageUp:
            return pageStep(i, -1);
        case PanelFocusMove::left:
        case PanelFocusMove::right:
        case PanelFocusMove::up:
        case PanelFocusMove::down:
            break;
    }

    // Left and right run through all slots, wrapping, except where pages lie side by side.
    const bool rowsRunOn = isFlat() || overflow.isPages(PanelAxis::vertical);
    if (rowsRunOn && move == PanelFocusMove::left) {
        return wrapped(i - 1, count);
    }
    if (rowsRunOn && move == PanelFocusMove::right) {
        return (i + 1) % count;
    }

    if (isFlat()) {
        if (move == PanelFocusMove::down) {
            // Down from the last row wraps to the top of the same column: with 10 slots and 4
            // columns, slot 9 goes to 9 % 4 = 1.
            return i + columns < count ? i + columns : i % columns;
        }
        if (i - columns >= 0) {
            return i - columns;
        }
        // Up from the top row wraps to the lowest slot in the column: from slot 1 that is slot 9.
        return lastIndexInColumn(i % columns, 0).value_or(i);
    }

    const Location at = location(i);
    // The neighbouring pages wrap, so moving past the last page reaches the first.
    const int64_t nextPage = wrapped(at.page + 1, pageCount);
    const int64_t previousPage = wrapped(at.page - 1, pageCount);
    if (overflow.isPages(PanelAxis::vertical)) {
        if (move == PanelFocusMove::down) {
            if (auto below = index(at.page, at.row + 1, at.column)) {
                return below;
            }
            // Below a page's last row, focus goes to the same column in the next page's top row,
            // or to that row's last slot when the row is shorter.
            if (auto top = index(nextPage, 0, at.column)) {
                return top;
            }
            return lastIndexInRow(0, nextPage).value_or(i);
        }
        if (auto above = index(at.page, at.row - 1, at.column)) {
            return above;
        }
        // Above the top row, focus goes to the bottom of the same column on the previous page, or
        // else to that page's last slot.
        if (auto bottom = lastIndexInColumn(at.column, previousPage)) {
            return bottom;
        }
        return lastIndexOnPage(previousPage).value_or(i);
    }

    // Pages side by side, or a horizontal scroll cut into screens.
    switch (move) {
        case PanelFocusMove::right:
            if (auto after = index(at.page, at.row, at.column + 1)) {
                return after;
            }
            // Past the end of a row, focus enters the same row of the next page at column 0, or
            // else goes to that page's last slot.
            if (auto start = index(nextPage, at.row, 0)) {
                return start;
            }
            return lastIndexOnPage(nextPage).value_or(i);
        case PanelFocusMove::left:
            if (auto before = index(at.page, at.row, at.column - 1)) {
                return before;
            }
            // Before the start of a row, focus goes to the end of the same row on the previous
            // page.
            if (auto end = lastIndexInRow(at.row, previousPage)) {
                return end;
            }
            return lastIndexOnPage(previousPage).value_or(i);
        case PanelFocusMove::down:
            if (auto below = index(at.page, at.row + 1, at.column)) {
                return below;
            }
            // Up and down stay on the current page and wrap within the column.
            return index(at.page, 0, at.column).value_or(i);
        default:  // up
            if (auto above = index(at.page, at.row - 1, at.column)) {
                return above;
            }
            return lastIndexInColumn(at.column, at.page).value_or(i);
    }
}

std::optional<int64_t> PanelGridPlan::pageStep(int64_t i, int64_t direction) const {
    const Location at = location(i);
    if (isFlat()) {
        // i ± one page's capacity, compared without forming a sum that could overflow.
        if (direction > 0 && capacity() < count - i) {
            return i + capacity();
        }
        if (direction < 0 && capacity() <= i) {
            return i - capacity();
        }
        // With no full page above, page up goes to the top row's slot in the same column; with
        // none below, page down goes to the column's last slot. Example: 10 slots, 4 columns and 2
        // rows take page down from slot 5 to slot 9.
        if (direction < 0) {
            return at.column;
        }
        return lastIndexInColumn(at.column, 0).value_or(i);
    }
    const int64_t q = at.page + direction;
    // Paging stops at the first and last page instead of wrapping, so the focus stays where it is.
    if (q < 0 || q >= pageCount) {
        return i;
    }
    // Keeps the same row and column on the new page, or else goes to that page's last slot.
    if (auto same = index(q, at.row, at.column)) {
        return same;
    }
    return lastIndexOnPage(q).value_or(i);
}

}  // namespace ombrix
