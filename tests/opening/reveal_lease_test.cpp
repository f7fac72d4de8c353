// Reveal leases over the hiding controller on the virtual clock, the controller driving a mechanism
// double and a fake divider peek.
#include <gtest/gtest.h>

#include "controller_fixture.h"
#include "opening/opener_leases.h"
#include "opening/reveal_lease.h"

namespace ombrix {
namespace {
namespace reveal_lease_test {

using Reveal = RevealLease::Reveal;

// The key the peek lease uses, bundle ID and index joined by "/". peeked, the leases' peekKey and
// the controller's grants are all compared with it.
const std::string kPeekKey = "com.example.a/idx:0";

class RevealLeaseTest : public HidingControllerTest {
public:
    // Hiding holds for one running app below macOS 27; the mechanism holds whatever a pass builds next.
    void startHiding(OSVersion version = {26, 4}) {
        makeHiding(version);
        mechanism->holdsAnything = true;
        start();
        ASSERT_EQ(controller->state().kind, State::Kind::active);
        // Clearing the log here keeps start-up lines out of each test's openLines().
        log.clear();
    }
    // The lease takes the Reveal and a name, "Alpha", used in every log line. It logs through the
    // fixture's "open" logger.
    std::shared_ptr<RevealLease> reveal(Reveal what, Duration duration, bool quiet = false) {
        return std::make_shared<RevealLease>(controller, std::move(what), "Alpha", opener, quiet, duration);
    }
    // A peek lease is built from the item's key instead of a Reveal, with the duration in a
    // different position.
    std::shared_ptr<RevealLease> peek(Duration duration, bool quiet = false) {
        return std::make_shared<RevealLease>(controller, MenuBarItemKey{"com.example.a", "idx:0"}, duration,
                                             "Alpha", opener, quiet);
    }
    Strings openLines() const {
        Strings lines;
        for (const LogEntry& entry : log.entries("open")) {
            lines.push_back(entry.message);
        }
        return lines;
    }
    // The time left on the controller's grant for the lease's current ID. A renewal replaces that
    // ID, so it must be read fresh each time.
    Duration grantedFor(const RevealLease& lease) const {
        return controller->leases().at(*lease.id()).expiry - now();
    }

    // openLines() reads exactly the entries of this "open" category.
    Logger opener{std::string(kLogSubsystem), "open"};
};

TEST_F(RevealLeaseTest, StartLinesNameWhatIsRevealedAndTheCutDuration) {
    struct Case {
        std::string name;
        Reveal what;
        Duration asked;
        bool quiet;
        std::string line;
    };
    // 90 s is cut to the 60 s cap. Bundle IDs are listed sorted, com.a before com.b. An unnamed
    // reveal reads "it". A quiet lease drops the "open" prefix and the duration and names only the
    // kind.
    const Case cases[] = {
        {"longer than the cap", Reveal{.showsEverything = true}, seconds(90), false,
         "open Alpha: revealing everything for at most 60000 ms"},
        {"apps, sorted", Reveal{.bundleIDs = {"com.b", "com.a"}}, seconds(60), false,
         "open Alpha: revealing com.a, com.b for at most 60000 ms"},
        {"unnamed", Reveal{.bundleIDs = {"com.a"}, .systemItems = {4}, .isUnnamed = true}, seconds(8), false,
         "open Alpha: revealing it for at most 8000 ms"},
        {"quiet", Reveal{.bundleIDs = {"com.b", "com.a"}}, seconds(15), true, "Alpha: revealing an app"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Hiding is rebuilt for each case, so no grant from an earlier case lingers.
        startHiding();
        const auto lease = reveal(c.what, c.asked, c.quiet);
        EXPECT_EQ(openLines(), Strings{c.line});
        ASSERT_TRUE(lease->isActive());
        // The granted time is min(asked, 60 s), for example min(90, 60) = 60 s.
        const Duration granted = std::min(c.asked, seconds(60));
        EXPECT_EQ(lease->expiresAt(), now() + granted);
        EXPECT_EQ(grantedFor(*lease), granted);
    }
}

TEST_F(RevealLeaseTest, BelowMacOS27ALeaseForAppsShowsEverything) {
    startHiding();
    const auto lease = reveal(Reveal{.bundleIDs = {"com.b", "com.a"}}, seconds(60));
    // At 26.4 a lease for apps is turned into a grant that shows everything and names no bundle
    // IDs.
    const HidingController::Lease& granted = controller->leases().at(*lease->id());
    EXPECT_TRUE(granted.showsEverything);
    EXPECT_TRUE(granted.bundleIDs.empty());

    // At 27.2 the bundle IDs and system items pass through, and the quiet flag reaches the grant
    // as isQuiet.
    startHiding({27, 2});
    const auto allowed =
        reveal(Reveal{.bundleIDs = {"com.b", "com.a"}, .systemItems = {3}}, seconds(60), true);
    const HidingController::Lease& apps = controller->leases().at(*allowed->id());
    EXPECT_FALSE(apps.showsEverything);
    EXPECT_EQ(apps.bundleIDs, (std::set<std::string>{"com.a", "com.b"}));
    EXPECT_EQ(apps.systemItems, std::set<int>{3});
    EXPECT_TRUE(apps.isQuiet);
}

TEST_F(RevealLeaseTest, ANegativeDurationHasExpiredAtOnce) {
    startHiding();
    // A negative duration grants zero time. The lease is active but already expired, and it cannot
    // be renewed.
    const auto lease = reveal(Reveal{.showsEverything = true}, seconds(-5));
    ASSERT_TRUE(lease->isActive());
    EXPECT_EQ(grantedFor(*lease), Duration{0});
    EXPECT_TRUE(lease->isExpired());
    EXPECT_FALSE(lease->ensureRemaining(seconds(1), now() + seconds(1)));
}

TEST_F(RevealLeaseTest, AnExpiredGrantLeavesTheLeaseActiveUntilItsHolderEndsIt) {
    startHiding();
    const auto lease = reveal(Reveal{.showsEverything = true}, seconds(10));
    // After the full 10 s the controller has dropped the grant. The lease stays active and expired
    // until its holder ends it, and ending clears both.
    advance(seconds(10));
    EXPECT_TRUE(controller->leases().empty());
    EXPECT_TRUE(lease->isActive());
    EXPECT_TRUE(lease->isExpired());
    lease->end("the menu closed");
    EXPECT_FALSE(lease->isActive());
    EXPECT_FALSE(lease->isExpired());
}

TEST_F(RevealLeaseTest, EndingWithdrawsTheGrantOnceAndLogsOnce) {
    startHiding();
    const auto lease = reveal(Reveal{.bundleIDs = {"com.a"}}, seconds(60));
    // 1234.4 ms is logged as 1234.
    advance(milliseconds(1234.4));
    const size_t passesBefore = passes().size();
    lease->end("the menu closed");
    // The second end is ignored: no line, and no second pass.
    lease->end("again");
    EXPECT_TRUE(controller->leases().empty());
    EXPECT_EQ(openLines().back(), "open Alpha: reveal ended after 1234 ms: the menu closed");
    // Two lines: the start line and the first end.
    EXPECT_EQ(openLines().size(), 2u);
    runUntilIdle();
    const Strings all = passes();
    // Withdrawing the grant runs exactly one hiding pass.
    EXPECT_EQ(Strings(all.begin() + passesBefore, all.end()), Strings{"temporary allow ended"});

    const auto quiet = reveal(Reveal{.bundleIDs = {"com.a"}}, seconds(60), true);
    // A quiet end names the reason but not the time.
    quiet->end("shown long enough");
    EXPECT_EQ(openLines().back(), "Alpha: reveal ended: shown long enough");
}

TEST_F(RevealLeaseTest, ExtendingRenewsFromNowWithoutAGapInTheGrants) {
    startHiding();
    const auto lease = reveal(Reveal{.showsEverything = true}, seconds(60));
    const UUID first = *lease->id();
    const Instant started = lease->started();
    advance(seconds(10));
    // Whether any icon may show is never withdrawn on the way: the new grant comes before the old goes.
    bool changed = false;
    withObservationTracking([&] { (void)controller->hasTemporaryLease(); }, [&] { changed = true; });
    // A renewal issues a new ID and still leaves one grant. Its expiry is now + 2 s, the start
    // time is kept, and a later renewal of 90 s is cut to 60 s.
    lease->extend(seconds(2));
    EXPECT_FALSE(changed);
    ASSERT_TRUE(lease->isActive());
    EXPECT_NE(*lease->id(), first);
    EXPECT_EQ(controller->leases().size(), 1u);
    EXPECT_EQ(lease->expiresAt(), now() + seconds(2));
    EXPECT_EQ(grantedFor(*lease), seconds(2));
    EXPECT_EQ(lease->started(), started);
    lease->extend(seconds(90));
    EXPECT_EQ(lease->expiresAt(), now() + seconds(60));
    // Only the start line: a renewal logs nothing.
    EXPECT_EQ(openLines().size(), 1u);
}

TEST_F(RevealLeaseTest, EnsureRemainingRenewsOnlyWhatIsShort) {
    struct Case {
        std::string name;
        Duration left;
        Duration needed;
        Duration until;
        bool answer;
        Duration expiresIn;
    };
    // With no time left there is nothing to renew, so the answer is false. A lease that is short
    // renews to the later of now + needed and the given bound, capped at 60 s. max(5, 10) gives
    // 10, max(5, 2) gives 5, and max(5, 100) gives 100, cut to 60. A lease with enough left keeps
    // its expiry.
    const Case cases[] = {
        {"nothing left", Duration{0}, seconds(5), seconds(10), false, Duration{0}},
        {"enough left", seconds(5), seconds(5), seconds(10), true, seconds(5)},
        {"short: until the later bound", seconds(1), seconds(5), seconds(10), true, seconds(10)},
        {"short: the need is later", seconds(1), seconds(5), seconds(2), true, seconds(5)},
        {"short: the cap holds", seconds(1), seconds(5), seconds(100), true, seconds(60)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startHiding();
        // The lease is granted `left` from now, which sets how much time it has before
        // ensureRemaining is asked.
        const auto lease = reveal(Reveal{.showsEverything = true}, c.left);
        EXPECT_EQ(lease->ensureRemaining(c.needed, now() + c.until), c.answer);
        EXPECT_EQ(lease->expiresAt(), now() + c.expiresIn);
    }
}

TEST_F(RevealLeaseTest, APeekRenewalJoinsTheIconAlreadyBesideTheChevron) {
    startHiding();
    const auto lease = peek(seconds(60));
    EXPECT_EQ(openLines(), Strings{"open Alpha: showing its icon beside the chevron for at most 60000 ms"});
    runUntilIdle();
    // Only after the main loop runs does the controller's peek have a result, here that it landed.
    ASSERT_TRUE(controller->peek() && controller->peek()->result);
    ASSERT_EQ(controller->peek()->result->kind, HidingController::PeekResult::Kind::landed);
    EXPECT_EQ(peeked, Strings{kPeekKey});
    log.clear();
    lease->extend(seconds(30));
    runUntilIdle();
    // Renewing sends no second peek and runs no pass. The controller's peek now holds only the new
    // lease ID, and the new grant keeps the peek key.
    EXPECT_EQ(peeked, Strings{kPeekKey});
    EXPECT_TRUE(passes().empty());
    ASSERT_TRUE(lease->isActive());
    EXPECT_EQ(controller->peek()->leases, std::set<UUID>{*lease->id()});
    EXPECT_EQ(controller->leases().at(*lease->id()).peekKey, kPeekKey);
}

TEST_F(RevealLeaseTest, ARefusedPeekIsInactiveAndSilentAtItsEnd) {
    // At 27.2 hiding is not in force here, so the peek is refused at once. The lease is inactive
    // but keeps its key.
    startHiding({27, 2});
    const auto lease = peek(seconds(60));
    EXPECT_FALSE(lease->isActive());
    EXPECT_EQ(lease->peekKey(), kPeekKey);
    EXPECT_EQ(
        openLines(),
        Strings{"open Alpha: showing its icon beside the chevron for at most 60000 ms (not now: hiding is "
                "not in force)"});
    // Extending and ending a refused peek log nothing more and create no grant.
    lease->extend(seconds(10));
    lease->end("the open is over");
    EXPECT_FALSE(lease->isActive());
    EXPECT_FALSE(lease->isExpired());
    EXPECT_EQ(openLines().size(), 1u);
    EXPECT_TRUE(controller->leases().empty());

    const auto quiet = peek(seconds(60), true);
    EXPECT_EQ(openLines().back(), "Alpha: showing an icon beside the chevron");
}

TEST_F(RevealLeaseTest, APeekWhoseRenewalIsRefusedHasNoTimeLeft) {
    startHiding();
    // 3 s granted with 2 s gone leaves 1 s, short of the 5 s asked for below, so ensureRemaining
    // has to renew.
    const auto lease = peek(seconds(3));
    runUntilIdle();
    ASSERT_TRUE(lease->isActive());
    // Once hiding pauses no peek is granted: the renewal withdraws the old grant and gets none.
    controller->pauseByUser();
    advance(seconds(2));
    EXPECT_FALSE(lease->ensureRemaining(seconds(5), now() + seconds(10)));
    EXPECT_FALSE(lease->isActive());
    EXPECT_TRUE(controller->leases().empty());
}

// The opener's lease tracker ends what is still in force when the opener goes, once, and leaves an
// ended lease alone.
TEST_F(RevealLeaseTest, TrackedLeasesStillInForceEndWithOneReason) {
    // One lease is ended before endAll, so only the other is still in force when the tracker ends
    // them.
    startHiding();
    OpenerLeases leases;
    const std::shared_ptr<RevealLease> ended =
        leases.track(reveal(Reveal{.bundleIDs = {"com.a"}}, seconds(60)));
    const std::shared_ptr<RevealLease> active =
        leases.track(reveal(Reveal{.showsEverything = true}, seconds(60)));
    ASSERT_TRUE(active->isActive());
    ended->end("the menu closed");
    log.clear();
    leases.endAll("the opener went away");
    EXPECT_FALSE(active->isActive());
    // No time has passed since the lease began, hence 0 ms.
    EXPECT_EQ(openLines(), Strings{"open Alpha: reveal ended after 0 ms: the opener went away"});
    leases.endAll("again");
    // A second endAll finds nothing in force and logs nothing.
    EXPECT_EQ(openLines().size(), 1u);
}

}  // namespace reveal_lease_test
}  // namespace
}  // namespace ombrix
