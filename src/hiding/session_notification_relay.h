// SessionNotificationRelay: turns the session's distributed notifications (screen unlocked, screen
// saver ended, the menu bar's automatic hiding changed) into reconcile reasons and bar changes for the
// hiding controller, which keeps one below macOS 27.
//
// Threads: `received` may be called on any thread and never blocks; `onReceive` always runs later on
// the main loop, never inside `received`. Registration and destruction happen on the main thread; the
// registrations end with the relay. A callback already posted when the relay goes away still runs: it
// holds its own copy of `onReceive`, and the controller's callback holds the controller weakly.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "hiding/bar_change.h"
#include "platform/distributed_notifications.h"
#include "runtime/subscription.h"

namespace ombrix {

class MainLoop;

class SessionNotificationRelay {
public:
    struct Trigger {
        std::string reason;
        BarChange change = BarChange::layout;
        bool operator==(const Trigger&) const = default;
    };
    using Triggers = std::map<std::string, Trigger>;
    using OnReceive = std::function<void(const std::string& reason, BarChange change)>;

    // The three triggers the controller watches below macOS 27.
    static Triggers sessionTriggers();

    SessionNotificationRelay(Triggers triggers, OnReceive onReceive, MainLoop& mainLoop);
    SessionNotificationRelay(const SessionNotificationRelay&) = delete;
    SessionNotificationRelay& operator=(const SessionNotificationRelay&) = delete;

    // Observes every trigger name on the distributed notification centre, with no object filter.
    void registerWith(DistributedNotificationCenter& center);

    // A notification of this name arrived; other names are ignored.
    void received(const std::string& name);

    const Triggers& triggers() const { return triggers_; }

private:
    Triggers triggers_;
    OnReceive onReceive_;
    MainLoop& mainLoop_;
    std::vector<Subscription> subscriptions_;
};

}  // namespace ombrix
