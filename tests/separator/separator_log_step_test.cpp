#include <gtest/gtest.h>

#include "separator_world.h"
#include "support/log_capture.h"

namespace ombrix {
namespace {

using testing::LogCapture;

// Applies that end one after the other through the log step, as the apply's phases would end them.
class SeparatorLogStepTest : public testing::SeparatorWorldTest {
protected:
    SeparatorLogStepTest() {
        build();
        target.hiddenBundleIDs = {"com.example.weather", "com.example.notes"};
    }

    struct Ended {
        ApplyOutcome outcome;
        SeparatorMechanism::Report report;
        LogEntry entry;
    };

    // Begins an apply, lets `duration` pass and ends it with `outcome` and `report`.
    Ended end(ApplyOutcome outcome, SeparatorMechanism::Report report = {},
              Duration duration = milliseconds(40)) {
        const Instant start = runtime().clock().now();
        const uint64_t generation = mechanism->beginApply()->generation;
        advance(duration);
        LogCapture log(true);
        const ApplyOutcome returned =
            mechanism->logStep(outcome, start, generation, report, target.hiddenBundleIDs, target);
        EXPECT_EQ(returned, outcome);
        const auto entries = log.entries("separator");
        EXPECT_EQ(entries.size(), 1u);
        return {returned, report, entries.empty() ? LogEntry{} : entries.back()};
    }
    Ended postpone(const std::string& reason) {
        SeparatorMechanism::Report report;
        report.waited = reason;
        return end(ApplyOutcome::postponed(), report);
    }

    HidingTarget target;
};

TEST_F(SeparatorLogStepTest, TheSameReasonRepeatsAtDebugUnlessSomethingMoved) {
    EXPECT_EQ(postpone("a menu is open").entry.level, LogLevel::info);
    advance(seconds(9));
    const Ended repeat = postpone("a menu is open");
    EXPECT_EQ(repeat.entry.level, LogLevel::debug);
    EXPECT_EQ(repeat.entry.message,
              "apply postponed in 40 ms, hiding com.example.notes, com.example.weather; rule: requested; "
              "waiting: a "
              "menu is open");

    SeparatorMechanism::Report interrupted;
    interrupted.interrupted = "the pointer moved between drags";
    interrupted.waited = "a menu is open";
    EXPECT_EQ(end(ApplyOutcome::postponed(), interrupted).entry.level, LogLevel::info);
    SeparatorMechanism::Report dragged;
    dragged.waited = "a menu is open";
    dragged.dragged = 1;
    EXPECT_EQ(end(ApplyOutcome::postponed(), dragged).entry.level, LogLevel::info);

    const auto wait = mechanism->state().wait;
    ASSERT_TRUE(wait);
    EXPECT_EQ(wait->changes, 0);
    EXPECT_EQ(wait->reason, "a menu is open");
}

TEST_F(SeparatorLogStepTest, TheTenthChangeSaysFurtherChangesGoToDebug) {
    postpone("reason 0");
    for (int change = 1; change <= 11; ++change) {
        advance(seconds(1));
        const Ended ended = postpone("reason " + std::to_string(change));
        const bool tenth = change == 10;
        EXPECT_EQ(ended.entry.level, change <= 10 ? LogLevel::info : LogLevel::debug) << change;
        EXPECT_EQ(ended.report.lastLoggedChange, tenth) << change;
        EXPECT_EQ(
            ended.entry.message.ends_with("; further changes of what it waits for are logged at debug level"),
            tenth)
            << change;
    }
    EXPECT_EQ(mechanism->state().wait->changes, 11);
}

TEST_F(SeparatorLogStepTest, AGapOverTenSecondsStartsANewWait) {
    postpone("a menu is open");
    const Instant first = runtime().clock().now();
    advance(milliseconds(10001));
    EXPECT_EQ(postpone("a menu is open").entry.level, LogLevel::info);
    const auto wait = *mechanism->state().wait;
    EXPECT_GT(wait.since, first);
    EXPECT_EQ(wait.changes, 0);
}

TEST_F(SeparatorLogStepTest, AnotherEndingEndsTheWaitAndSaysHowLongItLasted) {
    postpone("a menu is open");
    advance(seconds(3));
    postpone("the panel is open");
    advance(seconds(9));
    const Ended applied = end(ApplyOutcome::applied(milliseconds(40)));
    EXPECT_EQ(applied.entry.level, LogLevel::info);
    EXPECT_EQ(
        applied.entry.message,
        "apply activated in 40 ms, hiding com.example.notes, com.example.weather; rule: requested; after "
        "waiting 12.1 s");
    EXPECT_EQ(mechanism->state().wait, std::nullopt);

    postpone("a menu is open");
    advance(milliseconds(10001));
    const Ended late = end(ApplyOutcome::unchanged());
    EXPECT_EQ(late.report.waitedBefore, std::nullopt);
    EXPECT_FALSE(late.entry.message.find("after waiting") != std::string::npos);
    EXPECT_EQ(mechanism->state().wait, std::nullopt);
}

TEST_F(SeparatorLogStepTest, ASupersededApplyLeavesTheWaitAndItsSuccessorAlone) {
    postpone("a menu is open");
    const auto waitBefore = mechanism->state().wait;
    const Instant start = runtime().clock().now();
    const uint64_t older = mechanism->beginApply()->generation;
    mechanism->beginApply();  // a newer apply is in flight
    SeparatorMechanism::Report report;
    const ApplyOutcome outcome = ApplyOutcome::applied(milliseconds(1));
    EXPECT_EQ(mechanism->logStep(outcome, start, older, report, target.hiddenBundleIDs, target), outcome);
    const auto state = mechanism->state();
    EXPECT_TRUE(state.applyInFlight) << "the successor still runs";
    EXPECT_EQ(state.wait, waitBefore);
    ASSERT_TRUE(state.lastApply);
    EXPECT_EQ(state.lastApply->result, SeparatorMechanism::ApplyRecord::Result::ended("activated"));
}

TEST_F(SeparatorLogStepTest, RecordsTheLastApply) {
    SeparatorMechanism::Report report;
    report.rule = QuietRule::automatic;
    report.dragged = 3;
    report.unreachable = 1;
    report.notLanded = 2;
    report.planned = 4;
    SeparatorVerification misplaced{{"com.example.weather"}, {}, false};
    report.verification = misplaced;
    end(ApplyOutcome::failed(RestrictionError::misplaced(misplaced), true), report,
        std::chrono::microseconds(1500));
    auto record = *mechanism->state().lastApply;
    EXPECT_EQ(record.moves, 3);
    EXPECT_EQ(record.unreachable, 1);
    EXPECT_EQ(record.notLanded, 2);
    EXPECT_EQ(record.milliseconds, 2) << "1.5 ms rounds away from zero";
    EXPECT_EQ(record.rule, QuietRule::automatic);
    EXPECT_EQ(record.at, runtime().clock().now());
    EXPECT_EQ(record.result, SeparatorMechanism::ApplyRecord::Result::verified(misplaced));
    EXPECT_FALSE(mechanism->state().applyInFlight);

    struct Case {
        ApplyOutcome outcome;
        SeparatorMechanism::Report report;
        SeparatorMechanism::ApplyRecord::Result result;
    };
    SeparatorMechanism::Report interrupted;
    interrupted.interrupted = "the pointer moved between drags";
    SeparatorMechanism::Report verifiedThenReleased;
    verifiedThenReleased.verification = SeparatorVerification{};
    using Result = SeparatorMechanism::ApplyRecord::Result;
    const Case cases[] = {
        {ApplyOutcome::failed(RestrictionError::unavailable("no separator"), false),
         {},
         Result::ended("failed (unavailable(\"no separator\")), everything shown")},
        {ApplyOutcome::postponed(), interrupted, Result::postponed("the pointer moved between drags")},
        {ApplyOutcome::postponed(), {}, Result::postponed("no reason recorded")},
        {ApplyOutcome::released(), verifiedThenReleased, Result::ended("released")},
    };
    for (const Case& c : cases) {
        end(c.outcome, c.report);
        EXPECT_EQ(mechanism->state().lastApply->result, c.result) << c.result.text;
    }
}

TEST(SeparatorApplyTextTest, AMisplacedFailureNamesOwnersOnlyWhenAllowed) {
    const SeparatorVerification apps{{"com.example.weather"}, {"com.example.notes"}, true};
    const SeparatorVerification system{{"system:wifi"}, {}, false};
    struct Case {
        RestrictionError error;
        bool quietNotes;
        bool stillEngaged;
        const char* text;
    };
    const Case cases[] = {
        {RestrictionError::misplaced(apps), false, true,
         "failed (misplaced(stillShown: [\"com.example.weather\"], notShown: [\"com.example.notes\"], "
         "chevronHidden: "
         "true)), previous kept"},
        {RestrictionError::misplaced(apps), true, true,
         "failed (not as asked after expanding: still shown 1 items, not shown 1 items, chevron hidden), "
         "previous "
         "kept"},
        {RestrictionError::misplaced(system), false, false,
         "failed (not as asked after expanding: still shown 1 items, not shown 0 items), everything shown"},
        {RestrictionError::stoppedByUser(), false, true, "failed (stoppedByUser), previous kept"},
        {RestrictionError::unavailable("the separator is not in the menu bar"), true, false,
         "failed (unavailable(\"the separator is not in the menu bar\")), everything shown"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SeparatorMechanism::resultText(ApplyOutcome::failed(c.error, c.stillEngaged), c.quietNotes),
                  c.text);
    }
}

TEST(SeparatorApplyTextTest, TheLineTellsEveryPieceInItsOrder) {
    SeparatorApplyReport report;
    report.rule = QuietRule::automatic;
    EXPECT_EQ(reportText(ApplyOutcome::released(), {}, report, 3, false),
              "apply released in 3 ms, hiding nothing; rule: automatic");

    report.planned = 5;
    report.dragged = 4;
    report.direct = 2;
    report.directReplan = "the plan after direct moves: 2 moves";
    report.unreachable = 1;
    report.notLanded = 0;
    report.waited = "a menu is open";
    report.evidence = "one of our menus is open";
    report.interrupted = "the pointer moved between drags";
    report.waitedBefore = milliseconds(4260);
    report.lastLoggedChange = true;
    report.collapseSettle = "180 ms";
    report.narrowSettle = "not after 1003 ms";
    report.expandSettle = "240 ms";
    report.pinsConfirmed = 1;
    report.verification = SeparatorVerification{};
    EXPECT_EQ(
        reportText(ApplyOutcome::applied(milliseconds(1)), {"b.app", "a.app"}, report, 1234, false),
        "apply activated in 1234 ms, hiding a.app, b.app; rule: automatic; waiting: a menu is open; seen: "
        "one "
        "of our menus is open; further changes of what it waits for are logged at debug level; after waiting "
        "4.3 s; 5 moves planned, 4 dragged (2 directly), 1 unreachable, 0 not landed; the plan after direct "
        "moves: 2 moves; interrupted: the pointer moved between drags; collapse settled 180 ms; narrowed, "
        "hidden icons not shown, settled not after 1003 ms; expand settled 240 ms; pins 1 confirmed, 0 "
        "forgotten; verification: verified");
    report.direct = 0;
    EXPECT_NE(reportText(ApplyOutcome::unchanged(), {}, report, 0, false).find("4 dragged, 1 unreachable"),
              std::string::npos);
}

}  // namespace
}  // namespace ombrix
