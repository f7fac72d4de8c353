// The lease book on the virtual clock: expiry, the one timer and what it reports.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "hiding/controller/lease_book.h"
#include "runtime/observation.h"
#include "support/test_runtime.h"

namespace ombrix {
namespace {
namespace lease_book_test {

using Lease = LeaseBook::Lease;

// Each callback run records the IDs it reports as one set, so a test can tell whether leases ended
// in one batch or in several.
class LeaseBookTest : public testing::RuntimeTest {
protected:
    // The lambda reads book and expiries only when it runs after a grant, never while the members
    // are being built, so it is fine that expiries is declared below it.
    std::shared_ptr<LeaseBook> book = LeaseBook::make([this](const std::vector<LeaseBook::Ended>& ended) {
        std::set<UUID> ids;
        for (const LeaseBook::Ended& one : ended) {
            ids.insert(one.id);
            // Ended leases are gone when the owner hears of them.
            EXPECT_FALSE(book->leases().contains(one.id));
        }
        expiries.push_back(ids);
    });
    std::vector<std::set<UUID>> expiries;

    // A lease with only isQuiet set, used for the quiet flag and the reason texts.
    static Lease quiet() {
        Lease lease;
        lease.isQuiet = true;
        return lease;
    }
};

// The asked duration is clamped to between zero and one minute. 90 s becomes 60 s, 10 s stays 10
// s, and −5 s becomes 0, so the lease expires at the current time.
TEST_F(LeaseBookTest, AGrantLastsItsDurationClampedToAMinute) {
    struct Case {
        Duration asked;
        Duration lasts;
    };
    for (const Case& c :
         {Case{seconds(90), seconds(60)}, Case{seconds(10), seconds(10)}, Case{seconds(-5), Duration{0}}}) {
        SCOPED_TRACE(toSeconds(c.asked));
        // The cases share one fixture, so earlier reports are cleared.
        expiries.clear();
        const UUID id = book->grant(Lease{}, c.asked);
        EXPECT_EQ(book->leases().at(id).expiry, now() + c.lasts);
        if (c.lasts > Duration{0}) {
            // One millisecond before expiry nothing must have fired yet. This is skipped for the
            // zero case, which is already due.
            advance(c.lasts - std::chrono::milliseconds(1));
            EXPECT_TRUE(expiries.empty());
            EXPECT_TRUE(book->hasTemporaryLease());
        }
        advance(std::chrono::milliseconds(1));
        EXPECT_EQ(expiries, (std::vector<std::set<UUID>>{{id}}));
        EXPECT_FALSE(book->hasTemporaryLease());
        // With the last lease gone, no timer stays armed.
        EXPECT_FALSE(book->hasTimer());
    }
}

TEST_F(LeaseBookTest, OneTimerForTheEarliestExpiryReArmedByEveryGrantAndEnd) {
    const UUID late = book->grant(Lease{}, seconds(10));
    const UUID early = book->grant(Lease{}, seconds(5));
    const UUID alsoEarly = book->grant(Lease{}, seconds(5));
    // At t=5 both 5 s leases fire in one callback, while late is still due at t=10.
    advance(seconds(5));
    // Leases that expire together are reported together.
    EXPECT_EQ(expiries, (std::vector<std::set<UUID>>{{early, alsoEarly}}));
    EXPECT_TRUE(book->hasTimer());

    // An ended lease never expires; the timer moves on to the next.
    const UUID ended = book->grant(Lease{}, seconds(2));
    EXPECT_TRUE(book->end(ended));
    advance(seconds(5));
    EXPECT_EQ(expiries.size(), 2u);
    EXPECT_EQ(expiries.back(), std::set<UUID>{late});
    EXPECT_TRUE(book->isEmpty());
    EXPECT_FALSE(book->hasTimer());
}

TEST_F(LeaseBookTest, EndingAndPruningAnswerWhatEnded) {
    Lease apps;
    apps.bundleIDs = {"com.example.a"};
    const UUID id = book->grant(apps, seconds(5));
    // end returns the removed lease, or nothing for an unknown or already ended ID.
    EXPECT_FALSE(book->end(UUID::random()));
    const std::optional<Lease> lease = book->end(id);
    ASSERT_TRUE(lease);
    EXPECT_EQ(lease->bundleIDs, apps.bundleIDs);
    EXPECT_FALSE(book->end(id));

    // A prune before the timer fires takes the expired leases; the timer then reports nothing.
    const UUID due = book->grant(Lease{}, Duration{0});
    const UUID later = book->grant(Lease{}, seconds(30));
    const std::vector<LeaseBook::Ended> pruned = book->pruneExpired();
    ASSERT_EQ(pruned.size(), 1u);
    EXPECT_EQ(pruned.front().id, due);
    EXPECT_TRUE(book->leases().contains(later));
    runUntilIdle();
    EXPECT_TRUE(expiries.empty());
}

TEST_F(LeaseBookTest, ABookGoneEndsItsTimerSilently) {
    book->grant(Lease{}, seconds(5));
    // Once the book is released, the pending timer must not reach the callback.
    book.reset();
    advance(seconds(10));
    EXPECT_TRUE(expiries.empty());
}

// Each tracking call registers for one change notice, so track is called again to catch the next
// flip.
TEST_F(LeaseBookTest, TheObservableFlagsNotifyOnlyOnARealChange) {
    int changes = 0;
    const std::function<void()> track = [&] {
        withObservationTracking(
            [&] {
                book->hasTemporaryLease();
                book->hasQuietLease();
            },
            [&] { ++changes; });
    };
    track();
    const UUID first = book->grant(quiet(), seconds(5));
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(book->hasQuietLease());
    track();
    // A second quiet grant and the end of the first keep both flags true, so no change is counted;
    // only ending the last one flips them back to false.
    const UUID second = book->grant(quiet(), seconds(5));
    book->end(first);
    EXPECT_EQ(changes, 1);
    book->end(second);
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(book->hasTemporaryLease());
    EXPECT_FALSE(book->hasQuietLease());
}

TEST_F(LeaseBookTest, WhatTheLeasesAllow) {
    Lease everything;
    everything.showsEverything = true;
    Lease a;
    a.bundleIDs = {"com.example.a"};
    a.systemItems = {3};
    Lease b;
    b.bundleIDs = {"com.example.b", "com.example.a"};
    book->grant(a, seconds(5));
    book->grant(b, seconds(5));
    EXPECT_FALSE(book->showsEverything());
    // Allowed IDs are the union over all leases, so the shared com.example.a appears once.
    EXPECT_EQ(book->allowedBundleIDs(), (std::set<std::string>{"com.example.a", "com.example.b"}));
    EXPECT_EQ(book->allowedSystemItems(), std::set<int>{3});
    book->grant(everything, seconds(5));
    EXPECT_TRUE(book->showsEverything());
}

TEST_F(LeaseBookTest, Reasons) {
    struct Case {
        std::set<std::string> bundleIDs;
        std::set<int> systemItems;
        bool quiet;
        bool unnamed;
        std::string reason;
    };
    // Bundle IDs are listed sorted when no system item is named. Any system item, or an unnamed
    // lease, gives the generic text, and quiet overrides both with "a notification".
    const std::vector<Case> cases{
        {{"com.example.b", "com.example.a"},
         {},
         false,
         false,
         "temporarily allow com.example.a, com.example.b"},
        {{"com.example.a"}, {3}, false, false, "temporarily allow a system item"},
        {{}, {}, false, true, "temporarily allow a system item"},
        {{"com.example.a"}, {3}, true, true, "a notification"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LeaseBook::allowReason(c.bundleIDs, c.systemItems, c.quiet, c.unnamed), c.reason);
    }
    EXPECT_EQ(LeaseBook::endReason(quiet()), "a notification's reveal ended");
    EXPECT_EQ(LeaseBook::endReason(Lease{}), "temporary allow ended");
}

}  // namespace lease_book_test
}  // namespace
}  // namespace ombrix
