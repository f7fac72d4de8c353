// The hold of an icon revealed for the person's own click, on the virtual clock.
#include <gtest/gtest.h>

#include "opener_fixture.h"

namespace ombrix {
namespace {
namespace item_opener_holds_click_test {

using testing::HoldsTest;
using testing::kHeldApp;
using Action = ItemOpener::Action;

class ClickHoldTest : public HoldsTest {
public:
    void SetUp() override { makeHolds(26); }
    // Zeroes the hint's dismissals so each case counts only its own. Then starts holdForClick with
    // a deadline `deadlineIn` from now, passing as the baseline the IDs of the windows on screen
    // at this moment.
    std::shared_ptr<bool> holdForClick(const std::shared_ptr<RevealLease>& held, Duration deadlineIn,
                                       MenuBarItem item, Action action = Action::primary) {
        hint->dismissals = 0;
        std::set<uint32_t> baseline;
        for (const WindowRecord& window :
             MenuSessionMonitor::onScreenWindows(*world->platform().windowList)) {
            baseline.insert(window.id);
        }
        return begin(holds->holdForClick(held, baseline, now() + deadlineIn, item, action, "com.example.a",
                                         request()));
    }
    // The request a hold belongs to, current while `current` says so.
    OpenerHolds::Request request() {
        OpenerHolds::Request made;
        // isCurrent reads `current` on each call, so setting it false while a hold runs makes its
        // request stale.
        made.isCurrent = [this] { return current; };
        return made;
    }
    bool current = true;
};

TEST_F(ClickHoldTest, WithoutAClickTheLeaseEndsOnceThePointerIsOutOfTheBar) {
    struct Case {
        const char* name;
        Duration deadlineIn;
        bool pointerInBar;
        std::optional<Duration> pointerLeavesAt;
        Duration endsAt;
    };
    // With an 8 s lease, the hold ends at the deadline when the pointer is away. When the pointer
    // rests, it ends 5 s past the deadline (1 s + 5 s = 6 s). When the pointer leaves at 3050 ms,
    // it ends at the first look after that, 3100 ms. Advancing 7 s covers every case.
    const Case cases[] = {
        {"deadline passed, pointer away: one look", Duration{0}, false, std::nullopt, Duration{0}},
        {"pointer resting in the bar: 5 s more", seconds(1), true, std::nullopt, seconds(6)},
        {"pointer leaving the bar: at the next look", seconds(1), true, milliseconds(3050),
         milliseconds(3100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.pointerInBar) {
            world->movePointer(kInBar);
        }
        if (c.pointerLeavesAt) {
            at(*c.pointerLeavesAt, [this] { world->movePointer(kAway); });
        }
        const auto held = lease(seconds(8));
        const Instant started = now();
        auto done = holdForClick(held, c.deadlineIn, appItem());
        advance(seconds(7));
        EXPECT_TRUE(*done);
        ASSERT_TRUE(endedAt());
        EXPECT_EQ(*endedAt() - started, c.endsAt);
        EXPECT_EQ(endReasons(), Strings{"no click"});
        EXPECT_EQ(holdLines(), Strings{"open com.example.a: not clicked while revealed"});
        EXPECT_EQ(hint->dismissals, 1);
        if (c.pointerInBar) {
            EXPECT_GT(held->expiresAt(), started + seconds(6)) << "renewed by 5.25 s once";
        }
        // The cases share one set of holds, so the pointer goes back out of the bar and pending
        // timers are dropped before the next case.
        world->movePointer(kAway);
        timers.clear();
    }
}

TEST_F(ClickHoldTest, APrimaryClickThatOpensAMenuIsLearnedAndHeldUntilTheMenuCloses) {
    struct Case {
        const char* name;
        Action action;
        bool systemItem;
        std::map<std::string, OpenStrategy> learned;
    };
    // Only a primary click is learned, as revealForClick. A system item is keyed by its
    // systemItemID, "system:unnamed" here because the item has no axIdentifier.
    const Case cases[] = {
        {"primary", Action::primary, false, {{"com.example.a", OpenStrategy::revealForClick}}},
        {"secondary", Action::secondary, false, {}},
        {"a system item", Action::primary, true, {{"system:unnamed", OpenStrategy::revealForClick}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilt in each case, so the strategy store starts with nothing learned.
        makeHolds(26);
        MenuBarItem item = appItem();
        if (c.systemItem) {
            item.owner.bundleID = "com.apple.controlcenter";
        }
        const auto held = lease(seconds(8));
        // The menu opens at 2 s, before the 5 s deadline, and closes at 10 s. At 2.1 s the hint
        // has been dismissed once and the lease runs past a minute ahead. By 11.1 s the close has
        // ended the hold with a second dismissal.
        at(seconds(2), [this] { openMenu(); });
        at(seconds(10), [this] { closeMenu(); });
        auto done = holdForClick(held, seconds(5), item, c.action);
        advance(milliseconds(2100));
        EXPECT_EQ(hint->dismissals, 1);
        EXPECT_GT(held->expiresAt(), now() + seconds(59)) << "renewed for the menu";
        EXPECT_EQ(strategies->learned(), c.learned);
        advance(seconds(9));
        EXPECT_TRUE(*done);
        EXPECT_EQ(hint->dismissals, 2);
        ASSERT_EQ(endReasons().size(), 1u);
        EXPECT_TRUE(endReasons().front().starts_with("the menu closed after ")) << endReasons().front();
        timers.clear();
    }
}

TEST_F(ClickHoldTest, AStoppedWaitEndsWithoutTakingTheNewerRequestsHintAway) {
    using Hold = OpenHold;
    const auto held = lease(seconds(20));
    holds->start(Hold{Hold::Kind::awaitingClick, held, std::nullopt, {}, now() + seconds(10)}, appItem(),
                 Action::primary, request(), {});
    advance(seconds(1));
    // Dismissals are counted from here. Stopping a hold whose request is no longer current ends
    // its lease with "no click" but leaves alone the hint, which the newer request owns.
    hint->dismissals = 0;
    current = false;
    holds->stop();
    advance(milliseconds(100));
    EXPECT_FALSE(held->isActive());
    EXPECT_FALSE(holds->isHolding());
    EXPECT_EQ(endReasons(), Strings{"no click"});
    EXPECT_EQ(hint->dismissals, 0) << "the hint belongs to the newer request";
}

}  // namespace item_opener_holds_click_test
}  // namespace
}  // namespace ombrix
