/*
 * Clamps a fixed grid size into range and hashes it.
 */
#include "config/layout_choice.h"

#include <algorithm>

#include "runtime/value_hash.h"

namespace ombrix {

GridShape GridShape::clamped() const {
    // Each number is clamped separately: 0 columns and 12 rows become 1 and 8.
    return {std::clamp(columns, kMinimum, kMaximum), std::clamp(rows, kMinimum, kMaximum)};
}

}  // namespace ombrix

std::size_t std::hash<ombrix::GridShape>::operator()(const ombrix::GridShape& shape) const noexcept {
    return ombrix::ValueHash::all(shape.columns, shape.rows);
}
