/*
 * Tests QuietBarSampler's reading of whether the bar is quiet: input timing, menus of this program
 * and of other apps, popovers and windows hanging from the bar, the screen saver and lock, and a
 * hidden bar, along with the between-drags check and SeparatorMechanism::toleratesHiddenBar. The
 * fixture creates a sampler lazily from the mechanism's sampler input with the fixture's
 * `sessions`, so a test must set `sessions` before its first sample. fresh() drops both the
 * sampler and the session-return time. readWithIcons gives the last read with the weather app's
 * icon windows and records the icon's frame for tests that place windows near it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "menubar/menu_session_monitor.h"
#include "separator/quiet_bar_sampler.h"
#include "separator_world.h"
#include "sim/sim_login_session.h"

namespace ombrix {
namespace {
namespace separator_sample_test {

using testing::AppBuilder;
using testing::ItemBuilder;
using testing::WorldBuilder;

constexpr const char* kWeather = "com.example.weather";

// A bar with one app's icon left of the program's chevron and divider, on a 1440 by 900 display, the
// pointer resting below the bar and no input for a while.
class SeparatorSampleTest : public testing::SeparatorWorldTest {
protected:
    // The pointer is moved below the bar and the clock moved on 5 s, so no recent input counts as
    // activity when a test starts.
    SeparatorSampleTest() {
        build(WorldBuilder().version(15, 4).display(1440, 900).app(
            AppBuilder(kWeather, "Weather").agent().item(ItemBuilder().autosaveName("weather"))));
        world->movePointer(Point{700, 500});
        advance(seconds(5));
        // Dereferences the lookup, so the weather app must be running in the built world.
        weatherPID = *world->pidOf(kWeather);
    }

    // The last read as the apply keeps it: the own windows and the weather app's icon window.
    BarLayoutRead readWithIcons() const {
        BarLayoutRead read = ownRead();
        for (const SimStatusItemView& item : world->screen().items) {
            if (item.ownerPID == weatherPID) {
                // The weather windows are filed under the app's pid, which lets the sampler match
                // windows to that app's icons.
                read.itemWindowIDs[weatherPID].insert(item.windowNumber);
                // Stored in the mutable member so this const method can hand tests the icon's
                // frame.
                weatherIcon = item.frame;
            }
        }
        return read;
    }

    // One sample by a sampler over the world, reading what the divider reads, with `sessions` for the
    // menus and `sessionReturnedAt` for the session's last return. The sampler lives until `fresh`.
    QuietBarSampler& theSampler() {
        // The sampler is built on the first call and reused until fresh(), so later changes to
        // `sessions` only take effect after fresh().
        if (!sampler) {
            QuietBarSampler::Input input = SeparatorMechanism::samplerInput(environment());
            input.menuSessions = sessions;
            sampler = std::make_unique<QuietBarSampler>(std::move(input));
        }
        return *sampler;
    }
    QuietBarSample sample(std::optional<BarLayoutRead> read = std::nullopt) {
        // finish yields the value with its completion time, and ->first assumes the sample
        // completed.
        return finish(theSampler().sample(std::move(read), sessionReturnedAt))->first;
    }
    // The quiet sample, with the icons read: a second look after a recent mouse-up.
    Task<QuietBarSample> quietSample(bool needsMoves, QuietRule rule) {
        // The lambda reads sessionReturnedAt when the sampler calls it, not when this task is
        // created.
        return theSampler().quietSample(needsMoves, readWithIcons(), rule,
                                        [this] { return sessionReturnedAt; });
    }
    void fresh() {
        sampler.reset();
        sessionReturnedAt.reset();
    }

    std::shared_ptr<const MenuSessions> sessions;
    std::optional<Date> sessionReturnedAt;
    std::unique_ptr<QuietBarSampler> sampler;

    pid_t weatherPID = 0;
    mutable Rect weatherIcon;
};

TEST_F(SeparatorSampleTest, AQuietBarIsQuietUnderEveryRule) {
    installDivider();
    const auto s = sample(readWithIcons());
    EXPECT_EQ(s.activity.verdict(true, QuietRule::automatic), std::nullopt);
    EXPECT_TRUE(s.activity.isMenuBarShown);
    EXPECT_TRUE(s.chevron.has_value());
    EXPECT_TRUE(s.separator.has_value());
    EXPECT_EQ(QuietBarSampler::evidence(s), std::nullopt);
}

TEST_F(SeparatorSampleTest, ARecentMouseUpIsSampledAgainOnceItIsOldEnough) {
    installDivider();
    world->mouseDown();
    world->mouseUp();
    advance(milliseconds(100));
    // Recorded after the mouse-up has aged 100 ms, as the base for timing the second look.
    const Instant asked = runtime().clock().now();

    const auto requested = finish(quietSample(true, QuietRule::requested), seconds(1));
    ASSERT_TRUE(requested);
    // The requested rule wants the mouse-up 0.3 s old; it is 0.1 s old, so the sampler sleeps 200
    // ms and then samples again.
    EXPECT_EQ(requested->second - asked, milliseconds(200)) << "slept for what was left of 0.3 s";
    EXPECT_EQ(requested->first.activity.verdict(true, QuietRule::requested), std::nullopt);

    struct Case {
        bool needsMoves;
        QuietRule rule;
    };
    // Without moves under the requested rule, or under the automatic rule, no second look is
    // taken, so the sample finishes at the instant it was asked for.
    for (const Case c : {Case{false, QuietRule::requested}, Case{true, QuietRule::automatic}}) {
        world->mouseDown();
        world->mouseUp();
        advance(milliseconds(100));
        const Instant at = runtime().clock().now();
        const auto once = finish(quietSample(c.needsMoves, c.rule), seconds(1));
        ASSERT_TRUE(once);
        EXPECT_EQ(once->second, at) << "sampled once";
    }
}

TEST_F(SeparatorSampleTest, AnotherAppsMenuCountsWhileItsWindowShowsOrForItsFirstSecond) {
    MenuSessionMonitor monitor(
        {platform.distributedNotifications, platform.menus},
        MenuSessionMonitor::WindowServices(OSVersionFlags::of(*platform.operatingSystem)));
    monitor.start();
    // The menu sessions send the foreign-menu question to the monitor, so tracking reported to it
    // counts as another app's menu.
    sessions = testing::menuSessions({}, [&](Instant after) { return monitor.foreignMenuBegan(after); });
    installDivider();
    monitor.handleMenuTracking(MenuSessionMonitor::TrackingKind::begin, runtime().clock().now());

    advance(milliseconds(500));
    auto s = sample();
    EXPECT_TRUE(s.activity.isMenuOpen);
    EXPECT_EQ(s.menu,
              "another app began tracking a menu 0.5 s ago and has not ended it, no menu window shows yet");

    // By 1.5 s with no menu window, the tracking alone no longer counts.
    advance(seconds(1));
    s = sample();
    EXPECT_FALSE(s.activity.isMenuOpen) << "1.5 s without a menu window";
    EXPECT_EQ(s.menu, std::nullopt);

    // Once a window for the app shows, the tracking counts again even though it began 1.5 s ago.
    world->placeWindow(weatherPID, 101, Rect(300, 24, 200, 300), 0.5);
    s = sample();
    EXPECT_TRUE(s.activity.isMenuOpen);
    EXPECT_EQ(s.menu,
              "another app began tracking a menu 1.5 s ago and has not ended it, a menu window shows");
}

TEST_F(SeparatorSampleTest, OwnMenusWinOverEverythingElse) {
    // The own-menu query always answers true, so an own menu is open.
    sessions = testing::menuSessions([] { return true; });
    installDivider();
    world->placeWindow(weatherPID, 3, Rect(1200, 25, 300, 200));
    const auto s = sample(readWithIcons());
    EXPECT_EQ(s.menu, "one of our menus is open");
    // The own menu is reported even though a foreign window also hangs from the bar.
    EXPECT_EQ(s.activity.verdict(false, QuietRule::requested), "a menu is open");
}

TEST_F(SeparatorSampleTest, APopoverAtAnIconHoldsTheBarForThirtySeconds) {
    installDivider();
    const BarLayoutRead read = readWithIcons();
    // A layer-0 window that starts 100 points left of the icon and just below the bar,
    // popover-sized.
    world->placeWindow(weatherPID, 0, Rect(weatherIcon.minX() - 100, 30, 300, 200));

    auto s = sample(read);
    EXPECT_TRUE(s.activity.isMenuOpen);
    EXPECT_EQ(s.menu, "a popover-sized window hangs at one of its app's icons");
    // At 29.9 s the popover still holds the bar, and at 30 s it no longer does.
    advance(milliseconds(29900));
    EXPECT_TRUE(sample(read).activity.isMenuOpen);
    advance(milliseconds(100));
    s = sample(read);
    EXPECT_FALSE(s.activity.isMenuOpen) << "open for 30 s, it no longer holds the bar";
    EXPECT_EQ(s.menu, std::nullopt);
}

TEST_F(SeparatorSampleTest, AWindowHangingFromTheBarAtAnotherLayerReadsAsAMenu) {
    installDivider();
    const BarLayoutRead read = readWithIcons();
    struct Case {
        int layer;
        std::optional<std::string> menu;
    };
    const Case cases[] = {
        {3, "a window at layer 3 hangs from the bar, x 1200 y 25 w 300 h 200"},
        {25, std::nullopt},
        {0, "a popover-sized window hangs at one of its app's icons"},
    };
    for (const Case& c : cases) {
        const SimWindowNumber window = world->placeWindow(weatherPID, c.layer, Rect(1200, 25, 300, 200));
        const auto s = sample(read);
        EXPECT_EQ(s.menu, c.menu) << "layer " << c.layer;
        EXPECT_EQ(s.activity.isMenuOpen, c.menu.has_value()) << "layer " << c.layer;
        // Removing the window keeps each case from seeing the previous one's window.
        world->removePlacedWindow(window);
    }
    // Without a last read only Control Center's windows are looked at.
    world->placeWindow(weatherPID, 3, Rect(1200, 25, 300, 200));
    EXPECT_EQ(sample().menu, std::nullopt);
}

TEST_F(SeparatorSampleTest, TheScreenSaverAndTheLockedScreenMakeTheSessionUnusable) {
    // Shared by the case where the saver engine runs without showing after the session has come
    // back.
    const char* notCounted =
        "the screen saver's engine runs without showing since the session came back (not counted)";
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool usable;
        std::optional<std::string> session;
    };
    const Case cases[] = {
        {"nothing", [] {}, true, std::nullopt},
        {"the saver shows", [&] { world->startScreenSaver(); }, false, "the screen saver shows"},
        {"the engine stayed after the session came back",
         [&] {
             world->startScreenSaver();
             world->stopScreenSaver();
             advance(seconds(1));
             sessionReturnedAt = runtime().clock().date();
         },
         true, notCounted},
        {"the engine stayed, no return on record",
         [&] {
             world->startScreenSaver();
             world->stopScreenSaver();
         },
         false, "the screen saver shows"},
        {"the engine launched after the session came back",
         [&] {
             sessionReturnedAt = runtime().clock().date();
             advance(seconds(1));
             world->startScreenSaver();
             world->stopScreenSaver();
         },
         false, "the screen saver shows"},
        {"the screen is locked",
         [&] { std::dynamic_pointer_cast<SimLoginSession>(platform.loginSession)->setScreenLocked(true); },
         false, "macOS reports the screen locked or the session away from the console"},
    };
    for (const Case& c : cases) {
        // A world without the weather app, plus fresh(), so each case starts with a new sampler
        // and no session-return time.
        build(WorldBuilder().version(15, 4).display(1440, 900));
        fresh();
        advance(seconds(5));
        c.arrange();
        const auto s = sample();
        EXPECT_EQ(s.activity.isSessionUsable, c.usable) << c.name;
        EXPECT_EQ(s.session, c.session) << c.name;
        EXPECT_EQ(QuietBarSampler::evidence(s), c.session) << c.name;
    }
}

TEST_F(SeparatorSampleTest, BothOwnWindowsOffScreenMeanAHiddenBar) {
    installDivider();
    world->setMenuBarHidden(true);
    // busyVerdict fills this report with the evidence behind its verdict.
    SeparatorMechanism::Report report;
    const auto s = sample(readWithIcons());
    EXPECT_FALSE(s.activity.isMenuBarShown);
    EXPECT_EQ(SeparatorMechanism::busyVerdict(s, true, QuietRule::requested, report),
              "the menu bar is hidden");
    ASSERT_TRUE(report.evidence);
    // The evidence names both own windows, the chevron first and the separator second, each off
    // screen.
    EXPECT_TRUE(report.evidence->starts_with("our chevron's window on screen false, x ")) << *report.evidence;
    EXPECT_NE(report.evidence->find("; our separator's window on screen false, x "), std::string::npos)
        << *report.evidence;

    world->setMenuBarHidden(false);
    EXPECT_TRUE(sample(readWithIcons()).activity.isMenuBarShown);
}

TEST_F(SeparatorSampleTest, APersonActingBetweenDragsIsNoticed) {
    // A standalone sampler built without the fixture's menu sessions, used only for the
    // between-drags checks.
    const QuietBarSampler between(SeparatorMechanism::samplerInput(environment()));
    const Point home{700, 500};
    const Instant since = runtime().clock().now();
    advance(milliseconds(300));
    struct Case {
        Point pointer;
        std::optional<std::string> reason;
    };
    // A 2-point horizontal move is allowed and 2.01 is not; 1.5 points on each axis also counts as
    // moving, since its straight-line distance is about 2.12 points even though neither axis
    // reaches 2.
    const Case cases[] = {
        {Point{702, 500}, std::nullopt},
        {Point{702.01, 500}, "the pointer moved between drags"},
        {Point{701.5, 501.5}, "the pointer moved between drags"},
    };
    for (const Case& c : cases) {
        world->movePointer(c.pointer);
        EXPECT_EQ(between.betweenDrags(since, home), c.reason) << c.pointer.x << ", " << c.pointer.y;
    }
    world->movePointer(home);
    // Back at home with no input, nothing is reported.
    EXPECT_EQ(between.betweenDrags(since, home), std::nullopt);
    world->keyDown(0);
    EXPECT_EQ(between.betweenDrags(since, home), "a key was pressed between drags");
    world->mouseDown();
    // With a key press and a mouse-down both after `since`, the mouse-down is reported.
    EXPECT_EQ(between.betweenDrags(since, home), "a mouse button went down between drags");
    world->mouseUp();
    advance(milliseconds(100));
    // A `since` taken after the key and the mouse-up leaves nothing to report.
    EXPECT_EQ(between.betweenDrags(runtime().clock().now(), home), std::nullopt) << "the key came before";
}

// Checks toleratesHiddenBar without a world, from a hand-built activity in which there has been no
// input for 60 s and the bar is hidden.
TEST(SeparatorHiddenBarTest, AHiddenBarAloneIsToleratedOnceTheLastReadIsOldEnough) {
    MenuBarActivity hidden;
    hidden.secondsSinceLastMouseEvent = hidden.secondsSinceLastKeyEvent = hidden.secondsSinceLastMouseUp = 60;
    hidden.isMenuBarShown = false;
    MenuBarActivity alsoMenu = hidden;
    alsoMenu.isMenuOpen = true;
    // A fixed instant 1000 s after the epoch, so the read ages and waits are exact.
    const Instant now = Instant{} + seconds(1000);
    // Builds a Start whose last read was `readAge` seconds before now, or one with no read when
    // readAge is empty.
    auto start = [&](std::optional<double> readAge, bool changed, std::optional<SeparatorWait> wait) {
        SeparatorMechanism::Start s;
        if (readAge) {
            s.lastReadAt = now - seconds(*readAge);
        }
        s.barChanged = changed;
        s.wait = wait;
        return s;
    };
    // A hidden-bar wait that began `since` seconds ago and was last seen `last` seconds ago.
    auto wait = [&](double since, double last) {
        return SeparatorWait{now - seconds(since), "the menu bar is hidden", now - seconds(since),
                             now - seconds(last), 0};
    };
    struct Case {
        const char* name;
        MenuBarActivity activity;
        SeparatorMechanism::Start start;
        bool tolerated;
    };
    // A changed bar or no read is tolerated at once; otherwise the read must be 2 s old, or 10 s
    // old while a 30 s wait was seen 1 s ago; a wait last seen 11 s ago falls back to the 2 s
    // rule, and an open menu is never tolerated.
    const Case cases[] = {
        {"the bar changed since the read", hidden, start(0.1, true, std::nullopt), true},
        {"nothing read yet", hidden, start(std::nullopt, false, std::nullopt), true},
        {"read 1.9 s ago", hidden, start(1.9, false, std::nullopt), false},
        {"read 2 s ago", hidden, start(2, false, std::nullopt), true},
        {"read 5 s ago, waiting 30 s", hidden, start(5, false, wait(30, 1)), false},
        {"read 10 s ago, waiting 30 s", hidden, start(10, false, wait(30, 1)), true},
        {"read 2 s ago, a wait that ended", hidden, start(2, false, wait(40, 11)), true},
        {"a menu is open too", alsoMenu, start(std::nullopt, true, std::nullopt), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            SeparatorMechanism::toleratesHiddenBar(c.activity, true, QuietRule::automatic, c.start, now),
            c.tolerated)
            << c.name;
    }
}

}  // namespace separator_sample_test
}  // namespace
}  // namespace ombrix
