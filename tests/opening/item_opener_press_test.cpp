// Accessibility presses and the wait for what they open, on the virtual clock.
#include <gtest/gtest.h>

#include "opener_fixture.h"

namespace ombrix {
namespace {
namespace item_opener_press_test {

using testing::ItemOpenerTest;
using testing::kApp;
using Action = ItemOpener::Action;
using Kind = StrategyResult::Kind;

// Primary maps to AXPress and secondary to AXShowMenu. A secondary needs AXShowMenu offered. A
// primary with only AXShowMenu offered gets none, while an empty list still yields AXPress for
// primary.
TEST(ActionNameTest, ChoosesTheActionThatStandsForTheClick) {
    struct Case {
        Action action;
        std::vector<std::string> offered;
        std::optional<std::string> name;
    };
    const Case cases[] = {
        {Action::primary, {"AXPress", "AXShowMenu"}, "AXPress"},
        {Action::secondary, {"AXPress", "AXShowMenu"}, "AXShowMenu"},
        {Action::primary, {"AXShowMenu"}, std::nullopt},
        {Action::secondary, {"AXShowMenu"}, "AXShowMenu"},
        {Action::primary, {}, "AXPress"},
        {Action::secondary, {}, std::nullopt},
        {Action::secondary, {"AXPress"}, std::nullopt},
    };
    for (const Case& c : cases) {
        // The trace names each row by its offered list.
        SCOPED_TRACE(::testing::PrintToString(c.offered));
        EXPECT_EQ(OpenerPresses::actionName(c.action, c.offered), c.name);
    }
}

class PressAndAwaitTest : public ItemOpenerTest {};

// A 30 ms menu is seen well inside the 600 ms wait. The evidence names the app's pid, the press is
// answered, and the log gives the delay and the window count.
TEST_F(PressAndAwaitTest, AMenuThatOpensWithinTheWaitIsOpenedAndHandsTheLeaseOn) {
    makePressing(26);
    world->setMenuBehaviour(itemID(), {.delay = milliseconds(30)});
    auto a = attempt();
    const Instant start = now();
    const StrategyResult result = press(a);
    ASSERT_EQ(result.kind, Kind::opened);
    EXPECT_EQ(result.by, OpenStrategy::pressHidden);
    ASSERT_TRUE(result.evidence);
    EXPECT_EQ(result.evidence->ownerPIDs, std::set<pid_t>{kApp});
    EXPECT_LT(now() - start, milliseconds(100));
    EXPECT_FALSE(a.unansweredPress);
    EXPECT_TRUE(
        log.logged("open com.example.a: pressHidden saw the menu 30 ms after AXPress: 1 window(s) of pid "
                   "501, largest ("));
}

// A 700 ms menu misses the 600 ms wait. The press fails within 640 ms and leaves an unanswered
// press that records the strategy and its time for a later look.
TEST_F(PressAndAwaitTest, NothingWithinTheWaitLeavesAnUnansweredPress) {
    makePressing(26);
    world->setMenuBehaviour(itemID(), {.delay = milliseconds(700)});
    auto a = attempt();
    const Instant start = now();
    const StrategyResult result = press(a);
    EXPECT_EQ(result.kind, Kind::failed);
    EXPECT_EQ(result.reason, "nothing opened within 600 ms of AXPress");
    ASSERT_TRUE(a.unansweredPress);
    EXPECT_EQ(a.unansweredPress->strategy, OpenStrategy::pressHidden);
    EXPECT_GE(a.unansweredPress->pressedAt, start);
    EXPECT_LE(now() - start, milliseconds(640));
}

// An app that answers "AXPress" only after 3 s: the press runs beside the wait, which keeps its full
// 600 ms from the press, and the press logs its real time.
TEST_F(PressAndAwaitTest, APressThatBlocksLeavesTheWaitIntact) {
    struct Case {
        const char* name;
        Duration menuDelay;
        Kind kind;
    };
    for (const Case& c : {Case{"menu at once", Duration{0}, Kind::opened},
                          Case{"menu after 400 ms", milliseconds(400), Kind::opened},
                          Case{"menu after 700 ms", milliseconds(700), Kind::failed}}) {
        SCOPED_TRACE(c.name);
        makePressing(26);
        // AXPress returns only after 3 s of simulated time, far past the 600 ms wait.
        SimAccessibilitySpec slow;
        slow.pressReturnsAfter = std::chrono::seconds(3);
        world->setAccessibility(kApp, slow);
        world->setMenuBehaviour(itemID(), {.delay = c.menuDelay});
        auto a = attempt();
        log.clear();
        const Instant start = now();
        const StrategyResult result = press(a);
        EXPECT_EQ(result.kind, c.kind);
        // The wait ends within 640 ms of the press whatever the menu delay, so the blocked press
        // does not lengthen it.
        EXPECT_LT(now() - start, milliseconds(640));
        if (c.kind == Kind::opened) {
            // The menu's open time is within 40 ms of its delay, so evidence is gathered while the
            // press is still blocked.
            EXPECT_LT(result.evidence->openedAt - start, c.menuDelay + milliseconds(40));
        }
        EXPECT_TRUE(log.logged("open com.example.a: AXPress returned 0 after 3000 ms"));
    }
}

TEST_F(PressAndAwaitTest, ACancelledPressIsCancelledAndLeavesNoUnansweredPress) {
    makePressing(26);
    world->setMenuBehaviour(itemID(), {.delay = milliseconds(700)});
    auto a = attempt();
    const OpenerReads::LiveItem item = live(a);
    // Runs the press as a handle that can be cancelled mid-wait.
    auto running = run(presses()->pressAndAwaitEvidence(item, AXAction::press, OpenStrategy::pressHidden,
                                                        OpenerPresses::kEvidenceWait, nullptr, a));
    advance(milliseconds(100));
    // Cancelled 100 ms into the wait, before the 700 ms menu.
    running.handle.cancel();
    advance(milliseconds(100));
    ASSERT_TRUE(running.finished());
    EXPECT_EQ((*running).kind, Kind::cancelled);
    // A cancelled press leaves nothing for a later late look.
    EXPECT_FALSE(a.unansweredPress);
}

// A successful pressRevealed reports revealThenClick and clears both the hidden-zone and
// away-from-peek marks.
TEST_F(PressAndAwaitTest, PressRevealedHandsItsLeaseOnOrReportsWhatIsMissing) {
    makePressing(26);
    auto a = attempt();
    a.openedInHiddenZone = true;
    a.openedAwayFromPeek = true;
    std::optional<StrategyResult> result = await(presses()->pressRevealed(a, nullptr));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->kind, Kind::opened);
    EXPECT_EQ(result->by, OpenStrategy::revealThenClick);
    EXPECT_FALSE(a.openedInHiddenZone);
    EXPECT_FALSE(a.openedAwayFromPeek);

    // An item gone from its app.
    world->keyDown(SimKeyCode::escape);
    // Index 5 with no identifier matches none of the app's items; the app has one item.
    a.item.index = 5;
    a.item.axIdentifier.reset();
    result = await(presses()->pressRevealed(a, nullptr));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->kind, Kind::failed);
    EXPECT_EQ(result->reason, "the app lists no such status item");
}

TEST_F(PressAndAwaitTest, PressRevealedOfAnActionTheItemDoesNotOfferAnswersNone) {
    // The item offers only AXPress, so a secondary action has no name.
    makePressing(26, {}, {"AXPress"});
    auto a = attempt();
    a.action = Action::secondary;
    // With no action to press, pressRevealed returns nothing and no menu opens.
    EXPECT_FALSE(await(presses()->pressRevealed(a, nullptr)));
    EXPECT_TRUE(menus().empty());
}

}  // namespace item_opener_press_test
}  // namespace
}  // namespace ombrix
