/*
 * Drives the apply end to end on the simulated Mac. It covers hiding by expanding the divider,
 * answering unchanged for a repeated target, moving a further icon directly with landings that are
 * prompt, come on a second attempt or never come, postponing when a mouse button is down before
 * the first move, and a release during a landing. lastApplyOf reads the move count and duration
 * back out of the diagnostics' "Last apply" line.
 */
#include <gtest/gtest.h>

#include "separator_apply_world.h"
#include "sim/sim_quartz_record.h"
#include "support/log_capture.h"

namespace ombrix {
namespace {
namespace separator_apply_test {

using Kind = ApplyOutcome::Kind;
using testing::LogCapture;

class SeparatorApplyTest : public testing::ApplyWorldTest {};

// The moves and the milliseconds of the last apply, as the diagnostics show them.
struct LastApply {
    // -1 stays when the line lacks " moves (" or a following " in ".
    int moves = -1;
    int64_t milliseconds = -1;
};
// For a line such as "Last apply: applied, 1 moves (1 direct) in 12 ms", the word before " moves
// (" gives 1. stoll then reads the leading digits after " in ", giving 12.
LastApply lastApplyOf(const std::string& line) {
    LastApply last;
    const size_t moves = line.find(" moves (");
    const size_t in = line.find(" in ", moves);
    if (moves == std::string::npos || in == std::string::npos) {
        return last;
    }
    // When no space precedes the count, rfind yields npos and the +1 wraps it to 0, the line's
    // start.
    const size_t start = line.rfind(' ', moves - 1) + 1;
    last.moves = std::stoi(line.substr(start, moves - start));
    last.milliseconds = std::stoll(line.substr(in + 4));
    return last;
}

// The parameter is the macOS major version; buildApplyWorld pairs 15 with minor 4 and 26 with
// minor 1.
class SeparatorApplyVersionTest : public testing::ApplyWorldTest,
                                  public ::testing::WithParamInterface<int> {};

TEST_P(SeparatorApplyVersionTest, HidesByExpandingThenAnswersUnchangedUntilAnIconMoves) {
    LogCapture log(true);
    buildApplyWorld(GetParam(), true);
    const HidingTarget weather = hiding({"com.example.weather"});

    // Weather starts left of the divider, so hiding it only needs the divider expanded to its full
    // length.
    const auto first = applyFor(weather);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->kind, Kind::applied);
    EXPECT_EQ(item(SeparatorBar::kAutosaveName).length, SeparatorBar::kExpandedLength);
    EXPECT_FALSE(isOnScreen("weather"));
    EXPECT_TRUE(isOnScreen("notes"));
    EXPECT_TRUE(mechanism->holds(weather));
    EXPECT_FALSE(applyInFlight());
    EXPECT_TRUE(log.logged("apply activated in "));

    advance(seconds(2));
    const auto again = applyFor(weather);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->kind, Kind::unchanged);

    // Notes must hide too: it moves directly under the expanded divider, so the apply is no repeat.
    advance(seconds(2));
    const HidingTarget both = hiding({"com.example.weather", "com.example.notes"});
    const auto moved = applyFor(both);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->kind, Kind::applied);
    EXPECT_FALSE(isOnScreen("notes"));
    EXPECT_TRUE(mechanism->holds(both));
    // Only Notes had to move, so the diagnostics must show exactly one move.
    EXPECT_EQ(lastApplyOf(diagnosticLine("Last apply: ")).moves, 1) << diagnosticLine("Last apply: ");
    EXPECT_FALSE(log.contains("direct moves stopped"));
}

INSTANTIATE_TEST_SUITE_P(Versions, SeparatorApplyVersionTest, ::testing::Values(15, 26));

// Weather is hidden under the expanded divider; then Notes must hide as well, by a direct move.
class SeparatorDirectMoveTest : public testing::ApplyWorldTest {
protected:
    // Every test here starts with Weather hidden under the expanded divider and two seconds
    // passed.
    void SetUp() override {
        buildApplyWorld(15, true);
        ASSERT_EQ(applyFor(hiding({"com.example.weather"}))->kind, Kind::applied);
        advance(seconds(2));
    }
    const HidingTarget both = hiding({"com.example.weather", "com.example.notes"});
};

TEST_F(SeparatorDirectMoveTest, ALandingNeedsTwoEqualPollsAndAMoveGetsASecondAttempt) {
    struct Case {
        const char* name;
        SimDirectMoveLanding landing;
        Kind outcome;
        bool notesHidden;
        int moves;
        const char* stopLine;  // empty when none
    };
    const Case cases[] = {
        {"prompt", SimDirectMoveLanding::prompt, Kind::applied, true, 1, ""},
        {"on the second attempt", SimDirectMoveLanding::secondTry, Kind::applied, true, 1, ""},
        // The ⌘-drags move what the direct moves could not.
        {"never", SimDirectMoveLanding::never, Kind::applied, true, 2,
         "direct moves stopped: a direct move did not land within 600 ms, twice; the rest by the separator"},
    };
    // Each case restores the prompt landing and waits two seconds at its end, so the next case
    // starts from the same state.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log(true);
        // Each case starts from Weather alone hidden.
        ASSERT_TRUE(applyFor(hiding({"com.example.weather"})));
        advance(seconds(2));
        world->setDirectMoveLanding(c.landing);
        const auto outcome = applyFor(both);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->kind, c.outcome);
        EXPECT_EQ(!isOnScreen("notes"), c.notesHidden);
        // A direct move counts once, landed or not.
        const LastApply last = lastApplyOf(diagnosticLine("Last apply: "));
        // Even with a landing that never comes, the count is 2 rather than more, because each
        // direct move counts once and the ⌘-drag adds one.
        EXPECT_EQ(last.moves, c.moves) << diagnosticLine("Last apply: ");
        if (*c.stopLine) {
            EXPECT_TRUE(log.logged(c.stopLine));
        } else {
            EXPECT_FALSE(log.contains("direct moves stopped"));
            // Two equal polls cannot both fall at the same instant, so a landed move takes some
            // milliseconds.
            EXPECT_GE(last.milliseconds, 10) << "a landing takes two polls";
        }
        world->setDirectMoveLanding(SimDirectMoveLanding::prompt);
        advance(seconds(2));
    }
}

TEST_F(SeparatorDirectMoveTest, ABusyBarBeforeTheFirstMovePostponesWithMovesNeeded) {
    // The mouse button held down makes the bar busy before the first move, so the apply postpones
    // and records that moves are still needed.
    world->mouseDown();
    const auto outcome = applyFor(both);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, Kind::postponed);
    const auto postponed = mechanism->memory().postponed();
    ASSERT_TRUE(postponed);
    EXPECT_TRUE(postponed->movesNeeded);
    EXPECT_TRUE(diagnosticLine("Last apply: ").starts_with("Last apply: postponed (a mouse button is down)"))
        << diagnosticLine("Last apply: ");
    EXPECT_TRUE(mechanism->holds(hiding({"com.example.weather"}))) << "the divider was left as it was";
}

TEST_F(SeparatorDirectMoveTest, AReleaseDuringTheLandingEndsTheApplySuperseded) {
    world->setDirectMoveLanding(SimDirectMoveLanding::late, milliseconds(300));
    // The callback keeps its own reference to the result, so it can store the outcome whenever the
    // spawned apply ends.
    auto done = std::make_shared<std::optional<ApplyOutcome>>();
    spawn(mechanism->apply(both), [done](ApplyOutcome outcome) { *done = outcome; });
    // Against the 300 ms late landing, 200 ms leaves the move mid-landing when the release comes.
    advance(milliseconds(200));
    ASSERT_FALSE(done->has_value()) << "the move should still be landing";
    mechanism->release(ReleaseReason::probe);
    advance(seconds(2));
    ASSERT_TRUE(done->has_value());
    EXPECT_EQ((*done)->kind, Kind::superseded);
    EXPECT_EQ(mechanism->memory().interruptions(), 0) << "a release is no interruption";

    // The next apply hides both again.
    world->setDirectMoveLanding(SimDirectMoveLanding::prompt);
    const auto next = applyFor(both);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->kind, Kind::applied);
}

}  // namespace separator_apply_test
}  // namespace
}  // namespace ombrix
