#include "hiding/controller/separator_stand_in.h"

#include <gtest/gtest.h>

#include "support/test_runtime.h"

namespace ombrix {
namespace {
namespace separator_stand_in_test {

class SeparatorStandInTest : public testing::RuntimeTest {
protected:
    // Runs the apply on the test runtime until idle; if it never finished, `superseded` is
    // returned instead.
    ApplyOutcome applied(SeparatorStandIn& mechanism, HidingTarget target) {
        std::optional<ApplyOutcome> outcome;
        spawn(mechanism.apply(std::move(target)), [&](ApplyOutcome value) { outcome = value; });
        runUntilIdle();
        return outcome.value_or(ApplyOutcome::superseded());
    }
};

TEST_F(SeparatorStandInTest, ReportsTheMissingDividerAndKeepsOnlyTheStopLatch) {
    SeparatorStandIn mechanism;
    EXPECT_EQ(mechanism.name(), "Separator");
    EXPECT_EQ(mechanism.availabilityProblem(), "the separator status item was not created");
    int observed = 0;
    Subscription observation = mechanism.addReleaseObserver([&](ReleaseReason) { ++observed; });
    // A watchdog release does not latch the stop; only the emergency one below does.
    mechanism.release(ReleaseReason::watchdog);
    EXPECT_FALSE(mechanism.isStopLatched());
    mechanism.release(ReleaseReason::emergency);
    EXPECT_TRUE(mechanism.isStopLatched());
    EXPECT_FALSE(mechanism.isEngaged());
    // Nothing was engaged, so no observer heard of either release.
    EXPECT_EQ(observed, 0);
    HidingTarget target;
    target.hiddenBundleIDs = {"com.example.a"};
    // While latched, the apply fails as stopped by the user and leaves nothing engaged.
    EXPECT_EQ(applied(mechanism, target), ApplyOutcome::failed(RestrictionError::stoppedByUser(), false));
    mechanism.clearStopLatch();
    EXPECT_FALSE(mechanism.isStopLatched());
    // With the latch cleared the apply still fails, since the divider is missing; only the kind is
    // checked here.
    EXPECT_EQ(applied(mechanism, target).kind, ApplyOutcome::Kind::failed);
}

}  // namespace separator_stand_in_test
}  // namespace
}  // namespace ombrix
