// NotificationRevealPolicy: what the notification revealer asks before a showing starts, while it runs,
// when it has revealed the app and when it has ended. The notification reactor is the one policy; the
// revealer holds it weakly, so a policy that is gone is the revealer's concern.
//
// Main thread only.
#pragma once

#include <optional>
#include <string>

#include "notifications/badge_change.h"
#include "notifications/notification_limits.h"
#include "notifications/reaction_context.h"

namespace ombrix {

// The fixed limits of reactions and holds, under the name the policy's readers use.
using RevealLimits = NotificationLimits;

// The policy's answer to a pending showing: show it, or not, for a reason.
struct RevealDecision {
    std::optional<std::string> noneReason;  // none: show

    static RevealDecision show() { return {}; }
    static RevealDecision none(std::string reason) { return {std::move(reason)}; }
    bool isShow() const { return !noneReason; }

    bool operator==(const RevealDecision&) const = default;
};

class NotificationRevealPolicy {
public:
    virtual ~NotificationRevealPolicy() = default;

    // Asked by a pending showing once the menu bar is quiet: `show` lets it start.
    virtual RevealDecision decision(const std::string& ownerID, const BadgeEvent& event) = 0;
    // Asked while a showing runs: a reason ends it early; `isUrgent` says a private quiet reason holds
    // (an exam, the camera or microphone, a mirrored display), under which the app must not stay shown.
    virtual ReactionContext::StopReason reasonToStop(const std::string& ownerID) = 0;
    // Told when a showing begins to reveal the app.
    virtual void didReact(const std::string& ownerID) = 0;
    // Told when a showing that had begun ends.
    virtual void showingDidEnd(const std::string& ownerID) = 0;
    // Told instead of `showingDidEnd` when a showing that had begun ends without its app ever being seen
    // (a proxy the chevron never drew): the person saw nothing, so its reaction starts or raises no
    // cooldown. A policy that keeps no history has nothing to take back.
    virtual void showingNeverShown(const std::string& ownerID) { (void)ownerID; }
};

}  // namespace ombrix
