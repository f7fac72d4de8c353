// DockBadge: one badge as the Dock shows it on an app's tile, read from the tile's status label.
//
// Pure; may run on any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace ombrix {

struct DockBadge {
    // Counts are 64-bit: the chevron sums the counts of many owners.
    std::optional<int64_t> count;  // none when the label is not a number ("!" or a word)
    bool isAtLeast = false;        // the label ended in a plus sign ("99+")

    bool operator==(const DockBadge&) const = default;

    // The badge a tile's status label shows; none for no label, an empty or blank one, or a zero. Digits
    // of any script count; grouping marks between them are ignored; a trailing plus sign makes an
    // at-least badge; more than seven significant digits read as 9,999,999 or more. A label that is not
    // a number ("!", "New", "1.5K") is a badge without a count.
    static std::optional<DockBadge> fromLabel(std::optional<std::string_view> label);

    // The rank of a badge with a count: twice the count, plus one for an at-least badge, so 5 ranks below
    // 5-or-more, which ranks below 6. None for a badge without a count: each rule says how it ranks.
    std::optional<int64_t> orderKey() const;
};

}  // namespace ombrix
