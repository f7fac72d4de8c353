// Leases and peeks on the virtual clock, with a fake divider peek.
#include <gtest/gtest.h>

#include "controller_fixture.h"

namespace ombrix {
namespace {
namespace hiding_controller_leases_test {

using Kind = State::Kind;
using PeekKind = HidingController::PeekResult::Kind;

// Adds a start that brings hiding to active, and a check on the change lines the controller logs.
class LeaseTest : public HidingControllerTest {
public:
    // Hiding holds for one running app; the mechanism holds whatever the pass builds next.
    void startHiding() {
        // Each call rebuilds the controller from a clean slate, which lets one test run several
        // scenarios in turn. Clearing the log leaves `passes` and `loggedChange` with only what
        // the test itself causes.
        makeHiding();
        mechanism->holdsAnything = true;
        start();
        ASSERT_EQ(controller->state().kind, Kind::active);
        log.clear();
    }
    bool loggedChange(const std::string& reason) const {
        // Only the prefix is matched, so any text after the closing parenthesis is ignored.
        const std::string prefix = "a change you asked for (" + reason + ")";
        const Strings lines = log.lines();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.starts_with(prefix); });
    }
};

TEST_F(LeaseTest, LeasesLastAtMostSixtySecondsAndExpireWithoutTheNotesOfAnEnd) {
    struct Case {
        Duration asked;
        Duration lasts;
    };
    // An ask of 90 s is cut to 60. A negative ask lasts zero: the lease is present right after the
    // call and gone after the loop runs. With a 60 s lease, one millisecond short of the end the
    // lease holds and the controller is paused for nothingToHide; the last millisecond ends it.
    for (const Case& c : {Case{seconds(90), seconds(60)}, Case{seconds(-5), Duration{0}}}) {
        SCOPED_TRACE(toSeconds(c.asked));
        startHiding();
        controller->showEverythingTemporarily(false, false, c.asked);
        EXPECT_TRUE(controller->hasTemporaryLease());
        if (c.lasts > Duration{0}) {
            advance(c.lasts - std::chrono::milliseconds(1));
            EXPECT_TRUE(controller->hasTemporaryLease());
            EXPECT_EQ(pausedFor(), PauseReason::nothingToHide());
            advance(std::chrono::milliseconds(1));
        }
        runUntilIdle();
        EXPECT_FALSE(controller->hasTemporaryLease());
        EXPECT_EQ(controller->state().kind, Kind::active);
        // Expiry reaches a pass through the reason "temporary allow expired", never through the "a
        // reveal ended" change an explicit end logs.
        EXPECT_FALSE(loggedChange("a reveal ended"));
        const Strings all = passes();
        EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](const std::string& reasons) {
            return reasons.find("temporary allow expired") != std::string::npos;
        }));
    }
}

TEST_F(LeaseTest, EndingALeaseNamesItsKind) {
    startHiding();
    // The lease ends at once. Until its pass settles, the controller is quiet even 60 s ahead;
    // after that, quiet lasts one second past the settling.
    controller->endLease(controller->showEverythingTemporarily(true, false, seconds(10)));
    // Until its pass settles it is quiet whenever asked.
    EXPECT_TRUE(controller->isQuiet(date() + seconds(60)));
    runUntilIdle();
    EXPECT_EQ(passes().back(), "a notification, a notification's reveal ended");
    // The quiet pass settled with the loop; it stays quiet one more second.
    EXPECT_TRUE(controller->isQuiet(date()));
    EXPECT_FALSE(controller->isQuiet(date() + seconds(1)));
    // An explicit end of the clock lease names Notification Center in its reason and logs "a
    // reveal ended".
    controller->endLease(controller->beginClockLease(seconds(4)));
    runUntilIdle();
    EXPECT_EQ(passes().back(), "the clock opens Notification Center, temporary allow ended");
    EXPECT_TRUE(loggedChange("a reveal ended"));
}

TEST_F(LeaseTest, GrantsOnMacOS27AllowTheGivenAppsAndItems) {
    makeHiding({27, 2});
    start();
    log.clear();
    // Both grants land in one pass. The app IDs come out sorted, so asking for b then a reads
    // "com.example.a, com.example.b".
    controller->allowTemporarily({"com.example.b", "com.example.a"}, {}, false, false, seconds(5));
    controller->allowTemporarily({}, {3}, false, false, seconds(5));
    runUntilIdle();
    EXPECT_EQ(passes().back(),
              "temporarily allow com.example.a, com.example.b, temporarily allow a system item");
    EXPECT_EQ(controller->allowlistInputs().temporarilyAllowed,
              (std::set<std::string>{"com.example.a", "com.example.b"}));
    EXPECT_EQ(controller->allowlistInputs().temporarilyAllowedSystemItems, std::set<int>{3});
    // The app the lease allows shows: nothing hidden runs any more.
    EXPECT_EQ(pausedFor(), PauseReason::nothingToHide());
    // No peek on 27.
    EXPECT_FALSE(controller->grantLease("com.example.a/idx:0", seconds(5), false));
}

TEST_F(LeaseTest, ShowingEverythingDuringAnApplyReleasesAtOnceBelow27) {
    startHiding();
    // The gated apply stays open. Showing everything releases with nothingToHide at once, without
    // waiting for it; the superseded apply then finishes, and the controller reads paused for
    // nothingToHide.
    mechanism->gatesApply = true;
    controller->requestReconcile("go");
    runUntilIdle();
    ASSERT_TRUE(mechanism->isApplyPending());
    controller->showEverythingTemporarily(false, true, seconds(5));
    EXPECT_EQ(mechanism->releases(), std::vector<ReleaseReason>{ReleaseReason::nothingToHide});
    mechanism->finishApply(ApplyOutcome::superseded());
    runUntilIdle();
    EXPECT_EQ(pausedFor(), PauseReason::nothingToHide());
}

TEST_F(LeaseTest, PeekLeasesAreRefusedWhenNoRevealIsPossible) {
    startHiding();
    // A peek lease is refused while everything is shown, and again on a fresh controller paused by
    // the person.
    controller->showEverythingTemporarily(false, false, seconds(5));
    EXPECT_FALSE(controller->grantLease("k", seconds(5), false));
    makeHiding();
    start();
    controller->pauseByUser();
    EXPECT_FALSE(controller->grantLease("k", seconds(5), false));
}

TEST_F(LeaseTest, Peeks) {
    const std::string key = "com.example.a/idx:0";
    const std::string other = "com.example.b/idx:0";

    // Two leases on one key: one peek; it ends and its icon goes back with the second.
    startHiding();
    // Two leases on one key share one peek, so the peek holds two leases and there is one peek
    // call. Ending the first keeps the peek. Ending the second clears it at once, but the key
    // stays in peekKeysShown until the pass sends the icon back with the pointer hidden.
    const std::optional<UUID> first = controller->grantLease(key, seconds(30), false);
    const std::optional<UUID> second = controller->grantLease(key, seconds(30), false);
    runUntilIdle();
    ASSERT_TRUE(first && second && controller->peek());
    EXPECT_EQ(controller->peek()->leases.size(), 2u);
    EXPECT_EQ(peeked, Strings{key});
    ASSERT_TRUE(controller->peek()->result);
    EXPECT_EQ(controller->peek()->result->kind, PeekKind::landed);
    EXPECT_TRUE(noted("showed a hidden icon beside the chevron by direct move"));
    controller->endLease(*first);
    EXPECT_TRUE(controller->peek());
    controller->endLease(*second);
    EXPECT_FALSE(controller->peek());
    EXPECT_EQ(controller->peekKeysShown(), std::set<std::string>{key});
    runUntilIdle();
    EXPECT_TRUE(mechanism->targets().back().hidesPointerForMoves);
    EXPECT_TRUE(controller->peekKeysShown().empty());

    // Another key's landed peek goes back before the new one runs.
    startHiding();
    controller->grantLease(key, seconds(30), false);
    runUntilIdle();
    // Until the pass runs, both keys count as shown; the first goes back before the second peeks,
    // leaving only the second.
    controller->grantLease(other, seconds(30), false);
    EXPECT_EQ(controller->peekKeysShown(), (std::set<std::string>{key, other}));
    runUntilIdle();
    EXPECT_EQ(peeked, (Strings{key, other}));
    EXPECT_EQ(controller->peekKeysShown(), std::set<std::string>{other});

    // A quiet peek that finds its icon already beside the chevron sends it back and runs again.
    startHiding();
    // The first outcome reports the icon already shown, so one quiet grant leads to two peek
    // calls, and the second landing, by direct move, is kept.
    peekOutcomes = {landed(PeekTier::alreadyShown), landed(PeekTier::direct)};
    controller->grantLease(key, seconds(30), true);
    runUntilIdle();
    EXPECT_EQ(peeked, (Strings{key, key}));
    EXPECT_EQ(controller->peek()->result->landing->tier, PeekTier::direct);
    // Sent back before the second run, with the pointer hidden for the move.
    EXPECT_TRUE(mechanism->targets().back().hidesPointerForMoves);

    // A refusal that left the icon shown sends it back.
    startHiding();
    // The refusal's second argument marks the icon as left shown, which is what makes the
    // controller send it back.
    peekOutcomes = {PeekOutcome::refused("the bar moved", true)};
    controller->grantLease(key, seconds(30), false);
    runUntilIdle();
    EXPECT_TRUE(noted("a hidden icon could not be shown beside the chevron: the bar moved"));
    EXPECT_EQ(controller->peek()->result, HidingController::PeekResult::refused("the bar moved"));
    EXPECT_TRUE(mechanism->targets().back().hidesPointerForMoves);

    // A pause refuses a peek and a landed icon waits to go back.
    startHiding();
    controller->grantLease(key, seconds(30), false);
    runUntilIdle();
    controller->pauseByUser();
    EXPECT_EQ(controller->peek()->result, HidingController::PeekResult::refused("hiding paused"));
    // The landed icon goes back with the first pass after the pause.
    const size_t applies = mechanism->targets().size();
    controller->resume();
    runUntilIdle();
    ASSERT_GT(mechanism->targets().size(), applies);
    EXPECT_TRUE(mechanism->targets()[applies].hidesPointerForMoves);
}

TEST_F(LeaseTest, ALandingAsksForAnotherPassOnlyWhenThePassWasAskedForMore) {
    const std::string key = "com.example.a/idx:0";
    for (const bool more : {false, true}) {
        SCOPED_TRACE(more ? "with catalog changed" : "peeks only");
        startHiding();
        // The gate holds the peek pending, so both grants and any reconcile request gather into
        // one pass. When the peek lands, a second pass follows only if that pass also carried
        // "catalog changed".
        gatesPeek = true;
        controller->grantLease(key, seconds(30), true);
        controller->grantLease("com.example.a/idx:1", seconds(30), false);
        if (more) {
            controller->requestReconcile("catalog changed");
        }
        runUntilIdle();
        ASSERT_TRUE(pendingPeek);
        finishPeek(landed(PeekTier::narrowing));
        runUntilIdle();
        const Strings all = passes();
        EXPECT_EQ(all.size(), more ? 2u : 1u);
        EXPECT_EQ(all.front(), more ? "a notification, a peek, catalog changed" : "a notification, a peek");
    }
}

TEST_F(LeaseTest, APeekWithoutTheDividersSeamIsRefusedWithAReason) {
    startHiding();
    // This second makeHiding replaces the controller startHiding built. The new controller gets
    // only the double, with peekWith null, and an accessibility check that always answers true.
    makeHiding();
    // A controller whose divider offers no peek.
    mechanism->peekWith = nullptr;
    HidingController::Services services;
    services.mechanism = mechanism;
    services.isAccessibilityTrusted = [] { return true; };
    controller = HidingController::make(catalog, preferences, known, running, nullptr, *osVersion, services);
    mechanism->holdsAnything = true;
    start();
    ASSERT_EQ(controller->state().kind, Kind::active);
    controller->grantLease("com.example.a/idx:0", seconds(30), false);
    runUntilIdle();
    ASSERT_TRUE(controller->peek() && controller->peek()->result);
    EXPECT_EQ(controller->peek()->result->kind, PeekKind::refused);
    EXPECT_TRUE(
        noted("a hidden icon could not be shown beside the chevron: the divider cannot show icons beside the "
              "chevron"));
}

}  // namespace hiding_controller_leases_test
}  // namespace
}  // namespace ombrix
