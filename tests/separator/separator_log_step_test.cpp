/*
 * Tests the log entry each separator apply leaves and the record it keeps for diagnostics. The
 * fixture rebuilds the mechanism so that menu sessions follow the menuOpen flag. It also lets a
 * one-shot hook run at the moment an apply reads the bar, so a test can start a second apply in
 * the middle of the first. The free tests call applyRecord, resultText and reportText directly,
 * checking how an outcome and a report become the record's result and the log line's text, piece
 * by piece and in order.
 */
#include <gtest/gtest.h>

#include "separator_world.h"
#include "support/log_capture.h"

namespace ombrix {
namespace {
namespace separator_log_step_test {

using testing::LogCapture;

// Applies that end one after the other through the log step, postponed while the program's own menu
// is open.
class SeparatorLogStepTest : public testing::SeparatorWorldTest {
protected:
    // build comes first so rebuildMechanism has a world and an environment to change; the divider
    // is installed and two seconds pass before any test applies.
    SeparatorLogStepTest() {
        build();
        // The wrapper keeps the environment's own reader and calls it after the hook, so reads
        // still return the world's bar.
        rebuildMechanism([this](SeparatorMechanism::Environment& env) {
            // Menu sessions are read through the flag each time they are asked, so a test opens or
            // closes the menu by setting menuOpen between applies.
            env.menuSessions = testing::menuSessions([this] { return menuOpen; });
            env.readBarLayout = [read = env.readBarLayout, this](BarContext context) {
                if (atRead) {
                    // exchange clears the hook before calling it, so it fires on one read only,
                    // even when it starts another apply that reads the bar in turn.
                    std::exchange(atRead, nullptr)();
                }
                return read(std::move(context));
            };
        });
        installDivider();
        advance(seconds(2));
    }

    // Runs one apply of an app without icons and answers its one log entry.
    LogEntry applyEntry(ApplyOutcome::Kind expected) {
        // LogCapture gathers entries while it lives. They are narrowed to the separator category
        // and to messages that begin with "apply ", and exactly one is expected.
        LogCapture log(true);
        const std::optional<ApplyOutcome> outcome = applyNow(hidingAbsentApp());
        EXPECT_TRUE(outcome && outcome->kind == expected) << log.text();
        std::vector<LogEntry> entries = log.entries("separator");
        std::erase_if(entries, [](const LogEntry& e) { return !e.message.starts_with("apply "); });
        EXPECT_EQ(entries.size(), 1u) << log.text();
        // An empty entry comes back when none matched, so the caller's checks fail on the entry's
        // fields instead of on a missing element.
        return entries.empty() ? LogEntry{} : entries.back();
    }

    bool menuOpen = false;
    // Runs once, when the next apply reads the bar.
    std::function<void()> atRead;
};

// The first wait logs at info with its reason. The same wait 9 s later goes to debug. Once the
// menu closes and 3 s more pass, the apply logs at info with how long it waited, just over 12 s,
// and the wait line returns to no.
TEST_F(SeparatorLogStepTest, ARepeatedWaitGoesToDebugAndTheNextApplyTellsHowLongItWaited) {
    menuOpen = true;
    const LogEntry first = applyEntry(ApplyOutcome::Kind::postponed);
    EXPECT_EQ(first.level, LogLevel::info);
    EXPECT_NE(first.message.find("; waiting: a menu is open"), std::string::npos) << first.message;
    // The wait began with this very apply, so it has lasted 0.0 s.
    EXPECT_TRUE(diagnosticLine("Waiting: ").starts_with("Waiting: a menu is open, for 0.0 s; "))
        << diagnosticLine("Waiting: ");
    EXPECT_EQ(diagnosticLine("Last apply: "),
              "Last apply: postponed (a menu is open), automatic rule, 0.0 s ago");

    advance(seconds(9));
    // The second postponement continues the same wait, so its entry drops to debug and the waiting
    // line counts changes and when it was last asked.
    EXPECT_EQ(applyEntry(ApplyOutcome::Kind::postponed).level, LogLevel::debug);
    EXPECT_NE(diagnosticLine("Waiting: ").find(", 0 changes, last asked 0.0 s ago"), std::string::npos)
        << diagnosticLine("Waiting: ");

    menuOpen = false;
    advance(seconds(3));
    const LogEntry applied = applyEntry(ApplyOutcome::Kind::applied);
    EXPECT_EQ(applied.level, LogLevel::info);
    EXPECT_NE(applied.message.find("; after waiting 12."), std::string::npos) << applied.message;
    EXPECT_EQ(diagnosticLine("Waiting: "), "Waiting: no");
    // After the applied outcome, nothing is left in flight.
    EXPECT_FALSE(applyInFlight());
}

// An older apply replaced by a newer one must not end the wait or the in-flight state that its
// successor still relies on.
TEST_F(SeparatorLogStepTest, ASupersededApplyLeavesTheWaitAndItsSuccessorAlone) {
    menuOpen = true;
    applyEntry(ApplyOutcome::Kind::postponed);
    // The menu closes before both applies below, so the newer one can go through while the older
    // still holds the wait from the first postponement.
    menuOpen = false;

    // The newer apply begins while the older one reads the bar.
    auto newer = std::make_shared<std::optional<ApplyOutcome>>();
    // The hook captures the fixture and the newer slot by reference; it fires during the older
    // apply's bar read and starts the newer apply there.
    atRead = [&] { spawn(mechanism->apply(hidingAbsentApp()), [newer](ApplyOutcome o) { *newer = o; }); };
    struct AtEnd {
        ApplyOutcome outcome;
        std::string waiting;
        bool inFlight = false;
        std::string lastApply;
    };
    std::optional<AtEnd> older;
    // The callback snapshots the diagnostics at the instant the older apply ends, while the newer
    // one is still running.
    spawn(mechanism->apply(hidingAbsentApp()), [&](ApplyOutcome outcome) {
        older = AtEnd{outcome, diagnosticLine("Waiting: "), applyInFlight(), diagnosticLine("Last apply: ")};
    });
    // Five seconds lets both applies end; the older one reports superseded and the newer one
    // applied.
    advance(seconds(5));
    ASSERT_TRUE(older);
    EXPECT_EQ(older->outcome.kind, ApplyOutcome::Kind::superseded);
    EXPECT_TRUE(older->waiting.starts_with("Waiting: a menu is open, for ")) << older->waiting;
    EXPECT_TRUE(older->inFlight) << "the successor still runs";
    // The older apply's record shows zero moves and its result as superseded, so a replaced apply
    // still leaves its own last-apply line.
    EXPECT_TRUE(older->lastApply.starts_with("Last apply: 0 moves (0 unreachable, 0 did not land) in "))
        << older->lastApply;
    EXPECT_NE(older->lastApply.find(" ms, superseded, automatic rule"), std::string::npos)
        << older->lastApply;
    ASSERT_TRUE(*newer);
    EXPECT_EQ((*newer)->kind, ApplyOutcome::Kind::applied);
}

// applyRecord copies the counts, rule and instant from the report and the given duration, 2 ms
// here, and chooses the result from the outcome. A failure whose report carries a verification
// records that verification as its result.
TEST(SeparatorApplyRecordTest, RecordsHowTheApplyEnded) {
    SeparatorApplyReport report;
    report.rule = QuietRule::automatic;
    report.dragged = 3;
    report.unreachable = 1;
    report.notLanded = 2;
    report.planned = 4;
    const SeparatorVerification misplaced{{"com.example.weather"}, {}, false};
    report.verification = misplaced;
    const Instant at{seconds(7)};
    const SeparatorApplyRecord record =
        applyRecord(ApplyOutcome::failed(RestrictionError::misplaced(misplaced), true), report, 2, at);
    EXPECT_EQ(record.moves, 3);
    EXPECT_EQ(record.unreachable, 1);
    EXPECT_EQ(record.notLanded, 2);
    EXPECT_EQ(record.milliseconds, 2);
    EXPECT_EQ(record.rule, QuietRule::automatic);
    EXPECT_EQ(record.at, at);
    EXPECT_EQ(record.result, SeparatorApplyRecord::Result::verified(misplaced));

    struct Case {
        ApplyOutcome outcome;
        SeparatorApplyReport report;
        SeparatorApplyRecord::Result result;
    };
    // A postponement's reason is the wait when there is one, otherwise the interruption, otherwise
    // "no reason recorded". Released and superseded end with their names even when a verification
    // is on the report.
    SeparatorApplyReport waited;
    waited.waited = "a menu is open";
    waited.interrupted = "the pointer moved between drags";
    SeparatorApplyReport interrupted;
    interrupted.interrupted = "the pointer moved between drags";
    SeparatorApplyReport verifiedThenReleased;
    verifiedThenReleased.verification = SeparatorVerification{};
    using Result = SeparatorApplyRecord::Result;
    const Case cases[] = {
        {ApplyOutcome::failed(RestrictionError::unavailable("no separator"), false),
         {},
         Result::ended("failed (unavailable(\"no separator\")), everything shown")},
        {ApplyOutcome::postponed(), waited, Result::postponed("a menu is open")},
        {ApplyOutcome::postponed(), interrupted, Result::postponed("the pointer moved between drags")},
        {ApplyOutcome::postponed(), {}, Result::postponed("no reason recorded")},
        {ApplyOutcome::released(), verifiedThenReleased, Result::ended("released")},
        {ApplyOutcome::superseded(), verifiedThenReleased, Result::ended("superseded")},
    };
    // The result text is printed on failure so a mismatched case can be told apart.
    for (const Case& c : cases) {
        EXPECT_EQ(applyRecord(c.outcome, c.report, 0, at).result, c.result) << c.result.text;
    }
}

// resultText names the owners of misplaced items only when quietNotes is off and the items are not
// system units; otherwise it gives counts, adding "chevron hidden" only when that flag is set.
// stillEngaged picks "previous kept" over "everything shown".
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

// reportText joins its pieces with semicolons in a fixed order. Applied shows as "activated".
// Hidden IDs come out sorted, so b.app, a.app prints as a.app, b.app, and 4260 ms rounds to 4.3 s.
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
    // This flag adds the note that further changes of the awaited thing are logged at debug level.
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
    // With no direct moves, the dragged count loses its parenthesised direct part.
    report.direct = 0;
    EXPECT_NE(reportText(ApplyOutcome::unchanged(), {}, report, 0, false).find("4 dragged, 1 unreachable"),
              std::string::npos);
}

}  // namespace separator_log_step_test
}  // namespace
}  // namespace ombrix
