// ChevronBadge: what the chevron shows for notifications of hidden apps, and the rules that choose it
// from the notification settings and the current Dock badges.
//
// Pure; may run on any thread.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <variant>

#include "config/app_override.h"
#include "config/notification_settings.h"
#include "notifications/dock_badge.h"

namespace ombrix {

struct ChevronBadge {
    enum class Kind { none, dot, count, templateCount, appIcon };

    Kind kind = Kind::none;
    int64_t count = 0;    // count, templateCount
    std::string ownerID;  // appIcon: the owner identifier, in its own letter case

    static ChevronBadge none() { return {}; }
    static ChevronBadge dot() { return {Kind::dot, 0, {}}; }
    static ChevronBadge ofCount(int64_t n) { return {Kind::count, n, {}}; }
    static ChevronBadge ofTemplateCount(int64_t n) { return {Kind::templateCount, n, {}}; }
    static ChevronBadge appIcon(std::string ownerID) { return {Kind::appIcon, 0, std::move(ownerID)}; }

    bool operator==(const ChevronBadge&) const = default;

    // The badge for the settings in force. `badges` are the watched owners' current badges; only owners
    // in `counted` and not in `dotsOff` (lowercased) count. `hidingInForce` is false while hiding is
    // paused for any reason but having nothing to hide. `lastRise` holds each owner's newest notification
    // in monotonic seconds; `iconWithheld` asks for a dot instead of an app's icon (mirroring); owners in
    // `shownInBar` are never the app icon, since their own icon is in view.
    static ChevronBadge resolve(ChevronIndicator indicator, CountSource countSource,
                                const std::map<std::string, DockBadge>& badges,
                                const std::set<std::string>& counted, const std::set<std::string>& dotsOff,
                                bool hidingInForce, const std::map<std::string, double>& lastRise,
                                bool iconWithheld, const std::set<std::string>& shownInBar);
};

// The lowercased owners whose own badge setting switches their dot off (an unset choice follows the
// global setting and is not among them).
std::set<std::string> ownersWithDotsOff(const std::map<std::string, AppOverride>& overrides);

// Whether the Dock needs polling at all.
bool shouldWatch(const NotificationSettings& settings, const std::map<std::string, AppOverride>& overrides,
                 bool watchesEveryOwner, int ownerCount);

}  // namespace ombrix
