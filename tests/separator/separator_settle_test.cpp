#include <gtest/gtest.h>

#include "runtime/main_loop.h"
#include "separator_world.h"

namespace ombrix {
namespace {

using Settling = SeparatorMechanism::Settling;
using SettleRequest = SeparatorMechanism::SettleRequest;

class SeparatorSettleTest : public testing::SeparatorWorldTest {
protected:
    SeparatorSettleTest() {
        build();
        bar_ = &install();
        generation_ = mechanism->beginApply()->generation;
    }

    // Expands the divider now and waits for it with `request`'s tests and first delay.
    std::optional<Settling> expandAndSettle(SettleRequest request) {
        request.base = *mechanism->expand(generation_, *bar_);
        request.generation = generation_;
        request.expectsExpanded = true;
        auto done = finish(mechanism->settle(ownRead(), request), seconds(3));
        if (!done) {
            return std::nullopt;
        }
        finishedAt_ = done->second;
        return done->first;
    }

    SettleRequest afterExpanding(Duration firstDelay = seconds(0.1)) {
        SettleRequest request;
        request.firstDelay = firstDelay;
        return request;
    }

    SeparatorBar* bar_ = nullptr;
    uint64_t generation_ = 0;
    Instant finishedAt_;
};

TEST_F(SeparatorSettleTest, SettlesAfterTheWindowsStandStillForAWhile) {
    const Instant changedAt = now();
    const auto settling = expandAndSettle(afterExpanding());
    ASSERT_TRUE(settling);
    EXPECT_TRUE(settling->settled);
    // Readings every 20 ms from 100 ms; the windows last changed at the first.
    EXPECT_EQ(settling->milliseconds, 260);
    EXPECT_EQ(finishedAt_, changedAt + milliseconds(260));
    EXPECT_EQ(SeparatorMechanism::settleText(*settling), "260 ms");
    EXPECT_GE(settling->last.layout.separator.width(), 10000);
    EXPECT_EQ(mechanism->state().lastLayout, settling->last.layout);
}

TEST_F(SeparatorSettleTest, WaitsOutTheRedrawOfTheBar) {
    // The windows pass through in-between places until 300 ms after the change, then hold.
    world->setResizeSettleDelay(milliseconds(300));
    const auto settling = expandAndSettle(afterExpanding());
    ASSERT_TRUE(settling);
    EXPECT_TRUE(settling->settled);
    EXPECT_EQ(settling->milliseconds, 460);
}

TEST_F(SeparatorSettleTest, TheQuickTestSettlesOnlyOnAReadingEqualToThePreviousOne) {
    SettleRequest request = afterExpanding();
    int asked = 0;
    request.quickTest = [&](const SeparatorLayout&) {
        ++asked;
        return true;
    };
    const auto settling = expandAndSettle(request);
    ASSERT_TRUE(settling);
    EXPECT_TRUE(settling->settled);
    EXPECT_EQ(settling->milliseconds, 120);
    EXPECT_EQ(asked, 1);
}

TEST_F(SeparatorSettleTest, AFailingSettleTestWaitsUntilTheDeadline) {
    SettleRequest request = afterExpanding();
    request.settleTest = [](const SeparatorLayout&) { return false; };
    const auto settling = expandAndSettle(request);
    ASSERT_TRUE(settling);
    EXPECT_FALSE(settling->settled);
    EXPECT_EQ(settling->milliseconds, 1000);
    EXPECT_EQ(SeparatorMechanism::settleText(*settling), "not after 1000 ms");
}

TEST_F(SeparatorSettleTest, ABarThatKeepsMovingNeverSettles) {
    // The chevron, right of the divider, keeps growing, which shifts the divider's window.
    TimerHandle grow = runtime().mainLoop().scheduleRepeating(
        milliseconds(10), [this] { chevron->setLength(chevron->length() + 1); });
    const auto settling = expandAndSettle(afterExpanding(seconds(0.5)));
    ASSERT_TRUE(settling);
    EXPECT_FALSE(settling->settled);
    EXPECT_EQ(settling->milliseconds, 1000) << "the deadline counts from the change, not the first reading";
}

TEST_F(SeparatorSettleTest, AFirstDelayPastTheDeadlineGivesOneUnsettledReading) {
    SettleRequest request = afterExpanding(seconds(1.2));
    int asked = 0;
    request.settleTest = [&](const SeparatorLayout&) {
        ++asked;
        return true;
    };
    const auto settling = expandAndSettle(request);
    ASSERT_TRUE(settling);
    EXPECT_FALSE(settling->settled);
    EXPECT_EQ(settling->milliseconds, 1200);
    EXPECT_EQ(asked, 0) << "a single reading has nothing to compare with";
}

TEST_F(SeparatorSettleTest, AReleaseEndsTheWaitAtItsNextReading) {
    TimerHandle timer =
        runtime().mainLoop().schedule(seconds(0.15), [&] { mechanism->release(ReleaseReason::ttl); });
    const Instant changedAt = now();
    const auto settling = expandAndSettle(afterExpanding());
    ASSERT_TRUE(settling);
    EXPECT_FALSE(settling->settled);
    EXPECT_EQ(finishedAt_, changedAt + milliseconds(160));
    EXPECT_LT(settling->last.layout.separator.width(), 1000) << "the reading shows the collapse";
}

TEST_F(SeparatorSettleTest, ACancelledWaitEndsAsIfReleasedInsteadOfPollingForever) {
    SettleRequest request = afterExpanding();
    request.base = *mechanism->expand(generation_, *bar_);
    request.generation = generation_;
    request.expectsExpanded = true;
    request.settleTest = [](const SeparatorLayout&) { return false; };
    auto slot = std::make_shared<std::optional<Settling>>();
    TaskHandle handle =
        spawn(mechanism->settle(ownRead(), request), [slot](Settling s) { *slot = std::move(s); });
    advance(seconds(0.13));
    handle.cancel();
    runUntilIdle();
    ASSERT_TRUE(*slot);
    EXPECT_FALSE((*slot)->settled);
    EXPECT_EQ((*slot)->milliseconds, 130) << "one reading when the pause is cut short, then no more";
}

TEST_F(SeparatorSettleTest, ACollapseSettlesOnTheNarrowFrame) {
    const auto expandedAt = mechanism->expand(generation_, *bar_);
    ASSERT_TRUE(expandedAt);
    advance(seconds(1));
    SettleRequest request;
    request.base = *mechanism->collapse(generation_, *bar_);
    request.generation = generation_;
    request.expectsExpanded = false;
    const auto done = finish(mechanism->settle(ownRead(), request), seconds(2));
    ASSERT_TRUE(done);
    EXPECT_TRUE(done->first.settled);
    EXPECT_EQ(done->first.milliseconds, 160);
    EXPECT_LT(done->first.last.layout.separator.width(), 1000);
}

TEST(SeparatorSettleTextTest, WritesTheMillisecondsAndWhetherItSettled) {
    EXPECT_EQ(SeparatorMechanism::settleText(Settling{{}, true, 240}), "240 ms");
    EXPECT_EQ(SeparatorMechanism::settleText(Settling{{}, false, 1003}), "not after 1003 ms");
}

}  // namespace
}  // namespace ombrix
