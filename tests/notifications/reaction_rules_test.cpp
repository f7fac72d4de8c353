/*
 * Checks the pure rules behind notification reactions. One rule is how a reaction history spaces
 * reactions with a pause that doubles while reactions follow closely and drops back after a quiet
 * spell. The other is the order in which a reaction context picks its reason to stop. Histories
 * are values: each recording or ending returns a new history, which the tests assign back. Every
 * expectation rests on the default NotificationLimits.
 */
#include <gtest/gtest.h>

#include "notifications/notification_limits.h"
#include "notifications/reaction_context.h"
#include "notifications/reaction_history.h"

namespace ombrix {
namespace {
namespace reaction_rules_test {

// Default limits. The expectations below assume its pause table of 60, 120, 240, 480 and 900 s and
// a 900 s escalation window, as the second test traces.
const NotificationLimits kLimits{};

// One step of a case: a reaction, or the end of the showing it caused, at a time in seconds.
struct HistoryStep {
    enum Kind { react, end } kind;
    double at;
};

TEST(ReactionHistoryTest, SpacesReactionsWithAnEscalatingCooldown) {
    using S = HistoryStep;
    // Histories are written as reaction times, level, cooldown end and last showing end, in that
    // order. Escalation measures from the cooldown end when one is set, else from the last showing
    // end. A reaction at 999 against a cooldown end of 100 is 899 s later, under the window, so
    // level 0 becomes 1. At 1000 the gap is 900 and the level resets to 0. Levels outside the
    // table clamp to its first or last pause. Reactions at least 3600 s old are dropped, so 0 goes
    // at 3605 and at most five remain.
    const struct {
        const char* name;
        ReactionHistory start;
        std::vector<HistoryStep> steps;
        ReactionHistory expected;
    } cases[] = {
        {"a first reaction", {}, {{S::react, 100}}, {{100}, 0, std::nullopt, std::nullopt}},
        {"its showing ends: 60 s of cooldown", {}, {{S::react, 100}, {S::end, 130}}, {{100}, 0, 190, 130}},
        {"899 s after the cooldown ended raises the level",
         {{}, 0, 100, 40},
         {{S::react, 999}},
         {{999}, 1, 100, 40}},
        {"900 s after resets it", {{}, 2, 100, 40}, {{S::react, 1000}}, {{1000}, 0, 100, 40}},
        {"the cooldown's end wins over a later showing end",
         {{}, 1, 100, 950},
         {{S::react, 1000}},
         {{1000}, 0, 100, 950}},
        {"without a cooldown, the showing's end counts",
         {{}, 1, std::nullopt, 500},
         {{S::react, 1000}},
         {{1000}, 2, std::nullopt, 500}},
        {"the level stops at the last",
         {{}, 4, 100, 40},
         {{S::react, 200}, {S::end, 300}},
         {{200}, 4, 1200, 300}},
        {"a level beyond the table cools down for the longest pause",
         {{}, 9, std::nullopt, std::nullopt},
         {{S::end, 0}},
         {{}, 9, 900, 0}},
        {"a negative level cools down for the shortest",
         {{}, -1, std::nullopt, std::nullopt},
         {{S::end, 0}},
         {{}, -1, 60, 0}},
        {"an ending keeps the reactions and the level",
         {{5, 6}, 3, 10, 1},
         {{S::end, 20}},
         {{5, 6}, 3, 500, 20}},
        {"reactions an hour old are dropped; younger ones stay in order",
         {{0, 0.5, 1000}, 0, std::nullopt, std::nullopt},
         {{S::react, 3600}},
         {{0.5, 1000, 3600}, 0, std::nullopt, std::nullopt}},
        {"six reactions over more than an hour never hold six times",
         {},
         {{S::react, 0},
          {S::react, 721},
          {S::react, 1442},
          {S::react, 2163},
          {S::react, 2884},
          {S::react, 3605}},
         {{721, 1442, 2163, 2884, 3605}, 0, std::nullopt, std::nullopt}},
    };
    for (const auto& c : cases) {
        ReactionHistory history = c.start;
        for (const auto& step : c.steps) {
            // Each call returns a new history, so the result is assigned back before the next
            // step.
            history = step.kind == S::react ? history.recordingReaction(step.at, kLimits)
                                            : history.endingShowing(step.at, kLimits);
        }
        EXPECT_EQ(history, c.expected) << c.name;
    }
}

TEST(ReactionHistoryTest, PausesDoubleWhileReactionsFollowCloselyAndResetAfterAQuietSpell) {
    // Each reaction comes 100 s after the last pause ended; each showing lasts 30 s.
    ReactionHistory history;
    // Trace: a reaction at 0 and an end at 30 give a cooldown until 90, a 60 s pause. The next
    // reaction at 190 comes 100 s after 90, under the window, so the level rises and the end at
    // 220 gives 120 s. Doubling stops at 900 from the fifth round on.
    double t = 0;
    std::vector<double> pauses;
    for (int i = 0; i < 7; ++i) {
        history = history.recordingReaction(t, kLimits).endingShowing(t + 30, kLimits);
        pauses.push_back(*history.cooldownUntil - *history.lastEndedAt);
        t = *history.cooldownUntil + 100;
    }
    EXPECT_EQ(pauses, (std::vector<double>{60, 120, 240, 480, 900, 900, 900}));

    // A gap exactly equal to the escalation window counts as quiet, so the level drops to 0 and
    // the pause goes back to 60 s.
    t = *history.cooldownUntil + kLimits.escalationWindow;
    history = history.recordingReaction(t, kLimits).endingShowing(t + 30, kLimits);
    EXPECT_EQ(*history.cooldownUntil - *history.lastEndedAt, 60);
}

TEST(ReactionContextTest, ReasonToStop) {
    using Stop = ReactionContext::StopReason;
    // Builds a context from the reaction choice, whether the owner is hidden, whether reactions
    // are paused, the quiet reason and whether that reason is private.
    const auto context = [](ReactionChoice reaction, bool hidden, bool paused,
                            std::optional<std::string> quiet, bool quietIsPrivate) {
        ReactionContext c;
        c.reaction = reaction;
        c.isOwnerHidden = hidden;
        c.isPaused = paused;
        c.quietReason = std::move(quiet);
        c.quietIsPrivate = quietIsPrivate;
        return c;
    };
    const auto none = ReactionChoice::none;
    const auto show = ReactionChoice::showInMenuBar;
    // The table fixes the order: no reaction outranks a quiet reason, paused outranks a quiet
    // reason, and a quiet reason outranks the owner not being hidden. The stop's second value
    // follows quietIsPrivate only when a quiet reason is given. A default Stop means go on.
    const struct {
        ReactionContext context;
        Stop expected;
    } cases[] = {
        {context(show, true, false, std::nullopt, false), Stop{}},
        {context(none, true, false, "an exam is running", true), Stop{"no reaction", true}},
        {context(none, true, false, std::nullopt, false), Stop{"no reaction", false}},
        {context(show, true, true, "the panel is open", false), Stop{"paused", false}},
        {context(show, true, true, "a display is mirrored", true), Stop{"paused", true}},
        {context(show, false, false, "the camera or microphone is in use", true),
         Stop{"the camera or microphone is in use", true}},
        {context(show, true, false, "hiding is paused", false), Stop{"hiding is paused", false}},
        {context(show, false, false, std::nullopt, false), Stop{"not hidden", false}},
        // Urgency comes with a quiet reason only.
        {context(show, false, false, std::nullopt, true), Stop{"not hidden", false}},
    };
    for (const auto& c : cases) {
        const auto stop = c.context.reasonToStop();
        // The label falls back to a marker for the go-on case, which has no reason.
        EXPECT_EQ(stop, c.expected) << c.expected.reason.value_or("(go on)");
    }
}

}  // namespace reaction_rules_test
}  // namespace
}  // namespace ombrix
