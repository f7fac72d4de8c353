// PanelGridPlan: how the panel lays out a number of slots (its visible cells, plus the add cell when it
// shows), and every geometric question about that layout.
//
// A plan says how many columns and rows one page has (or the visible window of a scrolling plan),
// whether the slots overflow that page and how (vertical or horizontal scrolling, or pages along an
// axis), how many pages there are, the heights of the band above the cells and of the page bar, and the
// size the panel content asks for. The same value answers the page, location and frame of a slot, the
// slot at a page, row and column, the size of the whole scrolled or paged content, the slot a drop
// aims at, and where a keyboard focus move lands.
//
// Words used below: a plan is *flat* when its slots do not overflow or scroll vertically (one long
// page), and *paged* when it has pages or scrolls horizontally (a horizontal scroll is cut into screens
// of one page's capacity, which count as pages). Content coordinates have their origin at the top left.
//
// An immutable value without references; every operation is a pure function of its fields and
// arguments, a few arithmetic steps without allocation (a drop or a column search walks one page at
// most), cheap enough to rebuild on every change and query while drawing. Built and read on the main
// thread.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "config/layout_choice.h"
#include "panel/panel_layout.h"
#include "runtime/geometry.h"

namespace ombrix {

// The keyboard moves a plan resolves: arrows, Tab and Shift-Tab, Home, End, Page Down and Page Up.
enum class PanelFocusMove { left, right, up, down, next, previous, first, last, pageDown, pageUp };

struct PanelGridPlan {
    // The height of the band above the cells (the search field, or a grid's rename field) while it shows.
    static constexpr double kSearchBand = 32;
    // The height of the page bar of a plan with more than one page.
    static constexpr double kPageBar = 22;
    // A list shows at most this many rows before it scrolls.
    static constexpr int64_t kMaxListRows = 10;
    // A fixed grid is used with at most this many columns and rows.
    static constexpr int64_t kMaxFixedSide = 8;

    // The columns and rows of one page, or of the visible window of a scrolling plan.
    struct Shape {
        int64_t columns = 1;
        int64_t rows = 1;

        bool operator==(const Shape&) const = default;
    };

    struct Overflow {
        enum class Kind {
            pages,  // cut into pages laid side by side along `axis`
            none,   // everything fits
            scrollVertical,
            scrollHorizontal,
        };
        Kind kind = Kind::none;
        PanelAxis axis = PanelAxis::horizontal;  // for pages only

        static Overflow pages(PanelAxis axis) { return {Kind::pages, axis}; }
        static Overflow none() { return {Kind::none, PanelAxis::horizontal}; }
        static Overflow scrollVertical() { return {Kind::scrollVertical, PanelAxis::horizontal}; }
        static Overflow scrollHorizontal() { return {Kind::scrollHorizontal, PanelAxis::horizontal}; }

        bool isPages(PanelAxis along) const { return kind == Kind::pages && axis == along; }
        bool operator==(const Overflow& other) const {
            return kind == other.kind && (kind != Kind::pages || axis == other.axis);
        }
    };

    struct OverflowAndPages {
        Overflow overflow;
        int64_t pageCount = 1;

        bool operator==(const OverflowAndPages&) const = default;
    };

    struct Location {
        int64_t page = 0;
        int64_t row = 0;
        int64_t column = 0;

        bool operator==(const Location&) const = default;
    };

    // The half-open range lower ..< upper of slot indices.
    struct IndexRange {
        int64_t lower = 0;
        int64_t upper = 0;

        bool isEmpty() const { return upper <= lower; }
        bool operator==(const IndexRange&) const = default;
    };

    // The slot a drop aims at, and whether the point lies before that slot's middle (by x in a grid, by
    // y in a list).
    struct DropSlot {
        int64_t index = 0;
        bool isBefore = false;

        bool operator==(const DropSlot&) const = default;
    };

    PanelStyle style = PanelStyle::grid;
    // Both metric sets of the plan's cell size, whatever its style.
    PanelLayout grid;
    PanelListMetrics list;
    int64_t count = 0;  // never below 0
    Shape shape;        // a list has 1 column
    Overflow overflow;
    int64_t pageCount = 1;
    double searchBand = 0;
    double pageBar = 0;
    Size size;  // what the content needs for one page, bands included

    // The plan of no slots in the default layout.
    PanelGridPlan();
    // The plan of `count` slots in `layout`. `showsBand`: the band above the cells shows. `frozen`: the
    // shape to keep while a search filters (a list keeps its rows, a grid its columns and rows, without
    // upper bound). `minimumWidth`: the content is at least this wide. `available`: the room for the
    // content; none is unbounded. Fewer rows or columns than fit are never shown; room for less than one
    // still gives one, and an infinite room leaves the count as it is.
    PanelGridPlan(int64_t count, const LayoutChoice& layout, bool showsBand, std::optional<Shape> frozen,
                  double minimumWidth, std::optional<Size> available);

    bool operator==(const PanelGridPlan&) const = default;

    // How `count` slots overflow pages of `capacity` slots under the person's choice, and into how many
    // pages. Everything that fits is `none`; a vertical scroll is one page.
    static OverflowAndPages overflowFor(int64_t count, int64_t capacity, PanelOverflow choice,
                                        PanelAxis axis);

    bool isFlat() const;
    bool isPaged() const { return !isFlat(); }
    // Slots on one page: at least 1.
    int64_t capacity() const;

    // The page of a slot (0 on a flat plan).
    int64_t page(int64_t index) const;
    // The slots on a page; empty for a page the plan does not have.
    IndexRange indices(int64_t page) const;
    Location location(int64_t index) const;
    // The slot at a page, row and column, or none.
    std::optional<int64_t> index(int64_t page, int64_t row, int64_t column) const;
    std::optional<int64_t> lastIndexOnPage(int64_t page) const;
    // The slot of `column` in the lowest row of the page that has one.
    std::optional<int64_t> lastIndexInColumn(int64_t column, int64_t page) const;
    std::optional<int64_t> lastIndexInRow(int64_t row, int64_t page) const;

    // The length of `n` slots of `side` (at least one) with the style's padding on both ends and its
    // spacing between them.
    double span(int64_t n, double side) const;
    // The size of one page without the bands.
    Size pageSize() const;
    // The size of the whole scrolled or paged content.
    Size contentSize() const;
    // The frame of a slot in content coordinates, pages laid side by side along their axis.
    Rect slotFrame(int64_t index) const;
    // None outside the content or without slots; else the nearest slot of the page under the point (the
    // lower index on equal distances).
    std::optional<DropSlot> dropSlot(Point point) const;
    // Where the focus lands after `move` from `focus` (none, or outside the slots: no focus yet) while
    // `currentPage` shows. Arrows and Tab wrap, across pages along the plan's axis; page steps never wrap.
    std::optional<int64_t> focusTarget(std::optional<int64_t> focus, PanelFocusMove move,
                                       int64_t currentPage) const;

private:
    std::optional<int64_t> pageStep(int64_t focus, int64_t direction) const;
    // The side of a slot along the rows: the grid's cell or the list's row height.
    double side() const;
};

}  // namespace ombrix
