// The Notification Center shortcut's work: which clock it presses, and how, held or not.
#include <gtest/gtest.h>

#include "clock_assist_fixture.h"

namespace ombrix {
namespace {
namespace clock_assist_shortcut_test {

// Drives the shortcut's work and reads where it clicked, from the window server's record of posted
// events.
class ClockAssistShortcutTest : public ClockAssistTest {
public:
    // Runs the shortcut's work, accepted as its handler accepts it, to its end.
    void press() {
        // Marks the assist as replaying before the work starts, as the shortcut handler does on
        // acceptance. The checks after it require the work to clear that mark and stamp its end.
        assist->setReplaying(true);
        bool done = false;
        spawn(assist->shortcutPressed(), [&] { done = true; });
        // Five seconds of simulated time are enough for any run's waits, presses and looks to
        // finish.
        advance(seconds(5));
        EXPECT_TRUE(done);
        EXPECT_FALSE(assist->isReplaying());
        EXPECT_TRUE(assist->lastReplayEnded());
    }
    std::vector<Point> posted() const {
        std::vector<Point> points;
        for (const SimQuartzRecord& r : world->quartzRecords()) {
            // Keeping only mouse-down events counts each click once, though each click posts both
            // a down and an up.
            if (r.isPost() && r.event.type == HIDEventType::leftMouseDown) {
                points.push_back(r.event.location);
            }
        }
        return points;
    }
};

TEST_F(ClockAssistShortcutTest, PressesTheClockOfTheDisplayUnderThePointerElseTheFirst) {
    for (bool separateSpaces : {true, false}) {
        SCOPED_TRACE(separateSpaces ? "a bar on each display" : "a bar on the first display only");
        // The second display sits at x = 1440, so the pointer later moved to (2000, 400) is on it.
        makeAssist(false, WorldBuilder()
                              .display(1440, 900)
                              .display(1200, 800, 2, {}, Point{1440, 0})
                              .separateSpaces(separateSpaces));
        const std::vector<Clock> found = clocks();
        // With separate Spaces each display has its own bar and clock. Otherwise only the first
        // display does.
        ASSERT_EQ(found.size(), separateSpaces ? 2u : 1u);
        world->movePointer(Point{2000, 400});
        world->clearQuartzRecords();
        press();
        // found.back() is the second display's clock when there are two. With one clock it is the
        // first, the fallback.
        EXPECT_EQ(posted(), std::vector<Point>{found.back().frame.center()});
        EXPECT_TRUE(centerOnScreen());
        EXPECT_EQ(lines(),
                  Strings{"clock: shortcut with nothing held: Notification Center toggled by a click"});
    }
}

TEST_F(ClockAssistShortcutTest, WhileIconsAreHeldARunOpensClosesOrToggles) {
    struct Case {
        const char* name;
        bool openedByAssist;
        bool openedByPerson;
        const char* line;
    };
    const Case cases[] = {
        {"not shown", false, false, "clock #1: Notification Center opened by a click; "},
        {"shown, opened by the assist", true, false, "clock #2: Notification Center closed by a click; "},
        {"shown, opened by the person", false, true, "clock #1: Notification Center toggled by a click; "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeAssist();
        startHiding();
        // Hiding is paused so the person's own click reaches the clock unrestricted and opens the
        // panel. It is then resumed with the panel still up.
        if (c.openedByPerson) {
            controller->pauseByUser();
            runUntilIdle();
            world->click(clock().center());
            controller->resume();
            advance(seconds(1));
        }
        if (c.openedByAssist) {
            replay(ReplayMode::open);
        }
        // Clearing the log here means the check below sees only the shortcut's own line.
        log.clear();
        press();
        ASSERT_EQ(lines().size(), 1u);
        EXPECT_TRUE(lines()[0].starts_with(c.line)) << lines()[0];
        expectFinished();
    }
}

TEST_F(ClockAssistShortcutTest, TheSettingOffMattersOnlyWhileIconsAreHeld) {
    for (bool held : {true, false}) {
        SCOPED_TRACE(held ? "held" : "nothing held");
        makeAssist();
        // The ox.clockAssist setting is set to false before anything starts.
        world->platform().standardDefaults->set("ox.clockAssist", PropertyListValue(false));
        if (held) {
            startHiding();
        }
        assist->start();
        world->clearQuartzRecords();
        log.clear();
        press();
        EXPECT_EQ(lines(),
                  held ? Strings{"clock: shortcut pressed while hiding, but the clock assist is off"}
                       : Strings{"clock: shortcut with nothing held: Notification Center toggled by a "
                                 "click"});
        // A click posts a down and an up, so 2 means one click. While hiding with the assist off,
        // the shortcut posts nothing.
        EXPECT_EQ(posts(), held ? 0 : 2);
    }
}

TEST_F(ClockAssistShortcutTest, WithNothingHeldAMissedClickFallsBackToAXPressAndAnOpenPanelIsJustClicked) {
    struct Case {
        const char* name;
        bool shownBefore;
        bool clicksLost;
        std::string line;
        bool shownAfter;
    };
    const Case cases[] = {
        {"shown", true, false, "clock: shortcut with nothing held: Notification Center toggled by a click",
         false},
        {"missed", false, true,
         "clock: shortcut with nothing held: Notification Center toggled by a click (missed), then AXPress",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeAssist();
        if (c.shownBefore) {
            world->click(clock().center());
        }
        // Making the clock ignore clicks forces the AXPress fallback in the "missed" case.
        world->setClockIgnoresClicks(c.clicksLost);
        world->clearQuartzRecords();
        log.clear();
        press();
        EXPECT_EQ(lines(), Strings{c.line});
        // Both cases post exactly one click; the AXPress fallback posts no further events.
        EXPECT_EQ(posts(), 2);
        EXPECT_EQ(centerOnScreen(), c.shownAfter);
        // Work done with nothing held never marks the panel as opened by the assist.
        EXPECT_FALSE(assist->openedCenter());
    }
}

TEST_F(ClockAssistShortcutTest, WithoutAClockItLogsOnceAndPressesNothing) {
    makeAssist();
    // Without Accessibility trust the menu bar agent's clock cannot be read, so there is nothing
    // to press.
    world->setAccessibilityTrusted(false);
    world->clearQuartzRecords();
    press();
    EXPECT_EQ(lines(), Strings{"clock: shortcut pressed, but MenuBarAgent's clock could not be read"});
    EXPECT_EQ(posts(), 0);
}

}  // namespace clock_assist_shortcut_test
}  // namespace
}  // namespace ombrix
