// BadgeChange and BadgeEvent: one accepted change of an owner's Dock badge, and the rule that classifies
// a change from the old badge to the new one.
//
// Pure; may run on any thread.
#pragma once

#include <optional>
#include <string_view>

#include "config/stored_enum.h"
#include "notifications/dock_badge.h"

namespace ombrix {

enum class BadgeChange { appeared, rose, fell, relabeled, cleared };

template <>
struct StoredEnum<BadgeChange> {
    static constexpr std::array<std::pair<BadgeChange, std::string_view>, 5> cases{{
        {BadgeChange::appeared, "appeared"},
        {BadgeChange::rose, "rose"},
        {BadgeChange::fell, "fell"},
        {BadgeChange::relabeled, "relabeled"},
        {BadgeChange::cleared, "cleared"},
    }};
};

// The change's text ("appeared", "rose", ...), as logs print it; `caseNamed<BadgeChange>` reads it back.
inline std::string_view badgeChangeText(BadgeChange change) {
    return storedName(change);
}

// A badge that came up or went up: what counts as a new notification.
inline bool isNewNotification(BadgeChange change) {
    return change == BadgeChange::appeared || change == BadgeChange::rose;
}

// The change from `old` to `now`, none when nothing changed that counts. Counted badges compare by rank
// (`DockBadge::orderKey`); two badges without a count are alike whatever their plus signs, and a count
// that comes or goes is a relabelling, neither a rise nor a fall.
std::optional<BadgeChange> badgeChangeBetween(const std::optional<DockBadge>& old,
                                              const std::optional<DockBadge>& now);

struct BadgeEvent {
    BadgeChange change = BadgeChange::appeared;
    // Seen while the track was still learning what was already there: it updates the state but is never
    // a new notification.
    bool isBaseline = false;

    bool operator==(const BadgeEvent&) const = default;
};

}  // namespace ombrix
