/*
 * Filters a monitor's badge events, queues those worth a reaction, and works through them one at a
 * time with a drain task. For each event it checks a fixed series of refusal steps, lengthens a
 * running showing, or asks the revealer for a new one. The revealer calls back through the policy
 * methods, which share the same context building and the per-owner history maps keyed by
 * lower-cased id. A settings observation re-arms itself under a generation counter. After settings
 * change and after each recorded reaction or end, the privacy guard's client flag is set again.
 */
#include "notifications/notification_reactor.h"

#include <algorithm>

#include "menubar/session_activity.h"
#include "notifications/dock_reader.h"
#include "notifications/notification_overrides.h"
#include "runtime/observation.h"
#include "runtime/runtime.h"
#include "runtime/unicode.h"

namespace ombrix {

namespace {

// Refusal reasons logged or returned in a RevealDecision; the rest come from ReactionReason or the
// quiet reason.
constexpr const char* kBaseline = "a baseline";
constexpr const char* kNotNew = "not a new notification";
constexpr const char* kCooldown = "cooldown";
constexpr const char* kHourlyLimit = "hourly limit";
constexpr const char* kNotAlone = "cannot be shown on its own";
constexpr const char* kDidNotShow = "did not show before";
constexpr const char* kBusyBar = "busy bar";

// An empty closure answers false, as the Services comment promises.
bool holds(const std::function<bool()>& fact) {
    return fact && fact();
}

}  // namespace

NotificationReactor::NotificationReactor(Services services) : services_(std::move(services)) {}

// Seconds since the clock's origin; cooldowns and the hourly window are measured on this scale.
double NotificationReactor::uptimeNow() const {
    return toSeconds(Runtime::current().clock().now().sinceOrigin);
}

// Without preferences, a default PanelConfig is read.
PanelConfig NotificationReactor::configInForce() const {
    return services_.preferences ? services_.preferences->panelConfig().inForce() : PanelConfig();
}

ReactionChoice NotificationReactor::reaction(const std::string& ownerID) const {
    return NotificationOverrides::reaction(configInForce().appOverrides, ownerID);
}

ReactionHistory NotificationReactor::history(const std::string& ownerID) const {
    // A missing history yields a fresh default without inserting it into the map.
    const auto it = histories_.find(unicode::lowercased(ownerID));
    return it == histories_.end() ? ReactionHistory() : it->second;
}

// ---- start and the settings

void NotificationReactor::start() {
    // Bumping the generation first makes any callback still pending from an earlier arm a no-op.
    ++observationGeneration_;
    armSettingsObservation(observationGeneration_);
    updatePrivacyDemand(configInForce());
}

void NotificationReactor::armSettingsObservation(int64_t generation) {
    // Reading configInForce inside the tracking closure registers what it reads, and a change
    // posts the handler to the main loop.
    withObservationTracking([this] { (void)configInForce(); },
                            [weak = weak_from_this(), generation] {
                                Runtime::current().mainLoop().post([weak, generation] {
                                    auto self = weak.lock();
                                    // A destroyed reactor or a stale arm ends here. For example,
                                    // arm 1 firing after start moved the generation to 2 does
                                    // nothing.
                                    if (!self || self->observationGeneration_ != generation) {
                                        return;
                                    }
                                    ++self->observationGeneration_;
                                    self->armSettingsObservation(self->observationGeneration_);
                                    self->updatePrivacyDemand(self->configInForce());
                                });
                            });
}

void NotificationReactor::updatePrivacyDemand(const PanelConfig& config) {
    if (!services_.privacy) {
        return;
    }
    // An unfinished showing keeps the demand even while reactions are paused.
    const bool unfinished = services_.revealer && services_.revealer->activeShowingCount() > 0;
    bool demand = unfinished;
    // With reactions paused, only unfinished showings count, so pausing with none running drops
    // the client.
    if (!config.notificationSettings().reactionsPaused) {
        demand =
            demand ||
            std::any_of(config.appOverrides.begin(), config.appOverrides.end(), [](const auto& entry) {
                const std::optional<BadgeSetting>& badge = entry.second.badge;
                return badge && badge->showsDot != false && badge->reaction == ReactionChoice::showInMenuBar;
            });
    }
    // The guard is only told when the demand actually flips.
    if (demand != services_.privacy->hasReactionsClient()) {
        services_.privacy->setReactionsClient(demand);
    }
}

// ---- events

void NotificationReactor::handle(const std::string& ownerID, const BadgeEvent& event) {
    // These checks are a cheap early filter; process repeats them because settings may change
    // before the event's turn.
    if (event.isBaseline || !isNewNotification(event.change)) {
        return;
    }
    if (reaction(ownerID) == ReactionChoice::none) {
        return;
    }
    queue_.emplace_back(ownerID, event);
    // Only one drain task runs at a time, and a new one is spawned only after the last has
    // finished.
    if (queueTask_.isFinished()) {
        queueTask_ = spawn(drain(weak_from_this()));
    }
}

Task<void> NotificationReactor::drain(std::weak_ptr<NotificationReactor> weak) {
    // One event at a time, oldest first; an event queued while one is processed waits for it.
    while (auto self = weak.lock()) {
        if (self->queue_.empty()) {
            break;
        }
        // The entry is moved out before popping, so process works on its own copy.
        auto [ownerID, event] = std::move(self->queue_.front());
        self->queue_.pop_front();
        self->process(ownerID, event);
    }
    co_return;
}

// The order decides which reason is reported: baseline, not new, no reaction, paused, then the
// quiet reason, which is null when nothing keeps the system quiet.
NotificationReactor::Step NotificationReactor::stepsBeforeLengthening(const BadgeEvent& event,
                                                                      const ReactionContext& context) {
    if (event.isBaseline) {
        return kBaseline;
    }
    if (!isNewNotification(event.change)) {
        return kNotNew;
    }
    if (context.reaction == ReactionChoice::none) {
        return std::string(ReactionReason::noReaction);
    }
    if (context.isPaused) {
        return std::string(ReactionReason::paused);
    }
    return context.quietReason;
}

NotificationReactor::Step NotificationReactor::stepsAfterLengthening(const ReactionContext& context,
                                                                     const ReactionHistory& history,
                                                                     double now) {
    const RevealLimits limits;
    if (!context.isOwnerHidden) {
        return std::string(ReactionReason::notHidden);
    }
    // The cooldown ends at its exact instant, because the comparison is strict.
    if (history.cooldownUntil && now < *history.cooldownUntil) {
        return kCooldown;
    }
    // Only reactions younger than the window count: with a window of W seconds, one exactly W
    // seconds old no longer counts.
    const auto recent = std::count_if(history.reactionTimes.begin(), history.reactionTimes.end(),
                                      [now](double t) { return now - t < ReactionHistory::kReactionWindow; });
    // Reaching the limit refuses, so with a limit of 3, three recent reactions block a fourth.
    if (recent >= limits.reactionsPerHour) {
        return kHourlyLimit;
    }
    if (!context.canShowAlone) {
        return kNotAlone;
    }
    if (context.failedReveals >= limits.failedRevealsToStop) {
        return kDidNotShow;
    }
    // Active showings equal to the concurrency limit already make the bar busy.
    if (context.activeReveals >= limits.concurrentShowings) {
        return kBusyBar;
    }
    return std::nullopt;
}

void NotificationReactor::process(const std::string& ownerID, const BadgeEvent& event) {
    // The ordinal grows before use, so labels start at "reaction #1".
    ++ordinal_;
    const std::string label = "reaction #" + std::to_string(ordinal_);
    const ReactionContext facts = context(ownerID, true);
    const ReactionHistory past = history(ownerID);
    const double now = uptimeNow();

    Step refusal = stepsBeforeLengthening(event, facts);
    // Lengthening comes before the hidden, cooldown and hourly checks, so a second notification of
    // a revealing app extends its showing even during a cooldown.
    if (!refusal && facts.reaction == ReactionChoice::showInMenuBar && facts.isRevealing) {
        const std::string reply = services_.revealer->extendShowing(ownerID);
        log_.info("{}: {}", label, reply);
        return;
    }
    if (!refusal) {
        refusal = stepsAfterLengthening(facts, past, now);
    }
    if (refusal) {
        log_.info("{}: none ({})", label, *refusal);
        return;
    }
    // A busy reason does not refuse; it is only logged before the showing is requested.
    if (facts.busyReason) {
        log_.info("{}: show the app once the menu bar is quiet ({})", label, *facts.busyReason);
    } else {
        log_.info("{}: show the app in the menu bar", label);
    }
    // The revealer's reply says whether a showing was made; it is only logged.
    const std::string reply = services_.revealer->requestShowing(ownerID, event, ordinal_);
    log_.info("{}: {}", label, reply);
}

// Asked by the revealer about a pending showing; unlike process, it offers no lengthening and runs
// both step groups back to back.
RevealDecision NotificationReactor::decision(const std::string& ownerID, const BadgeEvent& event) {
    ReactionContext facts = context(ownerID, true);
    if (facts.reaction == ReactionChoice::showInMenuBar && services_.revealer) {
        // The asking showing is not one of the others that make the bar busy.
        facts.activeReveals = services_.revealer->activeShowingCount(ownerID);
    }
    Step refusal = stepsBeforeLengthening(event, facts);
    if (!refusal) {
        refusal = stepsAfterLengthening(facts, history(ownerID), uptimeNow());
    }
    return refusal ? RevealDecision::none(*refusal) : RevealDecision::show();
}

// ---- context

ReactionContext NotificationReactor::ownerContext(const std::string& ownerID, bool includesPanel) const {
    const PanelConfig config = configInForce();
    const NotificationSettings settings = config.notificationSettings();
    ReactionContext facts;
    facts.reaction = NotificationOverrides::reaction(config.appOverrides, ownerID);
    // Without an isCounted closure, the owner never counts as hidden, so stepsAfterLengthening
    // refuses with notHidden.
    facts.isOwnerHidden = services_.isCounted && services_.isCounted(ownerID);
    facts.isPaused = settings.reactionsPaused;
    const Quiet quiet = quietReason(settings, includesPanel);
    facts.quietReason = quiet.reason;
    // The privacy flag holds only when there is a reason to qualify.
    facts.quietIsPrivate = quiet.reason && quiet.isPrivate;
    return facts;
}

ReactionContext NotificationReactor::context(const std::string& ownerID, bool includesPanel) {
    ReactionContext facts = ownerContext(ownerID, includesPanel);
    // The revealer's facts are filled only for showInMenuBar; for any other reaction they keep
    // their default values.
    if (facts.reaction == ReactionChoice::showInMenuBar && services_.revealer) {
        NotificationRevealer& revealer = *services_.revealer;
        facts.canShowAlone = revealer.canShowAlone(ownerID);
        facts.isRevealing = revealer.hasUnfinishedShowing(ownerID);
        facts.failedReveals = revealer.failedShowings(ownerID);
        facts.activeReveals = revealer.activeShowingCount();
        facts.busyReason = revealer.busyReason();
    }
    return facts;
}

NotificationReactor::Quiet NotificationReactor::quietReason(const NotificationSettings& settings,
                                                            bool includesPanel) const {
    // The first matching cause wins; the exam, capture and mirroring causes are the private ones.
    if (services_.hidingState) {
        const HidingController::State state = services_.hidingState();
        // Inactivity because there is nothing to hide does not count as quiet.
        if (state.kind == HidingController::State::Kind::inactive &&
            state.reason.kind != HidingController::PauseReason::Kind::nothingToHide) {
            return {"hiding is paused", false};
        }
    }
    if (includesPanel && holds(services_.isPanelOpen)) {
        return {"the panel is open", false};
    }
    // Without a login session, the lock check is skipped.
    if (services_.loginSession && !isSessionActive(*services_.loginSession)) {
        return {"the screen is locked", false};
    }
    if (holds(services_.isExamActive)) {
        return {"an exam is running", true};
    }
    if (services_.privacy && services_.privacy->isCaptureActive()) {
        return {"the camera or microphone is in use", true};
    }
    // Mirroring counts only when its setting is on and displays are known.
    if (settings.quietWhileMirroring && services_.displays &&
        DockReader::isDisplayMirrored(*services_.displays)) {
        return {"a display is mirrored", true};
    }
    return {};
}

// Only the owner's facts are used here, never the revealer's, so a stop depends on the reaction,
// hidden state, pause and quiet reason.
ReactionContext::StopReason NotificationReactor::reasonToStop(const std::string& ownerID) {
    // An open panel never ends a showing.
    return ownerContext(ownerID, false).reasonToStop();
}

// ---- history

void NotificationReactor::didReact(const std::string& ownerID) {
    const double now = uptimeNow();
    // The pre-reaction history is saved first so showingNeverShown can restore it; a later
    // reaction overwrites any earlier saved copy.
    beforeReaction_[unicode::lowercased(ownerID)] = history(ownerID);
    histories_[unicode::lowercased(ownerID)] = history(ownerID).recordingReaction(now, RevealLimits{});
    updatePrivacyDemand(configInForce());
}

void NotificationReactor::showingDidEnd(const std::string& ownerID) {
    const double now = uptimeNow();
    // Dropping the saved copy means a later never-shown report finds nothing to restore.
    beforeReaction_.erase(unicode::lowercased(ownerID));
    histories_[unicode::lowercased(ownerID)] = history(ownerID).endingShowing(now, RevealLimits{});
    updatePrivacyDemand(configInForce());
}

void NotificationReactor::showingNeverShown(const std::string& ownerID) {
    // The reaction still counts towards the hourly limit; only its cooldown is taken back.
    const std::string key = unicode::lowercased(ownerID);
    // With no saved copy, for example after showingDidEnd, the history stays as it is, but the
    // privacy demand is still settled.
    const auto before = beforeReaction_.find(key);
    if (before != beforeReaction_.end()) {
        ReactionHistory restored = history(ownerID);
        restored.cooldownLevel = before->second.cooldownLevel;
        restored.cooldownUntil = before->second.cooldownUntil;
        restored.lastEndedAt = before->second.lastEndedAt;
        histories_[key] = std::move(restored);
        beforeReaction_.erase(before);
    }
    updatePrivacyDemand(configInForce());
}

}  // namespace ombrix
