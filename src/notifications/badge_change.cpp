/*
 * Classifies the step from one optional Dock badge to the next, by presence first and then by rank
 * key.
 */
#include "notifications/badge_change.h"

namespace ombrix {

std::optional<BadgeChange> badgeChangeBetween(const std::optional<DockBadge>& old,
                                              const std::optional<DockBadge>& now) {
    if (!old && !now)
        return std::nullopt;
    if (!old)
        return BadgeChange::appeared;
    if (!now)
        return BadgeChange::cleared;
    const auto oldKey = old->orderKey();
    const auto newKey = now->orderKey();
    // When neither badge has a rank they are alike; when only one has a rank the change is a
    // relabel rather than a rise or a fall.
    if (!oldKey && !newKey)
        return std::nullopt;
    if (!oldKey || !newKey)
        return BadgeChange::relabeled;
    if (*newKey > *oldKey)
        return BadgeChange::rose;
    if (*newKey < *oldKey)
        return BadgeChange::fell;
    return std::nullopt;
}

}  // namespace ombrix
