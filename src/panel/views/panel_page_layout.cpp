/*
 * Lays out one page of the panel grid. `size` measures a block from its slot count, and `origin`
 * places a slot by its index. `sizeThatFits` and `placeSubviews` apply these two to the subviews
 * in order, proposing each subview a square of `cell` points. `equals` lets the layout system tell
 * when two layouts match.
 */
#include "panel/views/panel_page_layout.h"

#include <algorithm>

namespace ombrix {

PanelPageLayout::PanelPageLayout(int64_t columns, double cell, double spacing, double padding)
    : columns(std::max<int64_t>(columns, 1)), cell(cell), spacing(spacing), padding(padding) {}

Size PanelPageLayout::size(int64_t count) const {
    // With 7 slots and 3 columns, 3 columns are used in 3 rows. With cell 40, spacing 8 and
    // padding 10, each extent is 20 + 120 + 16 = 156. A count of 0 still gives 1 column and 1 row,
    // so the block measures 60.
    const int64_t used = std::max<int64_t>(std::min(count, columns), 1);
    const int64_t rows = std::max<int64_t>((count + columns - 1) / columns, 1);
    const auto extent = [&](int64_t n) {
        return 2 * padding + cell * static_cast<double>(n) + spacing * static_cast<double>(n - 1);
    };
    return Size{extent(used), extent(rows)};
}

Point PanelPageLayout::origin(int64_t index, Point blockOrigin) const {
    const double step = cell + spacing;
    // Slot 4 with 3 columns lands in column 1, row 1, at 48 points from the padded corner in each
    // direction when cell is 40 and spacing is 8.
    return Point{blockOrigin.x + padding + step * static_cast<double>(index % columns),
                 blockOrigin.y + padding + step * static_cast<double>(index / columns)};
}

Size PanelPageLayout::sizeThatFits(ui::ProposedSize, ui::LayoutSubviews subviews) const {
    return size(static_cast<int64_t>(subviews.size()));
}

void PanelPageLayout::placeSubviews(const Rect& bounds, ui::ProposedSize, ui::LayoutSubviews subviews) const {
    for (std::size_t i = 0; i < subviews.size(); ++i) {
        // Each subview is pinned by its top-leading corner to its slot and proposed a square of
        // `cell` points. Subviews follow their order in `subviews`.
        subviews[i].place(origin(static_cast<int64_t>(i), Point{bounds.minX(), bounds.minY()}),
                          ui::UnitPoint::topLeading(), ui::ProposedSize{cell, cell});
    }
}

bool PanelPageLayout::equals(const ui::Layout& other) const {
    // Two layouts match only when both are page layouts with the same columns, cell, spacing and
    // padding.
    const auto* page = dynamic_cast<const PanelPageLayout*>(&other);
    return page != nullptr && page->columns == columns && page->cell == cell && page->spacing == spacing &&
           page->padding == padding;
}

}  // namespace ombrix
