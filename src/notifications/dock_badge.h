// DockBadge: one badge as the Dock shows it on an app's tile.
#pragma once

#include <cstdint>
#include <optional>

namespace ombrix {

struct DockBadge {
    std::optional<int64_t> count;  // none when the label is not a number ("!" or a word)
    bool isAtLeast = false;        // the label ended in a plus sign ("99+")

    bool operator==(const DockBadge&) const = default;
};

}  // namespace ombrix
