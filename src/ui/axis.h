// The two directions of layout, alone or together.
#pragma once

namespace ombrix::ui {

enum class Axis { horizontal, vertical };

enum class Axes : unsigned { horizontal = 1, vertical = 2, both = 3 };

constexpr bool contains(Axes set, Axis axis) {
    return (static_cast<unsigned>(set) & (axis == Axis::horizontal ? 1u : 2u)) != 0;
}

}  // namespace ombrix::ui
