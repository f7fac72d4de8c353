/*
 * Decides by fixed rules whether a recorded press and release were a plain click on a menu bar
 * clock, and whether the window list shows Notification Center. judge runs its checks in order and
 * returns the first leave reason that applies, reaching the clock list only once every check has
 * passed. window turns one window-list entry into a Window of a given process, with defaults for
 * missing keys, and isCenterShown scans such windows for a raised, visible and large one.
 */
#include "opening/clock_assist_rules.h"

#include <cmath>
#include <limits>

#include "menubar/standardized_rect.h"
#include "platform/window_list.h"

namespace ombrix::ClockAssistRules {

Rect everywhere() {
    constexpr double kMax = std::numeric_limits<double>::max();
    // The origin at minus half the maximum keeps both corners finite: -max/2 + max is max/2, so
    // nothing overflows to infinity.
    return Rect(-kMax / 2, -kMax / 2, kMax, kMax);
}

Verdict judge(const Situation& situation, const Press& press, const Release& release,
              const std::vector<Rect>& clocks, Duration now) {
    if (!situation.isHeld) {
        return Verdict::leave("nothing is held");
    }
    if (situation.isReplaying) {
        return Verdict::leave("a replay runs");
    }
    // A run that ended after the release cannot have caused it.
    if (situation.lastReplayEnded && release.time >= *situation.lastReplayEnded &&
        release.time - *situation.lastReplayEnded < kAfterReplay) {
        return Verdict::leave("a replay just ended");
    }
    if (press.hasModifiers || release.hasModifiers) {
        return Verdict::leave("a modifier key was held");
    }
    const Duration held = release.time - press.time;
    // A negative hold means the release is stamped before the press; a hold of exactly 1500 ms
    // still passes because the test is strictly greater.
    if (held < Duration{0} || held > kLongestHold) {
        return Verdict::leave("not a click (held too long)");
    }
    // The straight-line distance counts, so a press at (0,0) released at (3,3) travelled about
    // 4.24 points and is a drag.
    if (std::hypot(release.point.x - press.point.x, release.point.y - press.point.y) > kLongestTravel) {
        return Verdict::leave("not a click (a drag)");
    }
    if (now - release.time > kLatestJudgement) {
        return Verdict::leave("too late after the click");
    }
    for (size_t i = 0; i < clocks.size(); ++i) {
        // Both points must lie in the same clock; the first clock holding both wins.
        if (clocks[i].contains(press.point) && clocks[i].contains(release.point)) {
            return press.centerShown ? Verdict::centerWasShown(i) : Verdict::open(i);
        }
    }
    return Verdict::leave("not on the clock");
}

bool isCenterShown(const std::vector<Window>& windows, std::optional<pid_t> pid) {
    if (!pid) {
        return false;
    }
    for (const Window& w : windows) {
        const Rect bounds = standardized(w.bounds);
        // A window qualifies only if it sits above layer 0, has some opacity and is at least the
        // smallest side in both directions.
        if (w.ownerPID == *pid && w.layer > 0 && w.alpha > 0 && bounds.width() >= kSmallestCenterSide &&
            bounds.height() >= kSmallestCenterSide) {
            return true;
        }
    }
    return false;
}

std::optional<Window> window(const PropertyListDictionary& entry, pid_t pid) {
    auto value = [&](const char* key) -> const PropertyListValue* {
        auto it = entry.find(key);
        return it == entry.end() ? nullptr : &it->second;
    };
    const PropertyListValue* owner = value(WindowInfoKey::ownerPID);
    const std::optional<int64_t> ownerPID = owner ? owner->asInteger() : std::nullopt;
    // The range test comes before the cast, so an owner value outside 32 bits cannot be narrowed
    // into a false match.
    if (!ownerPID || *ownerPID < std::numeric_limits<int32_t>::min() ||
        *ownerPID > std::numeric_limits<int32_t>::max() || static_cast<pid_t>(*ownerPID) != pid) {
        return std::nullopt;
    }
    Window w;
    w.ownerPID = pid;
    if (const PropertyListValue* bounds = value(WindowInfoKey::bounds)) {
        // Missing or unreadable bounds leave an empty rect, which then fails the size test in
        // isCenterShown.
        w.bounds = rectFromDictionary(*bounds).value_or(Rect());
    }
    if (const PropertyListValue* layer = value(WindowInfoKey::layer)) {
        // A missing layer stays 0, which isCenterShown rejects; a missing alpha counts as fully
        // opaque.
        w.layer = layer->asInteger().value_or(0);
    }
    if (const PropertyListValue* alpha = value(WindowInfoKey::alpha)) {
        w.alpha = alpha->asReal().value_or(1.0);
    }
    return w;
}

}  // namespace ombrix::ClockAssistRules
