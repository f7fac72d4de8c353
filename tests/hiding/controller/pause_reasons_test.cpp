// The pause reasons on their own: the order in which they are weighed, what is read to weigh them, the
// person's Resume and the exam overrule.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hiding/controller/pause_reasons.h"
#include "runtime/observation.h"
#include "support/test_runtime.h"

namespace ombrix {
namespace {
namespace pause_reasons_test {

using Reason = PauseReasons::Reason;

// Every outside condition, each one a switch; reads are counted so the test sees how far the weighing
// went.
struct Outside {
    bool stopLatched = false;
    std::optional<std::string> availability;
    std::optional<std::string> location;
    bool untrusted = false;
    bool sessionInactive = false;
    bool exam = false;
    std::vector<ConflictDetector::Conflict> conflicts;
    bool privacyGuard = false;
    // Only the privacy guard, the last outside condition weighed, counts its reads, so a count of
    // zero shows the weighing stopped at an earlier reason.
    int privacyGuardReads = 0;

    // Each callback captures `this`, so this Outside must outlive whatever PauseReasons is built
    // from them.
    PauseReasons::Conditions conditions() {
        return {
            .isStopLatched = [this] { return stopLatched; },
            .availabilityProblem = [this] { return availability; },
            .locationProblem = [this] { return location; },
            .isAccessibilityUntrusted = [this] { return untrusted; },
            .isSessionInactive = [this] { return sessionInactive; },
            .isExamReported = [this] { return exam; },
            .conflicts = [this] { return conflicts; },
            .isPrivacyGuardBlocking =
                [this] {
                    ++privacyGuardReads;
                    return privacyGuard;
                },
        };
    }
};

class PauseReasonsTest : public testing::RuntimeTest {
protected:
    Outside outside;
    // Built from `outside`, which is declared first, so it exists before these conditions are
    // taken and is destroyed after `reasons`.
    PauseReasons reasons{outside.conditions()};
};

TEST_F(PauseReasonsTest, TheFirstReasonThatHoldsWins) {
    // From the most to the least important; each case switches its reason on, on top of every reason
    // below it, so the answer is that case's own reason.
    struct Case {
        std::function<void(PauseReasons&, Outside&)> on;
        Reason expected;
    };
    // Listed from most to least important; a latched stop reads as the person's pause, so it sits
    // just below `setUserPaused` and expects the same reason.
    const std::vector<Case> cases{
        {[](PauseReasons& r, Outside&) { r.setUpdating(true); }, Reason::updating()},
        {[](PauseReasons& r, Outside&) { r.setSafeMode(true); }, Reason::safeMode()},
        {[](PauseReasons& r, Outside&) { r.setUserPaused(true); }, Reason::userPaused()},
        {[](PauseReasons&, Outside& o) { o.stopLatched = true; }, Reason::userPaused()},
        {[](PauseReasons&, Outside& o) { o.availability = "no divider"; },
         Reason::apiUnavailable("no divider")},
        {[](PauseReasons&, Outside& o) { o.location = "not in Applications"; },
         Reason::wrongLocation("not in Applications")},
        {[](PauseReasons&, Outside& o) { o.untrusted = true; }, Reason::accessibilityMissing()},
        {[](PauseReasons&, Outside& o) { o.sessionInactive = true; }, Reason::sessionInactive()},
        {[](PauseReasons&, Outside& o) { o.exam = true; }, Reason::assessment()},
        {[](PauseReasons&, Outside& o) {
             // The first conflict's name is "Ice", so the reason is named "Ice".
             o.conflicts = {{"Ice", std::nullopt, 42}};
         },
         Reason::conflict("Ice")},
        {[](PauseReasons&, Outside& o) { o.privacyGuard = true; }, Reason::privacyGuard()},
        {[](PauseReasons& r, Outside&) { r.setWatchdogPaused(true); }, Reason::watchdog()},
        {[](PauseReasons& r, Outside&) { r.setOwnIconLost(true); }, Reason::ownIconLost()},
        {[](PauseReasons& r, Outside&) { r.setFailure("it broke"); }, Reason::failed("it broke")},
    };
    // Nothing switched on yet, so no reason holds.
    EXPECT_EQ(reasons.current(), std::nullopt);
    // Walks from the least important case upward, leaving every earlier switch on; e.g. with the
    // failure already set, losing the own icon makes `ownIconLost` win over it.
    for (auto c = cases.rbegin(); c != cases.rend(); ++c) {
        c->on(reasons, outside);
        // The kind, printed as a number, tells which case failed.
        EXPECT_EQ(reasons.current(), c->expected) << static_cast<int>(c->expected.kind);
    }
}

// The accessibility reason comes before the privacy guard, so the guard must not be read while it
// holds.
TEST_F(PauseReasonsTest, ConditionsAfterTheFirstThatHoldsAreNotRead) {
    outside.untrusted = true;
    reasons.current();
    EXPECT_EQ(outside.privacyGuardReads, 0);
    outside.untrusted = false;
    // With nothing earlier holding, the weighing reaches the privacy guard and reads it exactly
    // once.
    reasons.current();
    EXPECT_EQ(outside.privacyGuardReads, 1);
}

TEST_F(PauseReasonsTest, EmptyConditionsNeverHold) {
    // Built with no callbacks at all: unset conditions count as not holding, and no Resume is
    // offered.
    PauseReasons alone{{}};
    EXPECT_EQ(alone.current(), std::nullopt);
    EXPECT_FALSE(alone.offersResume());
}

// Only the first conflict names the reason: a name, else an identifier when the name is empty,
// else the generic wording.
TEST_F(PauseReasonsTest, AConflictIsNamedByItsNameElseItsIdentifierElseGenerically) {
    struct Case {
        ConflictDetector::Conflict first;
        std::string named;
    };
    const std::vector<Case> cases{
        {{"Ice", "com.jordanbaird.Ice", 1}, "Ice"},
        {{"", "com.example.manager", 1}, "com.example.manager"},
        {{"", std::nullopt, 1}, "Another menu bar manager"},
    };
    for (const Case& c : cases) {
        // A second, named conflict is added to show it never takes over from the first.
        outside.conflicts = {c.first, {"Second", std::nullopt, 2}};
        EXPECT_EQ(reasons.current(), Reason::conflict(c.named));
    }
}

// Every pause the person can end is set; resuming clears them all and returns false because no
// update was under way.
TEST_F(PauseReasonsTest, ResumeClearsThePausesAndSaysWhetherAnUpdateEnded) {
    reasons.setSafeMode(true);
    reasons.setUserPaused(true);
    reasons.setWatchdogPaused(true);
    reasons.setOwnIconLost(true);
    reasons.setFailure("it broke");
    EXPECT_TRUE(reasons.offersResume());
    EXPECT_FALSE(reasons.resume(false));
    EXPECT_EQ(reasons.current(), std::nullopt);
    EXPECT_FALSE(reasons.offersResume());

    // An update also offers Resume; the first resume returns true as it ends the update, and a
    // second finds nothing to end.
    reasons.setUpdating(true);
    EXPECT_TRUE(reasons.offersResume());
    EXPECT_TRUE(reasons.resume(false));
    EXPECT_FALSE(reasons.isUpdating());
    EXPECT_FALSE(reasons.resume(false));
}

// The exam stays reported outside the whole time; `resume(true)` overrules it, and lifting the
// overrule brings the assessment reason back.
TEST_F(PauseReasonsTest, ResumingOverrulesAnExamUntilTheOverruleIsLifted) {
    outside.exam = true;
    EXPECT_TRUE(reasons.offersResume());
    reasons.resume(true);
    EXPECT_FALSE(reasons.isAssessmentActive());
    EXPECT_EQ(reasons.current(), std::nullopt);
    reasons.setAssessmentOverruled(false);
    EXPECT_EQ(reasons.current(), Reason::assessment());
}

// Tracking reads `current()` once so a change to anything it read fires the callback.
TEST_F(PauseReasonsTest, AFlagNotifiesOnlyOnARealChange) {
    int changes = 0;
    withObservationTracking([&] { reasons.current(); }, [&] { ++changes; });
    // Both values already hold, so these setters must not notify.
    reasons.setFailure(std::nullopt);
    reasons.setUserPaused(false);
    EXPECT_EQ(changes, 0);
    // A real change notifies exactly once.
    reasons.setUserPaused(true);
    EXPECT_EQ(changes, 1);
}

}  // namespace pause_reasons_test
}  // namespace
}  // namespace ombrix
