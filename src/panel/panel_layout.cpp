/*
 * Turns a cell size into the grid and list dimensions, in points, from one shared table, and works
 * out the automatic row count for a number of slots.
 */
#include "panel/panel_layout.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace ombrix {

namespace {

// The sizes of one cell size, in points.
struct CellSizeMetrics {
    PanelCellSize size;
    double listRowHeight;
    double listIcon;
    double listWidth;
    double gridCell;
    double gridIcon;
};

// One row per cell size, fields in the order of CellSizeMetrics: list row height, list icon, list
// width, grid cell, grid icon.
constexpr std::array<CellSizeMetrics, 3> kCellSizeMetrics{{
    {PanelCellSize::small, 24, 16, 220, 30, 18},
    {PanelCellSize::medium, 28, 20, 260, 36, 22},
    {PanelCellSize::large, 36, 26, 300, 44, 28},
}};

const CellSizeMetrics& metricsOf(PanelCellSize size) {
    for (const CellSizeMetrics& metrics : kCellSizeMetrics) {
        if (metrics.size == size) {
            return metrics;
        }
    }
    // A size with no row in the table falls back to the medium row.
    return kCellSizeMetrics[1];
}

}  // namespace

PanelLayout PanelLayout::of(PanelCellSize size) {
    const CellSizeMetrics& metrics = metricsOf(size);
    PanelLayout layout;
    layout.cell = metrics.gridCell;
    layout.icon = metrics.gridIcon;
    return layout;
}

int64_t PanelLayout::rows(int64_t count) {
    if (count <= 1) {
        return 1;
    }
    const int64_t maxColumns = PanelLayout().maxColumns;
    // The column count is the square root rounded up, capped at maxColumns: 7 slots give
    // ceil(2.65) = 3 columns, then 7 / 3 = 2 rows plus 1 for the remainder, 3 rows; 40 slots give
    // 7, capped to 5, so 8 rows.
    const auto root = static_cast<int64_t>(std::ceil(std::sqrt(static_cast<double>(count))));
    const int64_t columns = root > 0 && maxColumns > 0 ? std::min(root, maxColumns) : 1;
    return count / columns + (count % columns != 0 ? 1 : 0);
}

PanelListMetrics PanelListMetrics::of(PanelCellSize size) {
    const CellSizeMetrics& metrics = metricsOf(size);
    PanelListMetrics list;
    list.rowHeight = metrics.listRowHeight;
    list.icon = metrics.listIcon;
    list.width = metrics.listWidth;
    return list;
}

}  // namespace ombrix
