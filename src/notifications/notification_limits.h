// NotificationLimits: the fixed limits the notification reactor and the revealer share. Both build the
// record from this one definition (`NotificationLimits{}`), so that the values cannot drift apart.
//
// A plain value; may be used on any thread.
#pragma once

#include <array>

namespace ombrix {

struct NotificationLimits {
    // The pause after a showing ends, by cooldown level (seconds): each reaction soon after the last
    // pause doubles it, up to the last.
    std::array<double, 5> cooldownLevels{60, 120, 240, 480, 900};
    // A reaction this soon after the last cooldown's end (or the last showing's end) raises the level.
    double escalationWindow = 900;

    // Carried for the reactor's and the revealer's own steps; no rule over this record reads them.
    int reactionsPerHour = 6;
    int proxyRoomChecks = 3;
    double drawnSettle = 0.5;
    double stillDrawnCheck = 3;
    int failedRevealsToStop = 2;
    int concurrentShowings = 2;
    double extensionBeyondFirst = 120;
    double quietBarWait = 15;

    // How long a showing past its time is held (seconds): while the pointer is near, at most while the
    // panel is open, at most while a menu of the app is open, and the same when that menu is known only
    // indirectly.
    double pointerHold = 10;
    double panelHold = 120;
    double appMenuHold = 600;
    double indirectMenuHold = 60;

    bool operator==(const NotificationLimits&) const = default;
};

}  // namespace ombrix
