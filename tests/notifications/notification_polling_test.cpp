// The monitor's poll loop, its Dock reads and the common step that turns readings into tracks, events and
// states, on the virtual clock.
#include <gtest/gtest.h>

#include "monitor_fixture.h"
#include "notifications/notification_monitor.h"

namespace ombrix {
namespace {
namespace notification_polling_test {

using namespace std::chrono_literals;
using testing::AppBuilder;
using testing::MonitorTest;
using testing::WorldBuilder;

class PollingTest : public MonitorTest {
public:
    // Watches `owners` and lets the first readings' baselines pass; the last pass was just now.
    void watch(std::set<std::string> owners = {"com.example.mail"}) {
        start();
        hide(std::move(owners));
        // Ten seconds let the five-second baselines pass; the read that follows makes the last
        // pass happen now, so later timings count from zero.
        advance(10s);
        monitor->requestRead();
        runUntilIdle();
    }
    // Each pass either walks the whole Dock or re-reads tiles already found, so the sum counts
    // passes.
    int64_t passes() const { return monitor->dockWalks() + monitor->dockRereads(); }
    // Runs until the next walk of the Dock has been applied.
    void nextWalk() {
        const int64_t walks = monitor->dockWalks();
        // Steps the clock in 100 ms slices, at most 300 of them or 30 s, until the walk counter
        // moves.
        for (int step = 0; step < 300 && monitor->dockWalks() == walks; ++step) {
            advance(100ms);
        }
        ASSERT_GT(monitor->dockWalks(), walks);
    }
    std::optional<DockBadge> badgeOf(const std::string& owner) const {
        // No state means the owner's tile was never seen, which reads as no badge.
        const std::optional<OwnerNotificationState> state = monitor->state(owner);
        return state ? state->badge : std::nullopt;
    }
    // A plain count without the flag.
    static DockBadge count(int64_t n) { return DockBadge{n, false}; }
};

TEST_F(PollingTest, ThePaceFollowsWhatThePersonCanSee) {
    const struct {
        const char* name;
        bool panelOpen;
        bool dockUnreadable;
        int64_t passesPerMinute;
    } cases[] = {
        {"panel closed", false, false, 30},
        {"panel open", true, false, 60},
        {"after three failed walks", false, true, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeMonitor();
        world->setDockHasList(!c.dockUnreadable);
        watch();
        if (c.panelOpen) {
            monitor->setPanelVisible(true);
            monitor->requestRead();
            runUntilIdle();
        }
        const int64_t before = passes();
        advance(60s);
        EXPECT_EQ(passes() - before, c.passesPerMinute);
    }
    // The fallback is logged once over the whole table, since only its third row leaves the Dock
    // unreadable.
    EXPECT_EQ(log.count([](const LogEntry& entry) {
        return entry.message == "notifications: the Dock could not be read 3 times; reading every 10 s";
    }),
              1u);
}

TEST_F(PollingTest, NothingWatchedRunsNoTimerAndARequestReadsNothing) {
    makeMonitor();
    start();
    advance(60s);
    monitor->requestRead();
    advance(60s);
    // Neither the timer nor a request reads the Dock while nothing is watched.
    EXPECT_EQ(passes(), 0);
}

TEST_F(PollingTest, AMonitorThatGoesLeavesNoLoopBehind) {
    const struct {
        const char* what;
        bool watching;
    } cases[] = {
        {"paused on its timer", true},
        {"paused with nothing watched", false},
    };
    for (const auto& c : cases) {
        // Live tasks are counted before the monitor exists, so only the tasks it starts are
        // compared.
        const size_t before = Runtime::current().tasks().liveCount();
        makeMonitor();
        if (c.watching) {
            watch();
        } else {
            start();
        }
        advance(500ms);
        ASSERT_GT(Runtime::current().tasks().liveCount(), before) << c.what;
        // The event subscription and the monitor are both released; five seconds on, every task
        // started since must have ended, whether the loop was waiting on its timer or idle.
        events = Subscription();
        monitor.reset();
        advance(5s);
        EXPECT_EQ(Runtime::current().tasks().liveCount(), before) << c.what;
    }
}

TEST_F(PollingTest, ARequestWakesTheLoopAndTheOlderTimerDoesNothing) {
    makeMonitor();
    watch();
    const int64_t before = passes();
    advance(500ms);
    // Half a second into a two-second pause, the request runs a pass at once.
    monitor->requestRead();
    runUntilIdle();
    EXPECT_EQ(passes(), before + 1);
    advance(1500ms);  // when the older pause would have ended
    EXPECT_EQ(passes(), before + 1);
    advance(500ms);  // a full pause after the request
    EXPECT_EQ(passes(), before + 2);
}

TEST_F(PollingTest, ARequestDuringAPassEndsTheFollowingPauseAtOnce) {
    for (const bool requests : {false, true}) {
        SCOPED_TRACE(requests ? "a request during the pass" : "none");
        makeMonitor();
        watch();
        // Runs on the immediate executor, so requestRead is called inside the very pass that
        // reports Mail's badge.
        Subscription duringPass = monitor->addEventObserver(
            [this, requests](const std::string&, const BadgeEvent&) {
                if (requests) {
                    monitor->requestRead();
                }
            },
            Executor::immediate());
        badge("Mail", "1");
        const int64_t before = passes();
        advance(2s);
        EXPECT_EQ(badgeOf("com.example.mail"), count(1));
        // Without a request the 2 s hold one pass; a request made during it ends the next pause at
        // once, giving two.
        EXPECT_EQ(passes() - before, requests ? 2 : 1);
    }
}

TEST_F(PollingTest, BannersReadAtOnceAndASecondLaterUnlessTheDockFails) {
    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "failing" : "readable");
        makeMonitor();
        world->setDockHasList(!failing);
        watch();
        advance(500ms);
        const int64_t before = passes();
        ASSERT_TRUE(world->showBanner());
        advance(1200ms);  // the wake-up comes 0.1 s after the banner, its follow-up 1 s later
        // With the Dock failing, the banner brings no pass within the 1.2 s.
        EXPECT_EQ(passes() - before, failing ? 0 : 2);
    }
}

TEST_F(PollingTest, APendingClearShortensThePause) {
    makeMonitor();
    badge("Mail", "1");
    watch();
    ASSERT_EQ(badgeOf("com.example.mail"), count(1));
    badge("Mail", std::nullopt);
    advance(2s);  // the next pass sees it gone and waits to be sure
    ASSERT_EQ(badgeOf("com.example.mail"), count(1));
    // A cleared badge is confirmed 1.5 s after the pass that first missed it, sooner than the next
    // 2 s pass.
    advance(1499ms);
    EXPECT_EQ(badgeOf("com.example.mail"), count(1));
    advance(1ms);
    EXPECT_EQ(badgeOf("com.example.mail"), std::nullopt);
}

TEST_F(PollingTest, WalksOnlyWhenAskedToOrWhenTheTilesAreOld) {
    // Each row but the first must cause exactly one walk within the four seconds; the minute row
    // works because 50 s plus those 4 s pass a minute since the last walk.
    const struct {
        const char* name;
        std::function<void(PollingTest&)> change;
        int64_t walks;
    } cases[] = {
        {"nothing changed: re-reads", [](PollingTest&) {}, 0},
        {"wake", [](PollingTest& t) { t.world->wakeFromSleep(); }, 1},
        {"an app activated",
         [](PollingTest& t) { ASSERT_TRUE(t.world->activate(*t.world->pidOf("com.example.notes"))); }, 1},
        {"a minute since the last walk", [](PollingTest& t) { t.advance(50s); }, 1},
        {"a tile that cannot be re-read",
         [](PollingTest& t) {
             t.world->setDockLabelFault("/Applications/Mail.app", AXError::cannotComplete);
         },
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeMonitor();
        watch();
        const int64_t before = monitor->dockWalks();
        c.change(*this);
        // Four seconds at the closed-panel pace are two passes.
        advance(4s);
        EXPECT_EQ(monitor->dockWalks() - before, c.walks);
    }
}

TEST_F(PollingTest, AnAppWithoutADockTileForcesNoWalkOnEveryPass) {
    makeMonitor(threeApps().app(AppBuilder("com.example.menu", "Menu").agent()));
    MenuBarCatalog::CatalogApp app;
    app.id = "com.example.menu";
    app.isRunning = true;
    // Menu is a running catalog app with no Dock tile, yet it is watched alongside Mail.
    catalogApps.set({app});
    watch({"com.example.mail", "com.example.menu"});
    const int64_t before = monitor->dockWalks();
    advance(50s);  // the last walk was 7.5 s ago: within the minute
    EXPECT_EQ(monitor->dockWalks(), before);
    advance(4s);
    // The further 4 s carry the time since the last walk past the minute, so one walk follows.
    EXPECT_EQ(monitor->dockWalks(), before + 1);
}

TEST_F(PollingTest, OwnersWithoutAnyTileLeaveTheDockAloneBetweenWalks) {
    makeMonitor(threeApps().app(AppBuilder("com.example.menu", "Menu").agent()));
    watch({"com.example.menu"});
    const int64_t walks = monitor->dockWalks();
    advance(50s);
    EXPECT_EQ(monitor->dockWalks(), walks) << "nothing to re-read is no reason to walk";
    // With no tile found there is nothing to re-read, so no re-read pass happens at all.
    EXPECT_EQ(monitor->dockRereads(), 0);
    advance(4s);
    EXPECT_EQ(monitor->dockWalks(), walks + 1) << "the minute's walk still looks for its tile";
}

TEST_F(PollingTest, AWalkWithUnreadableTilesKeepsWhatItCannotSee) {
    makeMonitor();
    badge("Notes", "2");
    badge("Chat", "4");
    const std::set<std::string> owners{"com.example.mail", "com.example.notes", "com.example.chat"};
    watch(owners);
    ASSERT_EQ(monitor->dockOwners(), owners);

    // Notes' tile itself fails to read while its label stays set at 2.
    world->setDockTileFault("/Applications/Notes.app", AXError::cannotComplete);
    for (int walk = 1; walk <= 3; ++walk) {
        SCOPED_TRACE(walk);
        const int64_t rereads = monitor->dockRereads();
        nextWalk();
        if (walk > 1) {
            // An unreadable tile makes each pass walk, so the re-read counter stops.
            EXPECT_EQ(monitor->dockRereads(), rereads) << "every pass walks";
        }
        // It may be behind the unreadable tile, until three walks in a row missed it.
        EXPECT_EQ(badgeOf("com.example.notes"), walk < 3 ? std::optional(count(2)) : std::nullopt);
        EXPECT_EQ(monitor->dockOwners(), owners);
    }

    ASSERT_TRUE(world->quit("com.example.chat"));  // its tile goes with it
    nextWalk();
    EXPECT_EQ(badgeOf("com.example.chat"), std::nullopt) << "no process: no tile at once";
}

TEST_F(PollingTest, ARestartedDockIsLoggedOnceAndStartsEveryBaselineAgain) {
    makeMonitor();
    const pid_t systemDock = *world->pidOf("com.apple.dock");
    // An impostor with the Dock's bundle ID runs from /Applications with pid 300; the monitor
    // still follows the system Dock's pid.
    ASSERT_TRUE(world->launch(
        AppBuilder("com.apple.dock", "Dock").path("/Applications/Dock.app").pid(300).regular().spec()));
    watch();
    EXPECT_EQ(monitor->currentDockPID(), systemDock);

    for (const int restarts : {1, 2}) {
        SCOPED_TRACE(restarts);
        // The system's Dock restarts, not the impostor that now stands before it in launch order.
        const std::optional<pid_t> restarted = world->restartSystemProcess("com.apple.dock");
        ASSERT_TRUE(restarted);
        // A new badge text per restart, 1 then 2, so each restart has something to learn.
        badge("Mail", std::to_string(restarts));
        advance(4s);
        EXPECT_EQ(monitor->currentDockPID(), restarted);
        EXPECT_EQ(badgeOf("com.example.mail"), count(restarts));
        ASSERT_FALSE(seen.empty());
        // After a restart every reading starts its baseline again, so nothing counts as new.
        EXPECT_TRUE(seen.back().event.isBaseline);
        EXPECT_EQ(monitor->newNotifications(), 0);
        EXPECT_EQ(log.count([](const LogEntry& entry) {
            return entry.message == "notifications: the Dock restarted; baselines start again";
        }),
                  static_cast<size_t>(restarts));
    }
}

// ---- the common step

TEST_F(PollingTest, TheFirstPassLearnsWhatIsThereAndCountsNothing) {
    makeMonitor();
    badge("Mail", "3");
    watch();
    EXPECT_EQ(badgeOf("com.example.mail"), count(3));
    ASSERT_EQ(seen.size(), 1u);
    // The first reading is an appearance marked as a baseline.
    EXPECT_EQ(seen[0].event, (BadgeEvent{BadgeChange::appeared, true}));
    EXPECT_EQ(monitor->newNotifications(), 0);
}

TEST_F(PollingTest, NewNotificationsInOnePassRaiseTheCounterOnce) {
    makeMonitor();
    watch({"com.example.mail", "com.example.notes"});
    badge("Mail", "1");
    badge("Notes", "2");
    // Both badges appear in one pass: two events, but the counter rises by one.
    advance(2s);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(monitor->newNotifications(), 1);
    badge("Mail", "3");
    advance(2s);
    // Mail going from 1 to 3 is a rise, not a baseline, and this second pass adds one more.
    EXPECT_EQ(seen.back().event, (BadgeEvent{BadgeChange::rose, false}));
    EXPECT_EQ(monitor->newNotifications(), 2);
}

TEST_F(PollingTest, AWatchedOwnerWithItsDotOffReportsEventsButNeverCounts) {
    makeMonitor();
    screenCapture.set(true);  // captured pictures: every hidden app is watched for its cell
    preferences->setShowsDot(false, "com.example.mail");
    watch();
    badge("Mail", "1");
    advance(2s);
    ASSERT_EQ(seen.size(), 1u);
    // The event is no baseline, yet with Mail's dot off the counter stays at zero.
    EXPECT_EQ(seen[0].event, (BadgeEvent{BadgeChange::appeared, false}));
    EXPECT_EQ(monitor->newNotifications(), 0);
}

TEST_F(PollingTest, StatesFollowTheTiles) {
    makeMonitor(threeApps().app(AppBuilder("com.example.menu", "Menu").agent()));
    badge("Mail", "3");
    watch({"com.example.mail", "com.example.menu"});
    EXPECT_TRUE(monitor->tracks().contains("com.example.menu"));
    // Menu has a track from being watched but no state, since it has no tile.
    EXPECT_FALSE(monitor->state("com.example.menu")) << "never seen a tile";

    // Looked up in a different letter case from the owner's id.
    const OwnerNotificationState before = *monitor->state("COM.Example.Mail");
    ASSERT_TRUE(world->quit("com.example.mail"));
    advance(2s);
    const OwnerNotificationState gone = *monitor->state("com.example.mail");
    EXPECT_EQ(gone.badge, std::nullopt);
    // Quitting clears the badge and since but keeps changedAt from the last badge change.
    EXPECT_EQ(gone.changedAt, before.changedAt);
    EXPECT_EQ(gone.since, std::nullopt);
}

TEST_F(PollingTest, BadgesThatChangedInSleepAreBaselinesAfterTheWake) {
    makeMonitor();
    watch();
    badge("Mail", "5");
    // Mail's badge changes while asleep; after the wake the 5 is learned as a baseline, not
    // counted.
    world->sleepAndWake(std::chrono::hours(1));
    runUntilIdle();
    EXPECT_EQ(badgeOf("com.example.mail"), count(5));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].event.isBaseline);
    EXPECT_EQ(monitor->newNotifications(), 0);
}

TEST_F(PollingTest, LosingAccessibilityEmptiesStatesAndDockOwners) {
    const struct {
        const char* name;
        bool watching;
    } cases[] = {
        {"while watching", true},
        {"with owners listed while nothing is watched", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeMonitor();
        badge("Mail", "3");
        if (!c.watching) {
            // Counted but not watched: its dot is off and the panel shows app icons.
            preferences->setShowsDot(false, "com.example.mail");
        }
        watch();
        if (!c.watching) {
            // Fills the Dock owners even though nothing is watched.
            monitor->refreshDockOwnersIfIdle();
            runUntilIdle();
        }
        ASSERT_EQ(monitor->dockOwners(), std::set<std::string>{"com.example.mail"});
        // States exist only in the watching case.
        EXPECT_EQ(monitor->states().empty(), !c.watching);

        // Losing trust empties states, Dock owners and tracks in both cases.
        setTrusted(false);
        EXPECT_TRUE(monitor->states().empty());
        EXPECT_TRUE(monitor->dockOwners().empty());
        EXPECT_TRUE(monitor->tracks().empty());
    }
}

TEST_F(PollingTest, TheStatusLineSaysWhatTheMonitorDoes) {
    makeMonitor();
    EXPECT_EQ(monitor->statusLine(), "Notification monitor: off on this system");
    badge("Mail", "3");
    watch({"com.example.mail", "com.example.notes"});
    const std::string line = monitor->statusLine();
    // Both watched apps have tiles and only Mail has a badge; the walk's duration varies, so only
    // the start and end of the line are checked.
    EXPECT_TRUE(
        line.starts_with("Notification monitor: watching, 2 apps, 2 with a Dock icon, 1 with a "
                         "notification; last walk "))
        << line;
    EXPECT_TRUE(line.ends_with(" µs, 0 failures in a row, 0 banner wake-ups")) << line;
}

}  // namespace notification_polling_test
}  // namespace
}  // namespace ombrix
