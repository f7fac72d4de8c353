// NotificationReactor: decides what a new notification of a hidden app does: show the app's icon for a
// while (a showing, which the revealer carries out), lengthen the showing that runs, or nothing, for a
// reason it logs. It is the revealer's policy: it answers whether a pending showing may start and
// whether a running one must stop, and it records reactions and ends in a per-app history that spaces
// showings with growing cooldowns and an hourly limit.
//
// Owner and thread. The environment makes one reactor after the monitor and the revealer and routes the
// monitor's badge events to `handle`; everything runs on the main thread. Events are processed one at a
// time in the order they arrived, each on a later turn of the main loop than its arrival and each seeing
// what the previous one left (a second notification of an app lengthens the showing the first asked
// for). Histories are kept per lower-cased owner id for the life of the process and never stored.
//
// Privacy. While a showing could start (some app shows in the menu bar on a notification and reactions
// are not paused) or one is unfinished, the reactor keeps itself among the privacy guard's clients, so
// that camera and microphone use is known before an icon shows.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "config/notification_settings.h"
#include "config/panel_config.h"
#include "config/preferences.h"
#include "hiding/controller/hiding_controller.h"
#include "notifications/badge_change.h"
#include "notifications/notification_reveal_policy.h"
#include "notifications/notification_revealer.h"
#include "notifications/reaction_context.h"
#include "notifications/reaction_history.h"
#include "notifications/reaction_privacy.h"
#include "runtime/log.h"
#include "runtime/task.h"

namespace ombrix {

class Displays;
class LoginSession;

class NotificationReactor : public NotificationRevealPolicy,
                            public std::enable_shared_from_this<NotificationReactor> {
public:
    // What the reactor reads. Closures left empty answer false; the observed ones register with the
    // observation that is open.
    struct Services {
        std::shared_ptr<Preferences> preferences;
        std::shared_ptr<NotificationRevealer> revealer;
        std::shared_ptr<ReactionPrivacy> privacy;
        // The monitor counts the owner among the hidden apps it watches, its dot not switched off.
        std::function<bool(const std::string&)> isCounted;
        // Observed: the hiding controller's state.
        std::function<HidingController::State()> hidingState;
        // The panel's window is in its open phase.
        std::function<bool()> isPanelOpen;
        // The exam watcher's last reading says an exam locks the Mac.
        std::function<bool()> isExamActive;
        std::shared_ptr<LoginSession> loginSession;
        std::shared_ptr<Displays> displays;
    };

    // Why the system keeps quiet now, and whether the reason is private.
    struct Quiet {
        std::optional<std::string> reason;
        bool isPrivate = false;
    };

    explicit NotificationReactor(Services services);
    NotificationReactor(const NotificationReactor&) = delete;
    NotificationReactor& operator=(const NotificationReactor&) = delete;

    // Once, right after the revealer starts: follows the panel document and settles the privacy demand.
    void start();

    // A badge event of the monitor. Only new notifications of apps with a reaction are queued.
    void handle(const std::string& ownerID, const BadgeEvent& event);

    // ---- NotificationRevealPolicy
    RevealDecision decision(const std::string& ownerID, const BadgeEvent& event) override;
    ReactionContext::StopReason reasonToStop(const std::string& ownerID) override;
    void didReact(const std::string& ownerID) override;
    void showingDidEnd(const std::string& ownerID) override;
    void showingNeverShown(const std::string& ownerID) override;

    // What the reactor knows of the owner now; the open panel counts as quiet only when `includesPanel`.
    ReactionContext context(const std::string& ownerID, bool includesPanel = true);
    Quiet quietReason(const NotificationSettings& settings, bool includesPanel) const;
    // The owner's history (the empty one when it has none), any letter case.
    ReactionHistory history(const std::string& ownerID) const;
    // The number of the last processed event.
    int64_t ordinal() const { return ordinal_; }

private:
    using Step = std::optional<std::string>;

    PanelConfig configInForce() const;
    // The reaction, whether the owner counts as hidden, the pause and the quiet reason; nothing of the
    // revealer's.
    ReactionContext ownerContext(const std::string& ownerID, bool includesPanel) const;
    ReactionChoice reaction(const std::string& ownerID) const;
    void process(const std::string& ownerID, const BadgeEvent& event);
    // The steps before a lengthening, and those after it: a reason not to show, none when they pass.
    static Step stepsBeforeLengthening(const BadgeEvent& event, const ReactionContext& context);
    static Step stepsAfterLengthening(const ReactionContext& context, const ReactionHistory& history,
                                      double now);
    double uptimeNow() const;
    void updatePrivacyDemand(const PanelConfig& config);
    void armSettingsObservation(int64_t generation);
    static Task<void> drain(std::weak_ptr<NotificationReactor> weak);

    Services services_;
    Logger log_{"com.velmorn.ombrix", "notifications"};
    std::map<std::string, ReactionHistory> histories_;
    // Each app's history as it was before its running showing's reaction, to take that reaction back
    // when the showing was never seen.
    std::map<std::string, ReactionHistory> beforeReaction_;
    // Events waiting for their turn, oldest first, and the task that works through them.
    std::deque<std::pair<std::string, BadgeEvent>> queue_;
    TaskHandle queueTask_;
    int64_t observationGeneration_ = 0;
    int64_t ordinal_ = 0;
};

}  // namespace ombrix
