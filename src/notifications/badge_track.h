// BadgeTrack: the notification monitor's memory of one owner's Dock badge, which turns successive reads
// of the owner's tiles into badge events.
//
// A track's life: created empty with a baseline period; the first sighting of a tile reports any badge
// already there as a baseline `appeared`, dated a baseline period back; while the tile is present,
// changes are reported and a vanished badge counts as cleared only once it stays away for the
// confirmation delay; when the tile goes, one `cleared` is reported if a badge was held, and the badge is
// kept so that a tile that comes back with the same badge reports nothing; after a long absence the
// badge is forgotten; whatever a returning tile brings is reported as baseline, with a fresh baseline
// period. Events in a baseline period update the state but never count as new notifications.
//
// A value; the monitor owns the tracks on the main thread and stores a track back after every read.
#pragma once

#include <optional>

#include "notifications/badge_change.h"
#include "notifications/dock_badge.h"
#include "notifications/dock_reading.h"
#include "notifications/moment.h"
#include "notifications/owner_notification_state.h"
#include "runtime/clock.h"

namespace ombrix {

struct BadgeTrack {
    // What the monitor passes to `advance` (seconds): a badge must stay away this long to count as
    // cleared (one missed read is not a clear); a tile's first sighting or return learns what is there
    // this long; a tile gone this long has its badge forgotten.
    static constexpr double kConfirmClear = 1.5;
    static constexpr double kBaseline = 5;
    static constexpr double kForget = 600;

    std::optional<DockBadge> badge;  // the badge last accepted
    std::optional<Date> changedAt;   // wall clock of the last accepted change
    std::optional<Date> since;       // wall clock since which a badge has been present
    double baselineUntil = 0;        // monotonic seconds before which events are baseline
    // Monotonic seconds of the first read without a badge while the track held one.
    std::optional<double> pendingClearSince;
    // Monotonic seconds at which the tile was seen to disappear; none while it is present.
    std::optional<double> goneAt;
    bool hasSeenTile = false;

    bool operator==(const BadgeTrack&) const = default;

    // A new track for an owner the monitor starts watching at `uptime`.
    static BadgeTrack starting(double uptime, double baseline = kBaseline) {
        BadgeTrack track;
        track.baselineUntil = uptime + baseline;
        return track;
    }
    // After the Dock restarted: whatever its tiles show next is learned again, not news.
    void rebaseline(double uptime, double baseline = kBaseline);

    // Takes one combined reading of the owner's tiles at `at`; the accepted change, if any.
    std::optional<BadgeEvent> advance(const DockReading& reading, const Moment& at, double confirmClear,
                                      double baseline, double forget);

    // The state the rest of the program sees: none until a tile was seen; no badge while the tile is gone.
    std::optional<OwnerNotificationState> notificationState() const;

private:
    void accept(const std::optional<DockBadge>& newBadge, BadgeChange change, const Date& date);
    void forgetIfGoneLongerThan(double forget, double uptime);
};

}  // namespace ombrix
