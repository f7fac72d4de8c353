/*
 * Relays session notifications to the hiding controller: registerWith subscribes every trigger
 * name, and received looks a name up and posts that trigger's reason and bar change to the main
 * loop.
 */
#include "hiding/session_notification_relay.h"

#include "runtime/main_loop.h"

namespace ombrix {

SessionNotificationRelay::Triggers SessionNotificationRelay::sessionTriggers() {
    return {
        {"com.apple.screenIsUnlocked", {"screen unlocked", BarChange::session}},
        {"com.apple.screensaver.didstop", {"screen saver ended", BarChange::session}},
        {"AppleInterfaceMenuBarHidingChangedNotification",
         {"the menu bar's automatic hiding changed", BarChange::hiding}},
    };
}

SessionNotificationRelay::SessionNotificationRelay(Triggers triggers, OnReceive onReceive, MainLoop& mainLoop)
    : triggers_(std::move(triggers)), onReceive_(std::move(onReceive)), mainLoop_(mainLoop) {}

void SessionNotificationRelay::registerWith(DistributedNotificationCenter& center) {
    for (const auto& [name, trigger] : triggers_) {
        // Each call subscribes every name again, so calling registerWith twice would relay each
        // notification twice.
        subscriptions_.push_back(
            center.observe(name, [this](const std::string& received) { this->received(received); }));
    }
}

void SessionNotificationRelay::received(const std::string& name) {
    const auto trigger = triggers_.find(name);
    if (trigger == triggers_.end() || !onReceive_) {
        return;
    }
    // The posted work captures copies of the callback, reason and change rather than the relay, so
    // it still runs if the relay is destroyed first.
    mainLoop_.post([onReceive = onReceive_, reason = trigger->second.reason,
                    change = trigger->second.change] { onReceive(reason, change); });
}

}  // namespace ombrix
