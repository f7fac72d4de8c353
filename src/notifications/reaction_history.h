// ReactionHistory: the notification reactor's memory of one owner's reactions, which spaces them with
// an escalating cooldown: a first showing is followed by a 60 s pause; each further reaction that comes
// within the escalation window of the previous pause's end doubles the pause, up to 900 s; a quiet
// spell as long as the window brings it back to 60 s.
//
// A value. The reactor keeps one per lowercased owner identifier on the main thread; a missing history
// is the empty one. Instants are monotonic seconds (`Moment::uptime`).
#pragma once

#include <optional>
#include <vector>

#include "notifications/notification_limits.h"

namespace ombrix {

struct ReactionHistory {
    // Reactions older than this are forgotten (seconds): the hourly limit counts what is left.
    static constexpr double kReactionWindow = 3600;

    std::vector<double> reactionTimes;  // the recent reactions, oldest first
    int cooldownLevel = 0;              // index into `NotificationLimits::cooldownLevels`
    std::optional<double> cooldownUntil;
    std::optional<double> lastEndedAt;

    bool operator==(const ReactionHistory&) const = default;

    // The history once the reactor reacted at `now`: reactions a window old dropped and `now` added; the
    // level raised when the reaction comes within the escalation window of the last cooldown's end
    // (of the last showing's end when no cooldown was set), else back to 0. The cooldown and the last
    // end are left as they were.
    ReactionHistory recordingReaction(double now, const NotificationLimits& limits) const;

    // The history once the owner's showing ended at `now`: it cools down for its level's pause.
    ReactionHistory endingShowing(double now, const NotificationLimits& limits) const;
};

}  // namespace ombrix
