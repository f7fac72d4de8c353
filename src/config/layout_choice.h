// The panel layout: grid or list, an optional fixed grid size, how overflow scrolls or pages, and the
// cell size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "config/stored_enum.h"

namespace ombrix {

enum class PanelStyle { grid, list };
enum class PanelOverflow { scrollVertical, scrollHorizontal, pages };
// The direction in which pages follow each other.
enum class PanelAxis { horizontal, vertical };
enum class PanelCellSize { small, medium, large };

// A fixed grid size; a document keeps both numbers in 1...8.
struct GridShape {
    static constexpr int64_t kMinimum = 1;
    static constexpr int64_t kMaximum = 8;

    int64_t columns = 0;
    int64_t rows = 0;

    bool operator==(const GridShape&) const = default;

    GridShape clamped() const;
};

struct LayoutChoice {
    PanelStyle style = PanelStyle::grid;
    // Absent: the grid size follows the cell count.
    std::optional<GridShape> fixedGrid;
    PanelOverflow overflow = PanelOverflow::scrollVertical;
    PanelAxis pageAxis = PanelAxis::horizontal;
    PanelCellSize cellSize = PanelCellSize::medium;

    bool operator==(const LayoutChoice&) const = default;
};

template <>
struct StoredEnum<PanelStyle> {
    static constexpr std::array<std::pair<PanelStyle, std::string_view>, 2> cases{{
        {PanelStyle::grid, "grid"},
        {PanelStyle::list, "list"},
    }};
};

template <>
struct StoredEnum<PanelOverflow> {
    static constexpr std::array<std::pair<PanelOverflow, std::string_view>, 3> cases{{
        {PanelOverflow::scrollVertical, "scrollVertical"},
        {PanelOverflow::scrollHorizontal, "scrollHorizontal"},
        {PanelOverflow::pages, "pages"},
    }};
};

template <>
struct StoredEnum<PanelAxis> {
    static constexpr std::array<std::pair<PanelAxis, std::string_view>, 2> cases{{
        {PanelAxis::horizontal, "horizontal"},
        {PanelAxis::vertical, "vertical"},
    }};
};

template <>
struct StoredEnum<PanelCellSize> {
    static constexpr std::array<std::pair<PanelCellSize, std::string_view>, 3> cases{{
        {PanelCellSize::small, "small"},
        {PanelCellSize::medium, "medium"},
        {PanelCellSize::large, "large"},
    }};
};

}  // namespace ombrix

template <>
struct std::hash<ombrix::GridShape> {
    std::size_t operator()(const ombrix::GridShape& shape) const noexcept;
};
