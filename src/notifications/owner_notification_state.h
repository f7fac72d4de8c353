// OwnerNotificationState: what the rest of the program knows of one owner's Dock badge: the panel's cell
// dots, the Settings rows, the picture refresher and the diagnostics read it.
#pragma once

#include <optional>

#include "notifications/dock_badge.h"
#include "runtime/clock.h"

namespace ombrix {

struct OwnerNotificationState {
    std::optional<DockBadge> badge;  // none when there is none or the tile is gone
    std::optional<Date> changedAt;   // when the badge last changed
    std::optional<Date> since;       // since when a badge has been showing; none while none shows

    bool operator==(const OwnerNotificationState&) const = default;
};

}  // namespace ombrix
