#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "separator_world.h"
#include "support/log_capture.h"
#include "support/observer_checks.h"

namespace ombrix {
namespace {

using testing::LogCapture;

class SeparatorReleaseTest : public testing::SeparatorWorldTest {
protected:
    SeparatorReleaseTest() { build(); }

    // Releases from this thread, or from another one and then lets the queued main-thread step run.
    void release(ReleaseReason reason, bool onAnotherThread) {
        if (onAnotherThread) {
            std::thread([&] { mechanism->release(reason); }).join();
        } else {
            mechanism->release(reason);
        }
    }
};

TEST_F(SeparatorReleaseTest, CollapsesLogsAndTellsObserversOnlyWhenEngaged) {
    struct Case {
        bool engaged;
        ReleaseReason reason;
        bool onAnotherThread;
    };
    const Case cases[] = {
        {true, ReleaseReason::ttl, false},          {true, ReleaseReason::ttl, true},
        {true, ReleaseReason::user, false},         {true, ReleaseReason::emergency, true},
        {false, ReleaseReason::termination, false}, {false, ReleaseReason::signal, true},
        {false, ReleaseReason::user, false},        {false, ReleaseReason::user, true},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(rawValue(c.reason)) + (c.engaged ? ", engaged" : ", idle") +
                                 (c.onAnotherThread ? ", another thread" : ", main thread");
        build();
        SeparatorBar& bar = install();
        std::vector<ReleaseReason> heard;
        Subscription observation =
            mechanism->addReleaseObserver([&](ReleaseReason reason) { heard.push_back(reason); });
        if (c.engaged) {
            ASSERT_TRUE(mechanism->expand(mechanism->beginApply()->generation, bar));
            advance(seconds(1.5));
        }
        const uint64_t generation = mechanism->state().generation;
        program->ownChange().clear();
        LogCapture log(true);

        release(c.reason, c.onAnotherThread);
        const bool latches = c.reason == ReleaseReason::user || c.reason == ReleaseReason::emergency;
        EXPECT_EQ(mechanism->state().generation, generation + 1) << name;
        EXPECT_FALSE(mechanism->isEngaged()) << name;
        EXPECT_EQ(mechanism->isStopLatched(), latches) << name;
        EXPECT_TRUE(world->openActivities().empty()) << name << ": ended on the calling thread";
        if (c.onAnotherThread && (c.engaged || latches)) {
            EXPECT_EQ(bar.item()->length(), c.engaged ? 10000 : 0) << name << ": the collapse is queued";
        }
        runUntilIdle();

        const double collapsed = latches ? StatusItem::kVariableLength : 0;
        EXPECT_EQ(bar.item()->length(), collapsed) << name;
        EXPECT_EQ(bar.showsMark(), latches) << name;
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

TEST_F(SeparatorReleaseTest, ASecondReleaseFindsNothingEngaged) {
    SeparatorBar& bar = install();
    int heard = 0;
    Subscription first = mechanism->addReleaseObserver([&](ReleaseReason) { ++heard; });
    Subscription second = mechanism->addReleaseObserver([&](ReleaseReason) { ++heard; });
    mechanism->expand(mechanism->beginApply()->generation, bar);
    mechanism->release(ReleaseReason::ttl);
    EXPECT_EQ(heard, 2) << "each observer once";

    LogCapture log(true);
    program->ownChange().clear();
    mechanism->release(ReleaseReason::ttl);
    runUntilIdle();
    EXPECT_EQ(heard, 2);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(program->ownChange().last(), std::nullopt) << "no collapse scheduled";
}

TEST_F(SeparatorReleaseTest, EveryReleaseObserverHearsUntilItsSubscriptionIsDropped) {
    SeparatorBar& bar = install();
    testing::expectObserversHearUntilDropped(
        "releases",
        [this](std::function<void()> heard) {
            return mechanism->addReleaseObserver([heard](ReleaseReason) { heard(); });
        },
        [&] {
            ASSERT_TRUE(mechanism->expand(mechanism->beginApply()->generation, bar));
            mechanism->release(ReleaseReason::ttl);
            runUntilIdle();
        });
}

TEST_F(SeparatorReleaseTest, AnApplyInFlightIsReleasedWithoutAnExpandedTime) {
    install();
    mechanism->beginApply();
    mechanism->withState([](SeparatorMechanism::State& state) {
        state.held = HidingTarget{};
        state.postponed = SeparatorMechanism::Postponed{{"com.example.weather"}, true};
        state.pinned = {"com.example.pinned"};
        state.narrowingOff = "a narrowed divider showed hidden icons";
        state.wait = SeparatorWait{Instant{}, "a menu is open", Instant{}, Instant{}, 0};
        state.unreachable = {SeparatorMove::Subject::chevron()};
        state.unreachableFor = SeparatorMechanism::Reach{{"com.example.weather"}, {Rect{0, 0, 1440, 900}}};
        state.lastApply = SeparatorMechanism::ApplyRecord{};
    });
    LogCapture log(true);
    mechanism->release(ReleaseReason::nothingToHide);
    EXPECT_TRUE(log.logged("separator released: nothingToHide"));
    EXPECT_FALSE(log.contains("expanded for"));
    const auto state = mechanism->state();
    EXPECT_EQ(state.held, std::nullopt);
    EXPECT_EQ(state.postponed, std::nullopt);
    EXPECT_EQ(state.wait, std::nullopt) << "no quiet-bar wait after a release";
    EXPECT_FALSE(state.applyInFlight);
    EXPECT_EQ(state.unreachable.size(), 1u) << "the unreachable memory stays";
    EXPECT_TRUE(state.unreachableFor.has_value());
    EXPECT_TRUE(state.lastApply.has_value()) << "the last apply's record stays";
    EXPECT_EQ(state.pinned, std::set<std::string>{"com.example.pinned"}) << "pins stay";
    EXPECT_EQ(state.narrowingOff, "a narrowed divider showed hidden icons");
}

TEST_F(SeparatorReleaseTest, RoundsTheExpandedTimeToWholeMilliseconds) {
    SeparatorBar& bar = install();
    mechanism->expand(mechanism->beginApply()->generation, bar);
    advance(Duration(400'000));
    LogCapture log(true);
    mechanism->release(ReleaseReason::watchdog);
    EXPECT_TRUE(log.logged("separator released: watchdog, expanded for 0 ms"));
}

TEST_F(SeparatorReleaseTest, AStopClearedBeforeTheQueuedStepLeavesTheMarkOff) {
    SeparatorBar& bar = install();
    std::thread([&] { mechanism->release(ReleaseReason::user); }).join();
    mechanism->clearStopLatch();
    runUntilIdle();
    EXPECT_FALSE(bar.showsMark());
    EXPECT_EQ(bar.item()->length(), 0);
}

TEST_F(SeparatorReleaseTest, ClearingTheStopDropsTheMarkAndLetsAppliesBegin) {
    SeparatorBar& bar = install();
    mechanism->release(ReleaseReason::emergency);
    ASSERT_TRUE(bar.showsMark());
    const uint64_t generation = mechanism->state().generation;
    mechanism->clearStopLatch();
    EXPECT_FALSE(bar.showsMark());
    EXPECT_EQ(bar.item()->length(), 0);
    EXPECT_EQ(mechanism->state().generation, generation);
    EXPECT_TRUE(mechanism->beginApply());
}

TEST_F(SeparatorReleaseTest, EndsAPendingPressAfterLeavingTheStateLock) {
    int ended = 0;
    bool engagedSeen = true;
    auto env = environment();
    env.releasePendingPress = [&] {
        ++ended;
        // Taking the state lock here would never return if release still held it.
        engagedSeen = mechanism->isEngaged();
    };
    mechanism = std::make_shared<SeparatorMechanism>(env);
    SeparatorBar& bar = install();
    mechanism->expand(mechanism->beginApply()->generation, bar);
    mechanism->release(ReleaseReason::privacyGuard);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(engagedSeen);
    mechanism->release(ReleaseReason::privacyGuard);
    EXPECT_EQ(ended, 2) << "a release always asks; the slot knows whether a press is pending";
}

}  // namespace
}  // namespace ombrix
