#include <gtest/gtest.h>

#include "separator_world.h"
#include "support/log_capture.h"

namespace ombrix {
namespace {

// The person took the mouse during the drags: the apply is put off and the divider goes back to what
// the person had before.
class SeparatorRecoveryTest : public testing::SeparatorWorldTest {
protected:
    SeparatorRecoveryTest() { build(); }
};

TEST_F(SeparatorRecoveryTest, PutsTheDividerBackAsThePersonHadIt) {
    struct Case {
        const char* name;
        bool narrowed;
        bool hadHidden;
        bool ownMenuOpen;
        bool expandedAfter;
    };
    const Case cases[] = {
        {"narrowed over nothing hidden", true, false, false, false},
        {"narrowed over hidden icons", true, true, false, true},
        {"collapsed over hidden icons, a quiet bar", false, true, false, true},
        {"collapsed over hidden icons, a menu open", false, true, true, false},
        {"collapsed over nothing hidden", false, false, false, false},
    };
    for (const Case& c : cases) {
        build();
        rebuildMechanism([&](SeparatorMechanism::Environment& env) {
            env.menuSessions = testing::menuSessions([open = c.ownMenuOpen] { return open; });
        });
        SeparatorBar& bar = install();
        advance(seconds(5));
        HidingTarget previous;
        previous.hiddenBundleIDs = {"com.example.weather"};
        if (c.hadHidden) {
            mechanism->withState([&](SeparatorMechanism::State& state) { state.held = previous; });
        }
        SeparatorMechanism::Interruption in;
        in.start = *mechanism->beginApply();
        in.generation = in.start.generation;
        in.reason = "the pointer moved between drags";
        in.hiddenKeys = in.loweredKeys = {"com.example.weather", "com.example.notes"};
        in.target.hiddenBundleIDs = in.hiddenKeys;
        in.narrowed = c.narrowed;
        in.read = ownRead();
        in.startedAt = runtime().clock().now();
        if (c.narrowed) {
            mechanism->expand(in.generation, bar);
        }
        testing::LogCapture log(true);
        SeparatorMechanism::Report report;

        const auto outcome = finish(mechanism->recoverFromInterruption(in, report), seconds(2));
        ASSERT_TRUE(outcome) << c.name;
        EXPECT_EQ(outcome->first, ApplyOutcome::postponed()) << c.name;
        const auto state = mechanism->state();
        EXPECT_EQ(state.isExpanded, c.expandedAfter) << c.name;
        EXPECT_EQ(bar.item()->length(), c.expandedAfter ? SeparatorBar::kExpandedLength : 0) << c.name;
        EXPECT_EQ(state.held, c.expandedAfter ? std::optional<HidingTarget>(previous) : std::nullopt)
            << c.name;
        EXPECT_EQ(report.expandSettle.has_value(), c.expandedAfter) << c.name;
        EXPECT_EQ(state.interruptions, 1) << c.name;
        EXPECT_EQ(state.interruptedAt, in.startedAt) << c.name;
        EXPECT_EQ(state.postponed, (SeparatorMechanism::Postponed{in.loweredKeys, true})) << c.name;
        EXPECT_FALSE(state.applyInFlight) << c.name;
        ASSERT_TRUE(state.lastApply) << c.name;
        EXPECT_EQ(state.lastApply->result,
                  SeparatorMechanism::ApplyRecord::Result::postponed("the pointer moved between drags"))
            << c.name;
        EXPECT_TRUE(log.logged("interrupted: the pointer moved between drags")) << c.name;
    }
}

TEST_F(SeparatorRecoveryTest, AReleaseFirstLeavesTheDividerToTheRelease) {
    SeparatorBar& bar = install();
    SeparatorMechanism::Interruption in;
    in.start = *mechanism->beginApply();
    in.generation = in.start.generation;
    in.reason = "a mouse button went down between drags";
    in.narrowed = true;
    in.read = ownRead();
    mechanism->expand(in.generation, bar);
    mechanism->release(ReleaseReason::ttl);
    SeparatorMechanism::Report report;
    const auto outcome = finish(mechanism->recoverFromInterruption(in, report));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->first, ApplyOutcome::superseded());
    EXPECT_EQ(mechanism->state().interruptions, 0) << "a stale apply counts nothing";
    EXPECT_EQ(mechanism->state().postponed, std::nullopt);
}

}  // namespace
}  // namespace ombrix
