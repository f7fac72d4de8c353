/*
 * Tests how SeparatorMechanism::release ends an engagement: the divider collapses, one log line
 * and each release observer report it, and the user and emergency reasons latch a stop that shows
 * the mark. A release made on another thread ends activities at once, but the collapse waits on
 * the main loop until runUntilIdle runs it. Further cases cover a second release that finds
 * nothing engaged, an apply in flight that the release supersedes, rounding of the expanded time,
 * clearing the stop latch, and the pending-press hook being called only after the state lock is
 * left. The fixture builds a world in its constructor, and table-driven cases call build() again
 * for each row.
 */
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "separator_world.h"
#include "support/log_capture.h"
#include "support/observer_checks.h"

namespace ombrix {
namespace {
namespace separator_release_test {

using testing::LogCapture;

class SeparatorReleaseTest : public testing::SeparatorWorldTest {
protected:
    SeparatorReleaseTest() { build(); }

    // Releases from this thread, or from another one and then lets the queued main-thread step run.
    void release(ReleaseReason reason, bool onAnotherThread) {
        if (onAnotherThread) {
            // The thread is joined before this returns, so any step the release queued for the
            // main thread has not run yet; callers must run the loop to see it.
            std::thread([&] { mechanism->release(reason); }).join();
        } else {
            mechanism->release(reason);
        }
    }

    // Hides an app through an apply, which expands the divider; answers when it expanded.
    Instant expandByApply() {
        const auto outcome = applyNow(hidingAbsentApp());
        EXPECT_TRUE(outcome && outcome->kind == ApplyOutcome::Kind::applied);
        EXPECT_TRUE(isExpanded()) << dividerLine();
        // The instant comes from the program's own-change record when it holds one, and now()
        // otherwise, so callers can time the expansion from it.
        return program->ownChange().last().value_or(now());
    }
    // In the cases below the mark title appears exactly when the release latched a stop.
    bool showsMark() const { return divider()->button()->title() == SeparatorBar::kMark; }
};

TEST_F(SeparatorReleaseTest, CollapsesLogsAndTellsObserversOnlyWhenEngaged) {
    struct Case {
        bool engaged;
        ReleaseReason reason;
        bool onAnotherThread;
    };
    // Idle rows pair reasons that latch a stop (user) with ones that do not (termination, signal),
    // so the checks can tell latching apart from engagement.
    const Case cases[] = {
        {true, ReleaseReason::ttl, false},          {true, ReleaseReason::ttl, true},
        {true, ReleaseReason::user, false},         {true, ReleaseReason::emergency, true},
        {false, ReleaseReason::termination, false}, {false, ReleaseReason::signal, true},
        {false, ReleaseReason::user, false},        {false, ReleaseReason::user, true},
    };
    for (const Case& c : cases) {
        // Builds the message for every check in the row, for example the raw reason followed by ",
        // engaged, another thread".
        const std::string name = std::string(rawValue(c.reason)) + (c.engaged ? ", engaged" : ", idle") +
                                 (c.onAnotherThread ? ", another thread" : ", main thread");
        // Rebuilding for each row stops one case's expansion, latch or subscriptions from carrying
        // into the next.
        build();
        const auto item = installDivider();
        std::vector<ReleaseReason> heard;
        Subscription observation =
            mechanism->addReleaseObserver([&](ReleaseReason reason) { heard.push_back(reason); });
        if (c.engaged) {
            const Instant expandedAt = expandByApply();
            // This moves the clock to exactly 1.5 s after the expansion, so the log line must read
            // "expanded for 1500 ms".
            advance(expandedAt + seconds(1.5) - now());
        }
        // Clearing the record means the later has_value check sees only a change the release
        // itself made.
        program->ownChange().clear();
        LogCapture log(true);

        release(c.reason, c.onAnotherThread);
        // Only user and emergency latch a stop; every other reason leaves the latch off.
        const bool latches = c.reason == ReleaseReason::user || c.reason == ReleaseReason::emergency;
        EXPECT_FALSE(mechanism->isEngaged()) << name;
        EXPECT_EQ(mechanism->isStopLatched(), latches) << name;
        // Activities end on the calling thread even when the release comes from another thread.
        EXPECT_TRUE(world->openActivities().empty()) << name << ": ended on the calling thread";
        if (c.onAnotherThread && (c.engaged || latches)) {
            // Before the loop runs, an engaged divider still has its 10000-point expanded length
            // and an idle one still has 0, which shows the collapse was only queued.
            EXPECT_EQ(item->length(), c.engaged ? 10000 : 0) << name << ": the collapse is queued";
        }
        runUntilIdle();

        // A latched stop leaves the item at variable length with the mark showing; otherwise it
        // collapses to length 0.
        const double collapsed = latches ? StatusItem::kVariableLength : 0;
        EXPECT_EQ(item->length(), collapsed) << name;
        EXPECT_EQ(showsMark(), latches) << name;
        EXPECT_FALSE(isExpanded()) << name;
        // A collapse is recorded as an own change only when there was something to collapse or a
        // mark to show.
        EXPECT_EQ(program->ownChange().last().has_value(), c.engaged || latches) << name;
        if (c.engaged) {
            EXPECT_EQ(log.lines(),
                      std::vector<std::string>{"separator released: " + std::string(rawValue(c.reason)) +
                                               ", expanded for 1500 ms"})
                << name;
            EXPECT_EQ(heard, std::vector<ReleaseReason>{c.reason}) << name;
        } else {
            EXPECT_TRUE(log.lines().empty()) << name;
            EXPECT_TRUE(heard.empty()) << name;
        }
    }
}

// After the first release clears the engagement, a second release with the same reason must
// neither notify, log nor schedule a collapse.
TEST_F(SeparatorReleaseTest, ASecondReleaseFindsNothingEngaged) {
    installDivider();
    int heard = 0;
    Subscription first = mechanism->addReleaseObserver([&](ReleaseReason) { ++heard; });
    Subscription second = mechanism->addReleaseObserver([&](ReleaseReason) { ++heard; });
    expandByApply();
    mechanism->release(ReleaseReason::ttl);
    // Two observers and one release give a count of 2.
    EXPECT_EQ(heard, 2) << "each observer once";

    LogCapture log(true);
    program->ownChange().clear();
    mechanism->release(ReleaseReason::ttl);
    runUntilIdle();
    EXPECT_EQ(heard, 2);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(program->ownChange().last(), std::nullopt) << "no collapse scheduled";
}

// The helper gets a subscribe function and a trigger; the trigger expands by an apply and then
// releases, so each round produces one release to hear.
TEST_F(SeparatorReleaseTest, EveryReleaseObserverHearsUntilItsSubscriptionIsDropped) {
    installDivider();
    testing::expectObserversHearUntilDropped(
        "releases",
        [this](std::function<void()> heard) {
            return mechanism->addReleaseObserver([heard](ReleaseReason) { heard(); });
        },
        [&] {
            expandByApply();
            mechanism->release(ReleaseReason::ttl);
            runUntilIdle();
        });
}

TEST_F(SeparatorReleaseTest, AnApplyInFlightIsReleasedWithoutAnExpandedTime) {
    installDivider();
    // Returns the first diagnostic line that starts with the given prefix, or an empty string when
    // none does.
    const auto lineOf = [&](const std::string& start) {
        for (const std::string& line : mechanism->diagnosticLines()) {
            if (line.starts_with(start)) {
                return line;
            }
        }
        return std::string();
    };
    // An apply put off while a menu is open leaves a postponement, a quiet-bar wait and its record.
    world->mouseDown();
    const auto waited = applyNow(hidingAbsentApp());
    world->mouseUp();
    ASSERT_TRUE(waited);
    ASSERT_EQ(waited->kind, ApplyOutcome::Kind::postponed);
    ASSERT_NE(lineOf("Waiting: "), "Waiting: no");
    ASSERT_TRUE(mechanism->memory().postponed());
    // The next apply is in flight, waiting before its read, when the release comes.
    program->ownChange().note();
    // The slot is shared so the completion callback can fill it after this scope has gone on; it
    // stays empty while the apply waits.
    auto inFlight = std::make_shared<std::optional<ApplyOutcome>>();
    spawn(mechanism->apply(hidingAbsentApp()),
          [inFlight](ApplyOutcome value) { *inFlight = std::move(value); });
    runUntilIdle();
    ASSERT_FALSE(*inFlight);
    ASSERT_TRUE(mechanism->isEngaged());

    LogCapture log(true);
    mechanism->release(ReleaseReason::nothingToHide);
    EXPECT_TRUE(log.logged("separator released: nothingToHide"));
    // The divider was never expanded, so the log line carries no expanded time.
    EXPECT_FALSE(log.contains("expanded for"));
    EXPECT_FALSE(mechanism->isEngaged()) << "no apply in flight";
    EXPECT_EQ(mechanism->memory().postponed(), std::nullopt);
    EXPECT_EQ(lineOf("Waiting: "), "Waiting: no") << "no quiet-bar wait after a release";
    const std::string line = dividerLine();
    EXPECT_NE(line.find("holding nothing"), std::string::npos) << line;
    // Pins, the unreachable memory and narrowing stay too: see the record's own tests, and the
    // unreachable and narrowing tests, which release between applies.
    EXPECT_NE(lineOf("Last apply: "), "Last apply: none") << "the last apply's record stays";
    advance(seconds(5));
    ASSERT_TRUE(*inFlight);
    // Once its wait ends the apply reports superseded instead of applying.
    EXPECT_EQ((*inFlight)->kind, ApplyOutcome::Kind::superseded) << "the release moved the generation on";
}

TEST_F(SeparatorReleaseTest, RoundsTheExpandedTimeToWholeMilliseconds) {
    installDivider();
    const Instant expandedAt = expandByApply();
    const Duration expanded = now() - expandedAt;
    // The release comes 0.4 ms after a whole millisecond of being expanded.
    const std::chrono::milliseconds whole =
        std::chrono::duration_cast<std::chrono::milliseconds>(expanded) + std::chrono::milliseconds(1);
    // Duration counts nanoseconds here, so the clock moves on until 0.4 ms past `whole`; with 2.3
    // ms expanded it moves 1.1 ms to 3.4 ms, and the log must say 3 ms.
    advance(whole + Duration(400'000) - expanded);
    LogCapture log(true);
    mechanism->release(ReleaseReason::watchdog);
    EXPECT_TRUE(
        log.logged("separator released: watchdog, expanded for " + std::to_string(whole.count()) + " ms"))
        << log.text();
}

TEST_F(SeparatorReleaseTest, AStopClearedBeforeTheQueuedStepLeavesTheMarkOff) {
    const auto item = installDivider();
    std::thread([&] { mechanism->release(ReleaseReason::user); }).join();
    // The latch is cleared while the off-thread release's main-thread step is still queued, so
    // when that step runs it finds no stop and leaves the item at length 0 without the mark.
    mechanism->clearStopLatch();
    runUntilIdle();
    EXPECT_FALSE(showsMark());
    EXPECT_EQ(item->length(), 0);
}

TEST_F(SeparatorReleaseTest, ClearingTheStopDropsTheMarkAndLetsAppliesBegin) {
    const auto item = installDivider();
    // An apply waits for its first read when the stop comes.
    auto inFlight = std::make_shared<std::optional<ApplyOutcome>>();
    spawn(mechanism->apply(hidingAbsentApp()),
          [inFlight](ApplyOutcome value) { *inFlight = std::move(value); });
    // The note comes after spawn but before the loop runs, so the apply sees it before it reads.
    program->ownChange().note();  // the apply waits half a second after this change before it reads
    runUntilIdle();
    ASSERT_FALSE(*inFlight);
    mechanism->release(ReleaseReason::emergency);
    ASSERT_TRUE(showsMark());
    // Clearing the latch takes the mark down at once, with no loop turn needed.
    mechanism->clearStopLatch();
    EXPECT_FALSE(showsMark());
    EXPECT_EQ(item->length(), 0);
    advance(seconds(5));
    ASSERT_TRUE(*inFlight);
    EXPECT_EQ((*inFlight)->kind, ApplyOutcome::Kind::superseded) << "the release, not the clearing, moved on";
    // With the latch cleared, a fresh apply goes through.
    const auto outcome = applyNow(hidingAbsentApp());
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, ApplyOutcome::Kind::applied) << "applies begin again";
}

TEST_F(SeparatorReleaseTest, EndsAPendingPressAfterLeavingTheStateLock) {
    int ended = 0;
    bool engagedSeen = true;
    auto env = environment();
    // The hook goes into the environment before the mechanism is built, because the mechanism
    // takes its environment at construction.
    env.releasePendingPress = [&] {
        ++ended;
        // Taking the state lock here would never return if release still held it.
        engagedSeen = mechanism->isEngaged();
    };
    // Replaces the fixture's mechanism with one that uses this hooked environment.
    mechanism = std::make_shared<SeparatorMechanism>(env);
    installDivider();
    expandByApply();
    mechanism->release(ReleaseReason::privacyGuard);
    EXPECT_EQ(ended, 1);
    // isEngaged already reads false inside the hook, so engagement was cleared and the lock left
    // before the hook ran.
    EXPECT_FALSE(engagedSeen);
    mechanism->release(ReleaseReason::privacyGuard);
    // The second release finds nothing engaged, yet the hook is still called.
    EXPECT_EQ(ended, 2) << "a release always asks; the slot knows whether a press is pending";
}

}  // namespace separator_release_test
}  // namespace
}  // namespace ombrix
