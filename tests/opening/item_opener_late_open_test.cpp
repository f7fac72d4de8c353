// Menus that open after their press's wait: the look between strategies and the watch after them.
#include <gtest/gtest.h>

#include "opener_fixture.h"

namespace ombrix {
namespace {
namespace item_opener_late_open_test {

using testing::ItemOpenerTest;
using testing::kApp;
using Kind = StrategyResult::Kind;

// The distributed notification that stands for another app's menu beginning to track. The tests
// below post it while the pressed app has no menu window, so only this notification can make a
// late look count the menu as opened.
constexpr const char* kBegin = "com.apple.HIToolbox.beginMenuTrackingNotification";

// Adds a helper that leaves an attempt holding an unanswered press at a chosen instant after that
// press. That is the state lateOpen and lateOpenWatch start from.
class LateOpenTest : public ItemOpenerTest {
protected:
    // A press that showed nothing within its wait, then `after` more of the open, measured from the press.
    OpenAttempt unanswered(SimMenuBehaviour behaviour, Duration after) {
        // Set before the attempt is made and pressed, so the simulated menu follows `behaviour`
        // from this press on.
        world->setMenuBehaviour(itemID(), std::move(behaviour));
        auto a = attempt();
        // Taken before the press so that `after` counts from the press, not from the end of its
        // wait.
        const Instant start = now();
        EXPECT_EQ(press(a).kind, Kind::failed);
        EXPECT_TRUE(a.unansweredPress);
        // Moves the clock by what remains of `after`. With after = 1 s, a press that failed at
        // about 600 ms leaves about 400 ms more, so a menu delayed 700 ms is up when the caller
        // looks.
        advance(start + after - now());
        // Cleared so the log checks that follow see only what the late look writes, not the failed
        // press's lines.
        log.clear();
        return a;
    }
};

// A 700 ms menu looked at 1 s after its press missed the wait but is open at the look. The log
// gives the delay measured from the press.
TEST_F(LateOpenTest, AMenuThatOpenedSinceIsOpenedByThePressOnce) {
    makePressing(26);
    auto a = unanswered({.delay = milliseconds(700)}, seconds(1));
    std::optional<StrategyResult> result = await(presses()->lateOpen(a, nullptr));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->kind, Kind::opened);
    EXPECT_EQ(result->by, OpenStrategy::pressHidden);
    EXPECT_TRUE(result->evidence->openedByBegin);
    // The look consumes the unanswered press, which is why the second lateOpen below finds
    // nothing.
    EXPECT_FALSE(a.unansweredPress);
    EXPECT_TRUE(log.logged(
        "open com.example.a: pressHidden opened late, 700 ms after its press: 1 window(s) of pid 501"));
    // The press was looked at; a second look has nothing to look at.
    const Instant before = now();
    EXPECT_FALSE(await(presses()->lateOpen(a, nullptr)));
    // An unchanged clock shows the second look returned at once instead of waiting.
    EXPECT_EQ(now(), before);
}

// The app's own menu is 5 s away, yet a begin notification after the press is enough. The evidence
// then has openedByBegin but no window IDs and no frame.
TEST_F(LateOpenTest, AnotherAppsMenuBeginAloneCountsAsOpened) {
    makePressing(26);
    auto a = unanswered({.delay = seconds(5)}, milliseconds(800));
    world->postDistributedNotification(kBegin);
    // Lets the session monitor receive the notification before the look.
    runUntilIdle();
    std::optional<StrategyResult> result = await(presses()->lateOpen(a, nullptr));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->kind, Kind::opened);
    EXPECT_TRUE(result->evidence->openedByBegin);
    EXPECT_TRUE(result->evidence->windowIDs.empty());
    EXPECT_FALSE(result->evidence->frame);
    EXPECT_TRUE(log.logged("opened late, 800 ms after its press: HIToolbox begin, no window"));
}

// On macOS 26, a 700 ms menu at x = -300 on the bar's bottom edge lies beside the hidden icons.
// The late look rejects it, marks openedInHiddenZone and closes it, so no menu window of the app
// remains.
TEST_F(LateOpenTest, ALateMenuBesideTheHiddenIconsIsRejectedAndClosed) {
    makePressing(26);
    const Rect beside(-300, displays().front().bar.maxY(), 120, 54);
    auto a = unanswered({.delay = milliseconds(700), .frame = beside}, seconds(1));
    EXPECT_FALSE(await(presses()->lateOpen(a, nullptr)));
    EXPECT_TRUE(a.openedInHiddenZone);
    EXPECT_TRUE(
        log.logged("open com.example.a: pressHidden opened late (700 ms), but it opened off the screen, "
                   "beside the hidden icons, at (-300, 24, 120\u00d754)"));
    EXPECT_TRUE(menus().empty());
}

// A fresh attempt has no unanswered press. Both the look and a 400 ms watch return nothing and
// leave the clock where it was.
TEST_F(LateOpenTest, WithoutAnUnansweredPressNothingIsLookedAt) {
    makePressing(26);
    auto a = attempt();
    const Instant before = now();
    EXPECT_FALSE(await(presses()->lateOpen(a, nullptr)));
    EXPECT_FALSE(await(presses()->lateOpenWatch(a, milliseconds(400))));
    EXPECT_EQ(now(), before);
}

// The watch after every strategy. A menu that opened while later strategies ran counts with one look;
// for an icon proven undrawn only what its app showed counts.
TEST_F(LateOpenTest, TheWatchAfterTheStrategies) {
    // A row gives the menu's timing, whether the icon is proven undrawn, whether a foreign begin
    // is posted first, how long the watch may wait, whether it reports an open, and a log line it
    // must write.
    struct Case {
        const char* name;
        SimMenuBehaviour behaviour;
        bool provenUndrawn;
        bool foreignBegin;
        Duration within;
        bool opens;
        std::string line;
    };
    // Each row is looked at 1 s after its press. A 700 ms menu is already up, so a wait of 0
    // suffices; a 1300 ms menu arrives 300 ms into a 400 ms wait; a 5 s menu misses 400 ms. A
    // foreign begin counts unless the icon is proven undrawn.
    const Case cases[] = {
        {"a menu that opened meanwhile",
         {.delay = milliseconds(700)},
         false,
         false,
         Duration{0},
         true,
         "open com.example.a: pressHidden opened late: 1 window(s) of pid 501"},
        {"a menu that opens during the wait",
         {.delay = milliseconds(1300)},
         true,
         false,
         milliseconds(400),
         true,
         "pressHidden opened late"},
        {"nothing within the wait", {.delay = seconds(5)}, false, false, milliseconds(400), false, ""},
        {"another app's begin",
         {.delay = seconds(5)},
         false,
         true,
         Duration{0},
         true,
         "pressHidden opened late: HIToolbox begin, no window"},
        {"another app's begin for an undrawn icon",
         {.delay = seconds(5)},
         true,
         true,
         Duration{0},
         false,
         ""},
    };
    // Each row builds a fresh macOS 27 world, so no menu, press or log line carries into the next
    // row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makePressing(27);
        auto a = unanswered(c.behaviour, seconds(1));
        a.isProvenUndrawn = c.provenUndrawn;
        if (c.foreignBegin) {
            world->postDistributedNotification(kBegin);
            runUntilIdle();
        }
        const Instant start = now();
        std::optional<OpenerPresses::LateOpen> late = await(presses()->lateOpenWatch(a, c.within));
        EXPECT_EQ(late.has_value(), c.opens);
        // Whether or not anything opens, the watch consumes the unanswered press.
        EXPECT_FALSE(a.unansweredPress);
        // The watch must end within its allowed wait plus 20 ms, so a wait of 0 allows a look
        // without waiting.
        EXPECT_LE(now() - start, c.within + milliseconds(20));
        if (late) {
            EXPECT_EQ(late->strategy, OpenStrategy::pressHidden);
            EXPECT_TRUE(log.logged(c.line));
        }
    }
}

}  // namespace item_opener_late_open_test
}  // namespace
}  // namespace ombrix
