/*
 * Derives the next history value for a reaction or a showing's end, without changing the current
 * one.
 */
#include "notifications/reaction_history.h"

#include <algorithm>

namespace ombrix {

namespace {

// The highest index into the cooldown levels.
int lastLevel(const NotificationLimits& limits) {
    return static_cast<int>(limits.cooldownLevels.size()) - 1;
}

}  // namespace

ReactionHistory ReactionHistory::recordingReaction(double now, const NotificationLimits& limits) const {
    ReactionHistory next = *this;
    // Keeps only reactions less than kReactionWindow old: one exactly 3600 s old is dropped.
    std::erase_if(next.reactionTimes, [now](double t) { return !(now - t < kReactionWindow); });
    next.reactionTimes.push_back(now);

    // With cooldownUntil 100 and an escalation window of 300, a reaction at 250 raises the level,
    // capped at the last one, while a reaction at 450 resets it to 0.
    const auto reference = cooldownUntil ? cooldownUntil : lastEndedAt;
    if (reference && now - *reference < limits.escalationWindow) {
        next.cooldownLevel = std::min(cooldownLevel + 1, lastLevel(limits));
    } else {
        next.cooldownLevel = 0;
    }
    return next;
}

ReactionHistory ReactionHistory::endingShowing(double now, const NotificationLimits& limits) const {
    ReactionHistory next = *this;
    const int level = std::clamp(cooldownLevel, 0, lastLevel(limits));
    // The clamp keeps the index inside the table even when the level is out of range.
    next.cooldownUntil = now + limits.cooldownLevels[static_cast<std::size_t>(level)];
    next.lastEndedAt = now;
    return next;
}

}  // namespace ombrix
