/*
 * Advances one owner's badge track through a Dock reading. An unreadable read changes nothing, a
 * missing tile starts or continues an absence, and a present tile is compared with the kept badge
 * through `badgeChangeBetween`. `accept` records the change and its dates, and
 * `forgetIfGoneLongerThan` drops the kept badge after a long absence.
 */
#include "notifications/badge_track.h"

#include <algorithm>

namespace ombrix {

void BadgeTrack::rebaseline(double uptime, double baseline) {
    // The max keeps a later deadline: at uptime 10 with baselineUntil 20, a 5-second rebaseline
    // leaves it at 20.
    baselineUntil = std::max(baselineUntil, uptime + baseline);
}

std::optional<BadgeEvent> BadgeTrack::advance(const DockReading& reading, const Moment& at,
                                              double confirmClear, double baseline, double forget) {
    const double now = at.uptime;
    switch (reading.kind) {
        case DockReading::Kind::unreadable:
            return std::nullopt;

        case DockReading::Kind::noTile:
            if (goneAt) {
                forgetIfGoneLongerThan(forget, now);
                return std::nullopt;
            }
            if (!hasSeenTile)
                return std::nullopt;
            goneAt = now;
            pendingClearSince.reset();
            // The badge stays: a tile that comes back with it reports nothing.
            if (badge)
                return BadgeEvent{BadgeChange::cleared, now < baselineUntil};
            return std::nullopt;

        case DockReading::Kind::tile:
            break;
    }

    const auto& newBadge = reading.badge;
    if (!hasSeenTile) {
        hasSeenTile = true;
        rebaseline(now, baseline);
        badge = newBadge;
        if (!newBadge)
            return std::nullopt;
        // It was there before we looked: date it a baseline period back rather than now.
        changedAt = at.date - seconds(baseline);
        since = at.date;
        return BadgeEvent{BadgeChange::appeared, true};
    }

    if (goneAt) {
        // Forgetting runs first, so after a long absence the returning tile is compared against no
        // badge and reports appeared; after a short one it is compared against the kept badge.
        forgetIfGoneLongerThan(forget, now);
        goneAt.reset();
        rebaseline(now, baseline);
        const auto change = badgeChangeBetween(badge, newBadge);
        if (!change)
            return std::nullopt;
        accept(newBadge, *change, at.date);
        return BadgeEvent{*change, true};
    }

    if (!newBadge && badge) {
        // The first badge-less read only starts the clock: with confirmClear 1.5, a clear first
        // seen at 10 is accepted at the first read at 11.5 or later.
        if (!pendingClearSince) {
            pendingClearSince = now;
            return std::nullopt;
        }
        if (now - *pendingClearSince < confirmClear)
            return std::nullopt;
    }
    // A read with a badge, or an accepted clear, cancels any pending clear.
    pendingClearSince.reset();
    const auto change = badgeChangeBetween(badge, newBadge);
    if (!change)
        return std::nullopt;
    accept(newBadge, *change, at.date);
    return BadgeEvent{*change, now < baselineUntil};
}

std::optional<OwnerNotificationState> BadgeTrack::notificationState() const {
    if (!hasSeenTile)
        return std::nullopt;
    if (goneAt)
        return OwnerNotificationState{std::nullopt, changedAt, std::nullopt};
    return OwnerNotificationState{badge, changedAt, since};
}

void BadgeTrack::accept(const std::optional<DockBadge>& newBadge, BadgeChange change, const Date& date) {
    badge = newBadge;
    changedAt = date;
    if (!newBadge) {
        since.reset();
    } else if (change == BadgeChange::appeared || !since) {
        since = date;  // a rise or a fall keeps the earlier start
    }
}

void BadgeTrack::forgetIfGoneLongerThan(double forget, double uptime) {
    // The comparison is strict: with the tile gone at 100 and forget 600, the badge survives a
    // read at 700 and is dropped at 700.5.
    if (goneAt && uptime - *goneAt > forget) {
        badge.reset();
        since.reset();
    }
}

}  // namespace ombrix
