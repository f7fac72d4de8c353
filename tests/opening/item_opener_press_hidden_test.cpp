// Pressing a hidden icon on macOS 27 where it is, or shown alone first.
#include <gtest/gtest.h>

#include "opener_fixture.h"

namespace ombrix {
namespace {
namespace item_opener_press_hidden_test {

using testing::HoldsTest;
using PressResultKind = StrategyResult::Kind;

class PressHiddenTest : public HoldsTest {
protected:
    // Runs the pressHidden strategy of `own` to its end on the virtual clock.
    StrategyResult pressHidden(OpenAttempt& a) { return await(own->pressHidden().run(a)); }
    // How many presses reached an element.
    int presses() const {
        // Counts "open" log lines containing " returned ", which an accessibility press writes
        // when its call returns, for example "AXPress returned 0 after 3000 ms".
        int count = 0;
        for (const LogEntry& entry : log.entries("open")) {
            count += entry.message.find(" returned ") != std::string::npos ? 1 : 0;
        }
        return count;
    }
    // Makes the held item's menu open `delay` after a press.
    void menuOpensAfter(Duration delay) {
        SimMenuBehaviour behaviour;
        behaviour.delay = delay;
        world->setMenuBehaviour(heldItemID(), behaviour);
    }
};

// With revealsEverything set, the icon is pressed where it is, once, with no lease and without
// being drawn.
TEST_F(PressHiddenTest, PressesAnUnplacedIconOnceWhereItIs) {
    makeHidden();
    OpenAttempt a = attempt();
    a.revealsEverything = true;
    const StrategyResult result = pressHidden(a);
    EXPECT_EQ(result.kind, PressResultKind::opened) << result.reason;
    EXPECT_EQ(result.by, OpenStrategy::pressHidden);
    EXPECT_EQ(result.lease, nullptr);
    EXPECT_EQ(presses(), 1);
    EXPECT_FALSE(drawn());
}

// With showsIcon, the icon is drawn alone 100 ms after being asked, then pressed. A menu that
// never answers gets a second press, and the lease is left parked in placedLease.
TEST_F(PressHiddenTest, APlacedIconIsPressedAtMostTwice) {
    struct Case {
        const char* name;
        std::optional<Duration> menuAfter;  // none: the press opens nothing
        PressResultKind kind;
        int presses;
        bool parked;
    };
    const Case cases[] = {
        {"opens at the first press", milliseconds(0), PressResultKind::opened, 1, false},
        // 600 ms of evidence wait and 300 ms of pause: the late look finds it and consumes the press.
        {"opens late, seen by the one late look", milliseconds(750), PressResultKind::opened, 1, false},
        {"never opens", std::nullopt, PressResultKind::failed, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeHidden();
        drawsAfter(milliseconds(100));
        preferences->setHiddenOpenStyle(HiddenOpenStyle::showsIcon);
        // 30 s outlasts every wait here, so in the "never opens" row no menu appears while the
        // strategy runs.
        menuOpensAfter(c.menuAfter.value_or(seconds(30)));
        OpenAttempt a = attempt();
        const StrategyResult result = pressHidden(a);
        EXPECT_EQ(result.kind, c.kind) << result.reason;
        EXPECT_EQ(presses(), c.presses);
        EXPECT_EQ(a.placedLease != nullptr, c.parked);
        if (c.kind == PressResultKind::opened) {
            EXPECT_EQ(result.by, OpenStrategy::pressHidden);
            ASSERT_TRUE(result.lease);
            EXPECT_TRUE(result.lease->isActive());
        }
        if (c.parked) {
            // Parked, not ended: the strategies that follow press the icon still shown alone.
            EXPECT_TRUE(a.placedLease->isActive());
            EXPECT_TRUE(endReasons().empty());
            // Ended by hand so the next row starts with no active lease.
            a.placedLease->end("test");
        }
        if (result.lease) {
            result.lease->end("test");
        }
    }
}

// A Spotlight press that shows nothing within 30 s is assumedOpened. The unanswered press is
// consumed and no lease is held.
TEST_F(PressHiddenTest, SpotlightShowingNothingCountsAsOpened) {
    makeHidden();
    heldSystemID = "system:spotlight";
    menuOpensAfter(seconds(30));
    OpenAttempt a = attempt();
    a.revealsEverything = true;
    const StrategyResult result = pressHidden(a);
    EXPECT_EQ(result.kind, PressResultKind::assumedOpened);
    EXPECT_FALSE(a.unansweredPress);
    EXPECT_EQ(result.lease, nullptr);
}

// Cancelled 900 ms in, while the icon is shown alone and no menu has come. The result is
// cancelled, placedLease is cleared, and the lease ends exactly once with reason "cancelled".
TEST_F(PressHiddenTest, ACancelledShownAlonePressEndsItsLease) {
    makeHidden();
    drawsAfter(milliseconds(100));
    preferences->setHiddenOpenStyle(HiddenOpenStyle::showsIcon);
    menuOpensAfter(seconds(30));
    OpenAttempt a = attempt();
    std::optional<StrategyResult> result;
    TaskHandle running = spawn(own->pressHidden().run(a), [&](StrategyResult r) { result = std::move(r); });
    advance(milliseconds(900));
    running.cancel();
    advance(seconds(2));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->kind, PressResultKind::cancelled);
    EXPECT_EQ(a.placedLease, nullptr);
    EXPECT_EQ(endReasons(), Strings{"cancelled"});
}

}  // namespace item_opener_press_hidden_test
}  // namespace
}  // namespace ombrix
