// PanelLayout and PanelListMetrics: the sizes, in points, of the panel's grid cells and list rows for
// each cell size, shared by the layout plan and the add picker.
//
// Plain values; any thread.
#pragma once

#include <cstdint>

#include "config/layout_choice.h"

namespace ombrix {

// The grid's metrics.
struct PanelLayout {
    double cell = 0;  // side of the square cell
    double icon = 0;  // side of the picture in a cell
    double spacing = 4;
    double padding = 8;
    int64_t maxColumns = 5;
    int64_t maxRows = 6;

    bool operator==(const PanelLayout&) const = default;

    static PanelLayout of(PanelCellSize size);
    // The automatic row count for `count` slots: as many rows as the square-ish grid of at most
    // `maxColumns` columns needs (1 for one slot or none).
    static int64_t rows(int64_t count);
};

// The list's metrics.
struct PanelListMetrics {
    double rowHeight = 0;
    double icon = 0;
    double width = 0;
    double spacing = 2;
    double padding = 6;

    bool operator==(const PanelListMetrics&) const = default;

    static PanelListMetrics of(PanelCellSize size);
};

}  // namespace ombrix
