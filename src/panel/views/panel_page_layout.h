// PanelPageLayout: one page of the panel's grid. Square slots of `cell` points, `spacing` apart in both
// directions, `padding` around the whole block, filled row by row from the top-leading corner with at
// most `columns` to a row. The block is only as wide as the slots it holds and as tall as its rows, and
// never smaller than one slot, so an empty page still measures a slot and its padding. The proposed size
// is ignored: the grid's pages frame the layout to the page size themselves.
//
// Main thread, like every view. An immutable value, shared between renders.
#pragma once

#include <cstdint>

#include "runtime/geometry.h"
#include "ui/layout.h"

namespace ombrix {

struct PanelPageLayout final : ui::Layout {
    PanelPageLayout(int64_t columns, double cell, double spacing, double padding);

    // The size of a block of `count` slots.
    Size size(int64_t count) const;
    // The top-leading corner of slot `index` in a block whose bounds start at `origin`.
    Point origin(int64_t index, Point blockOrigin) const;

    Size sizeThatFits(ui::ProposedSize proposal, ui::LayoutSubviews subviews) const override;
    void placeSubviews(const Rect& bounds, ui::ProposedSize proposal,
                       ui::LayoutSubviews subviews) const override;
    bool equals(const ui::Layout& other) const override;

    int64_t columns = 1;
    double cell = 0;
    double spacing = 0;
    double padding = 0;
};

}  // namespace ombrix
