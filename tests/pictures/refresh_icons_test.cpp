// Refresh Icons and the pictures for a notification on the virtual clock: which icons are pictured,
// which are shown for a moment and under which grant, the waits and settle times, and the guards.
#include <gtest/gtest.h>

#include <fmt/ranges.h>

#include "capture_fixture.h"
#include "runtime/rounded_milliseconds.h"

namespace ombrix {
namespace {
namespace refresh_icons_test {

using testing::catalogItem;
using Job = CaptureCoordinator::Job;
using NotificationCapture = CaptureCoordinator::NotificationCapture;

class RefreshIconsTest : public testing::CaptureFixture {
protected:
    // The fixture's world and catalog, with a coordinator that asks this test for its grants and waits;
    // the automatic capture is kept busy so that only the refresh takes pictures.
    void startRefresh(CaptureSource source = CaptureSource::menubarWindow()) {
        // Assigned before make(27, source) below, so the services it adds are in place when the
        // coordinator is made and started; each service records its call as one line in events, in
        // call order.
        extendServices = [this](CaptureCoordinator::Services& services) {
            // The logged line is "capture " plus the owner IDs of the job's target keys in target
            // order, duplicates kept; for example, a job over three a.app icons logs "capture
            // a.app,a.app,a.app".
            services.runJob = [this](Job job) {
                std::vector<std::string> owners;
                for (const MenuBarItemKey& key : targetKeys(job)) {
                    owners.push_back(key.ownerID);
                }
                events.push_back(fmt::format("capture {}", fmt::join(owners, ",")));
                return fakeJob(this, std::move(job));
            };
            services.isOpenerBusy = [] { return true; };
            // bundleIDs is a std::set, so the IDs are joined in sorted, de-duplicated order; the
            // returned lease carries that same joined text as its name, so endLease can log "end "
            // followed by exactly what was allowed.
            services.allowTemporarily = [this](std::set<std::string> bundleIDs, Duration duration) {
                events.push_back(fmt::format("allow {} for {} ms", fmt::join(bundleIDs, ","),
                                             roundedMilliseconds(duration)));
                return grant(fmt::format("{}", fmt::join(bundleIDs, ",")));
            };
            // The lease is named "everything", so ending it logs "end everything" and it can be
            // told apart from a per-app grant.
            services.showEverythingTemporarily = [this](Duration duration) {
                events.push_back(fmt::format("show everything for {} ms", roundedMilliseconds(duration)));
                return grant("everything");
            };
            // grants.at throws for a lease that no grant call made, so ending a lease this fixture
            // never handed out breaks the test rather than logging a blank name.
            services.endLease = [this](const UUID& lease) { events.push_back("end " + grants.at(lease)); };
            // Both waits go to fakeWait, which logs only the size of the set; since pids and
            // windows are sets, "wait 1" can stand for several icons of one process, as in the
            // three-icon notification cases.
            services.waitUntilDrawn = [this](std::set<pid_t> pids, Duration limit) {
                return fakeWait(this, pids.size(), limit);
            };
            services.waitUntilShown = [this](std::set<uint32_t> windows, Duration limit) {
                return fakeWait(this, windows.size(), limit);
            };
            // Only deadPID counts as gone; with the default -1 every real pid exists.
            services.processExists = [this](pid_t pid) { return pid != deadPID; };
        };
        make(27, source);
        readings->readTime = Duration{0};
        // Cases that need hiding paused set hidingEngaged again after this, before they publish.
        hidingEngaged = true;
        coordinator->start();
        // Lets the start-up work finish first, so a test's own publish and refresh are not mixed
        // with it.
        runUntilIdle();
    }
    // Each call makes a fresh random lease, so two grants with the same name still get separate
    // entries.
    UUID grant(const std::string& name) {
        const UUID id = UUID::random();
        grants.emplace(id, name);
        return id;
    }
    // The line is logged and duringWait runs before any virtual time passes, so a hook can act
    // while a reveal is open; then the wait sleeps waitTime on the virtual clock and answers
    // waitAnswer. The default 300 ms is what the refresh log reports as "drawn and still after 300
    // ms".
    static Task<bool> fakeWait(RefreshIconsTest* test, std::size_t awaited, Duration limit) {
        test->events.push_back(fmt::format("wait {} for {} ms", awaited, roundedMilliseconds(limit)));
        if (test->duringWait) {
            test->duringWait();
        }
        co_await sleepFor(test->waitTime);
        co_return test->waitAnswer;
    }
    // The count goes into test->result, which refresh() reads; tests that spawn this directly read
    // result themselves.
    static Task<void> runRefresh(RefreshIconsTest* test) {
        test->result = co_await test->coordinator->refreshIcons();
    }
    // A refresh run to its end; its count, or -1 when it did not end.
    int refresh() {
        // Cleared so that a count left by an earlier run cannot pass for this run's answer.
        result.reset();
        spawn(runRefresh(this));
        // Thirty virtual seconds leaves room for several reveals of a 1500 ms wait limit and a
        // 4000 ms grant each; a refresh still pending after that leaves result empty, giving -1.
        advance(seconds(30));
        return result.value_or(-1);
    }
    // Only entries on the "capture" log that begin with "refresh" are kept, in the order they were
    // logged.
    std::vector<std::string> refreshLines() {
        std::vector<std::string> lines;
        for (const LogEntry& entry : log.entries("capture")) {
            if (entry.message.starts_with("refresh")) {
                lines.push_back(entry.message);
            }
        }
        return lines;
    }
    // `item` without a drawn frame, of an app installed at `location`.
    static MenuBarItem hiddenItem(const std::string& bundleID, pid_t pid,
                                  InstallLocation location = InstallLocation::applications) {
        return catalogItem(bundleID, pid, 0, std::nullopt, location);
    }

    // Tests clear this before the step they check, so earlier service calls do not show in the
    // comparison.
    std::vector<std::string> events;
    // Maps each lease from grant to the name endLease logs.
    std::map<UUID, std::string> grants;
    Duration waitTime = milliseconds(300);
    // Set to false, every wait reports its processes or windows as not drawn.
    bool waitAnswer = true;
    // Run at the start of each fakeWait, when set.
    std::function<void()> duringWait;
    // Process ID that processExists reports as gone; -1 leaves every process alive.
    pid_t deadPID = -1;
    // Empty while a spawned refresh has not ended.
    std::optional<int> result;
};

TEST_F(RefreshIconsTest, OnTheBarWindowEachHiddenAppIsShownInTurnUnderAGrantOfItsOwn) {
    startRefresh();
    hiddenOwners = {"b.app", "A.App"};
    publish({hiddenItem("b.app", notes), hiddenItem("A.App", weather)});

    EXPECT_EQ(refresh(), 2);
    // The group of a.app first, its grant naming the app as written; the next grant only after the
    // first is withdrawn.
    EXPECT_EQ(events, (std::vector<std::string>{"allow A.App for 4000 ms", "wait 1 for 1500 ms",
                                                "capture A.App", "end A.App", "allow b.app for 4000 ms",
                                                "wait 1 for 1500 ms", "capture b.app", "end b.app"}));
    // One job per reveal, each with a 1 s settle and live frames.
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].settle, seconds(1));
    EXPECT_TRUE(jobs[0].useLiveFrames);
    const std::vector<std::string> captures = captureLines();
    ASSERT_EQ(captures.size(), 2u);
    // The capture log names the group by the lower-cased ID, "a.app", while the grant above uses
    // "A.App" as written, and each reveal pictures its single hidden icon as "1 of 1".
    EXPECT_TRUE(captures[0].starts_with("capture (refresh icons a.app): 1 of 1")) << captures[0];
    EXPECT_TRUE(captures[1].starts_with("capture (refresh icons b.app): 1 of 1")) << captures[1];
    EXPECT_EQ(refreshLines(), (std::vector<std::string>{"refresh a.app: drawn and still after 300 ms",
                                                        "refresh b.app: drawn and still after 300 ms"}));
    // The refresh flag is cleared once the last lease has ended.
    EXPECT_FALSE(coordinator->isRefreshing());
}

TEST_F(RefreshIconsTest, AnAppNotDrawnInTimeIsPicturedAllTheSame) {
    startRefresh();
    hiddenOwners = {"a.app"};
    publish({hiddenItem("a.app", weather)});
    // The wait takes its whole 1500 ms limit and answers false, yet the icon is still captured and
    // counted.
    waitTime = milliseconds(1500);
    waitAnswer = false;

    EXPECT_EQ(refresh(), 1);
    EXPECT_EQ(refreshLines(), (std::vector<std::string>{"refresh a.app: not all drawn after 1500 ms"}));
}

TEST_F(RefreshIconsTest, DrawnIconsSettleUntilASecondAfterTheyWereFirstSeenDrawn) {
    struct Case {
        std::string name;
        Duration sinceFirstSeen;  // none: the icon is in the first reading after the start
        bool firstReading;
        Duration settle;
    };
    // The expected settle is one second minus the time since the newer icon was first seen,
    // floored at zero: 1000 − 400 = 600 ms, and 3 s gives 0; an icon already in the first reading
    // after the start gets no settle at all.
    const std::vector<Case> cases = {
        {"first seen 0.4 s ago", milliseconds(400), false, milliseconds(600)},
        {"first seen 3 s ago", seconds(3), false, Duration{0}},
        {"in the first reading after the start", Duration{0}, true, Duration{0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startRefresh();
        // Both icons have a drawn frame, so no reveal is needed and one job pictures the two
        // together.
        const MenuBarItem early = catalogItem("com.example.notes", notes, 0, 300);
        const MenuBarItem icon = catalogItem("com.example.weather", weather, 0, 100);
        // Publishing the early icon alone first makes the weather icon's first sighting the second
        // reading, so its age counts from there; otherwise both are in the first reading.
        if (!c.firstReading) {
            publish({early});
        }
        publish({early, icon});
        advance(c.sinceFirstSeen);
        // Dropped so that the only job checked below is the refresh's own.
        jobs.clear();

        EXPECT_EQ(refresh(), 2);
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_EQ(jobs[0].settle, c.settle);
        // Only the fixed 32-character prefix is compared, leaving out the rest of the line.
        EXPECT_EQ(captureLines().back().substr(0, 32), "capture (refresh icons): 2 of 2 ");
    }
}

TEST_F(RefreshIconsTest, ARefreshStartsOnlyWhenStartedAllowedAndNotAlreadyRunning) {
    startRefresh();
    hiddenOwners = {"a.app"};
    publish({hiddenItem("a.app", weather)});
    int changes = 0;
    // changes counts every change of isRefreshing; the expected 2 is the flag going up when the
    // first refresh starts and down when it ends.
    Subscription watch =
        observeContinuously([this] { (void)coordinator->isRefreshing(); }, [&] { ++changes; });

    // A second call while one runs answers 0 at once and leaves the first alone.
    std::optional<int> second;
    spawn(runRefresh(this));
    // The refresh is parked in its first wait, which sleeps on the virtual clock, so it is still
    // marked as running.
    runUntilIdle();
    EXPECT_TRUE(coordinator->isRefreshing());
    // The second caller gets 0 without waiting for the first, and the first keeps running.
    spawn([](RefreshIconsTest* test, std::optional<int>& answer) -> Task<void> {
        answer = co_await test->coordinator->refreshIcons();
    }(this, second));
    runUntilIdle();
    EXPECT_EQ(second, 0);
    EXPECT_TRUE(coordinator->isRefreshing());
    // Ten seconds is enough for the single reveal to finish, so the first caller gets 1.
    advance(seconds(10));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(changes, 2);

    // Without Screen Recording, or stopped: 0 without marking a refresh.
    granted = false;
    EXPECT_EQ(refresh(), 0);
    granted = true;
    // A stopped coordinator also answers 0.
    coordinator->stop();
    EXPECT_EQ(refresh(), 0);
    // changes is still 2 and only one job exists, so neither refusal marked a refresh or took a
    // picture.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(jobs.size(), 1u);
}

TEST_F(RefreshIconsTest, OnTheBarWindowOnlyHiddenAppsThatCanBeAllowedAreShown) {
    struct Case {
        std::string name;
        InstallLocation location = InstallLocation::applications;
        bool quiet = false;
        bool hidingActive = true;
        bool alive = true;
        std::vector<std::string> events;
    };
    // Only apps in Applications or a subfolder of it get a grant, a wait and their own capture;
    // every other location, a notification in progress, paused hiding, or a gone process leaves
    // just the first capture.
    const std::vector<Case> cases = {
        {"in Applications",
         InstallLocation::applications,
         false,
         true,
         true,
         {"capture com.example.notes", "allow a.app for 4000 ms", "wait 1 for 1500 ms", "capture a.app",
          "end a.app"}},
        {"in a subfolder",
         InstallLocation::applicationsSubfolder,
         false,
         true,
         true,
         {"capture com.example.notes", "allow a.app for 4000 ms", "wait 1 for 1500 ms", "capture a.app",
          "end a.app"}},
        {"in the user's Applications",
         InstallLocation::userApplications,
         false,
         true,
         true,
         {"capture com.example.notes"}},
        {"translocated", InstallLocation::translocated, false, true, true, {"capture com.example.notes"}},
        {"elsewhere", InstallLocation::outside, false, true, true, {"capture com.example.notes"}},
        {"unknown", InstallLocation::unknown, false, true, true, {"capture com.example.notes"}},
        {"an app is shown for a notification",
         InstallLocation::applications,
         true,
         true,
         true,
         {"capture com.example.notes"}},
        {"hiding paused", InstallLocation::applications, false, false, true, {"capture com.example.notes"}},
        {"the hidden app's process is gone",
         InstallLocation::applications,
         false,
         true,
         false,
         {"capture com.example.notes"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startRefresh();
        hiddenOwners = {"a.app"};
        quiet = c.quiet;
        hidingEngaged = c.hidingActive;
        const pid_t hiddenPID = weather;
        // Marks the hidden app's process as gone for the case that needs it.
        deadPID = c.alive ? -1 : hiddenPID;
        // While quiet, a drawn icon of the hidden app stays out too.
        publish({catalogItem("com.example.notes", notes, 0, 300), catalogItem("a.app", hiddenPID, 1, 100),
                 hiddenItem("a.app", hiddenPID, c.location)});
        // Cleared after publishing, so only the refresh's own calls are compared.
        events.clear();
        const char* waitLine = "refresh: the hidden apps wait, an app is shown for a notification";
        // The log line is counted before and after the refresh, so lines left by earlier cases in
        // the loop do not count.
        const std::size_t waitLines = logLines(waitLine);

        refresh();
        std::vector<std::string> expected = c.events;
        // When not quiet and the process is alive, the drawn a.app icon is captured with the notes
        // icon; while quiet or with the process gone, the first capture holds the notes icon only.
        if (!c.quiet && c.alive) {
            expected[0] = "capture com.example.notes,a.app";
        }
        EXPECT_EQ(events, expected);
        // The waiting line is logged exactly once, and only while a notification is showing an
        // app.
        EXPECT_EQ(logLines(waitLine) - waitLines, c.quiet ? 1u : 0u);
    }
}

TEST_F(RefreshIconsTest, StoppingTheCoordinatorEndsTheRefreshBeforeItsNextReveal) {
    startRefresh();
    hiddenOwners = {"a.app", "b.app", "c.app"};
    publish({hiddenItem("a.app", weather), hiddenItem("b.app", notes), hiddenItem("c.app", weather + 1000)});
    // Stops the coordinator while the first reveal waits.
    duringWait = [this] { coordinator->stop(); };

    // The open reveal still captures and ends its lease, but b.app and c.app never get a grant, so
    // the count is 1.
    EXPECT_EQ(refresh(), 1);
    EXPECT_EQ(events, (std::vector<std::string>{"allow a.app for 4000 ms", "wait 1 for 1500 ms",
                                                "capture a.app", "end a.app"}));
    EXPECT_FALSE(coordinator->isRefreshing());
}

TEST_F(RefreshIconsTest, StatusWindowsThatCanBePicturedHiddenAreRefreshedWithoutAnyGrant) {
    // With this source, an item that has a status window is captured hidden, with no grant and no
    // wait.
    startRefresh(CaptureSource::statusWindows(true));
    hiddenOwners = {"a.app"};
    const MenuBarItem windowed = hiddenItem("a.app", weather);
    const MenuBarItem windowless = hiddenItem("com.example.notes", notes);
    MenuBarSnapshot snapshot = testing::reading({windowed, windowless});
    // Window IDs are keyed by the item ID's description; the windowless notes item gets none and
    // is left out of the count.
    snapshot.statusWindowIDs[windowed.id.description()] = 41;
    publishReading(snapshot);

    EXPECT_EQ(refresh(), 1);
    EXPECT_EQ(events, (std::vector<std::string>{"capture a.app"}));
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].settle, Duration{0});
}

TEST_F(RefreshIconsTest, OnMacOS26OneGrantShowsEveryHiddenIconAtOnce) {
    startRefresh(CaptureSource::statusWindows(false));
    hiddenOwners = {"a.app"};
    const MenuBarItem byOwner = hiddenItem("a.app", weather);
    const MenuBarItem byKey = hiddenItem("com.example.notes", notes);
    // The notes item is held by key rather than hidden by owner, and it is still shown under the
    // same single lease.
    heldKeys = {byKey.id.description()};
    MenuBarSnapshot snapshot = testing::reading({byOwner, byKey});
    snapshot.statusWindowIDs[byOwner.id.description()] = 41;
    snapshot.statusWindowIDs[byKey.id.description()] = 42;
    publishReading(snapshot);

    EXPECT_EQ(refresh(), 2);
    // One lease shows both icons; the wait counts two windows, and one job captures both before
    // the lease ends.
    EXPECT_EQ(events, (std::vector<std::string>{"show everything for 4000 ms", "wait 2 for 1500 ms",
                                                "capture a.app,com.example.notes", "end everything"}));
    ASSERT_EQ(jobs.size(), 1u);
    // This path settles 300 ms, not the one second used on the bar window.
    EXPECT_EQ(jobs[0].settle, milliseconds(300));
    EXPECT_EQ(refreshLines(),
              (std::vector<std::string>{"refresh: hidden items shown and still after 300 ms"}));
    // An icon hiding holds one by one makes the run's outcome brief.
    EXPECT_TRUE(captureLines()[0].starts_with("capture (refresh icons, hidden): all pictured"))
        << captureLines()[0];
}

// -- Pictures for a notification --

class NotificationCaptureTest : public RefreshIconsTest {
protected:
    // Spawns captureForNotification with a check that always passes, then gives it ten virtual
    // seconds; a missing answer fails the test, and the {true, true} fallback only keeps the
    // function returning.
    NotificationCapture pictureForNotification(std::vector<MenuBarItem> items) {
        std::optional<NotificationCapture> answer;
        spawn([](NotificationCaptureTest* test, std::vector<MenuBarItem> handed,
                 std::optional<NotificationCapture>& out) -> Task<void> {
            out = co_await test->coordinator->captureForNotification(std::move(handed), [] { return true; });
        }(this, std::move(items), answer));
        advance(seconds(10));
        EXPECT_TRUE(answer.has_value());
        return answer.value_or(NotificationCapture{true, true});
    }
    // Three icons of one process, with frames 100, 130 and 160, so any wait over them counts one
    // pid.
    std::vector<MenuBarItem> threeIcons() {
        std::vector<MenuBarItem> icons;
        for (int i = 0; i < 3; ++i) {
            icons.push_back(catalogItem("a.app", weather, i, 100 + 30 * i));
        }
        return icons;
    }
};

TEST_F(NotificationCaptureTest, TheShownAppIsPicturedOnceDrawnOnTheBarWindowOnly) {
    struct Case {
        std::string name;
        CaptureSource source;
        bool drawnInTime;
        bool oneIsOwn;
        NotificationCapture answer;
        std::vector<std::string> events;
    };
    // In these cases, the first member of the answer follows whether the wait reported drawn, and
    // both are false on macOS 26, where nothing is waited for or captured.
    const std::vector<Case> cases = {
        {"macOS 26", CaptureSource::statusWindows(false), true, false, {false, false}, {}},
        {"three icons drawn and pictured",
         CaptureSource::menubarWindow(),
         true,
         false,
         {true, true},
         {"wait 1 for 1500 ms", "capture a.app,a.app,a.app"}},
        {"not drawn in time",
         CaptureSource::menubarWindow(),
         false,
         false,
         {false, true},
         {"wait 1 for 1500 ms", "capture a.app,a.app,a.app"}},
        {"one icon is the program's own",
         CaptureSource::menubarWindow(),
         true,
         true,
         {true, true},
         {"wait 1 for 1500 ms", "capture a.app,a.app"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startRefresh(c.source);
        waitAnswer = c.drawnInTime;
        std::vector<MenuBarItem> icons = threeIcons();
        if (c.oneIsOwn) {
            // An icon with the program's own pid is dropped from the capture, leaving two of the
            // three.
            icons[1].pid = world->ownPID();
        }
        events.clear();
        jobs.clear();

        EXPECT_EQ(pictureForNotification(icons), c.answer);
        EXPECT_EQ(events, c.events);
        // A job exists only where a capture ran; the notification capture settles one second.
        if (!jobs.empty()) {
            EXPECT_EQ(jobs[0].settle, seconds(1));
            EXPECT_TRUE(captureLines().back().starts_with("capture (for a notification): all pictured"));
        }
    }
}

TEST_F(NotificationCaptureTest, IconsAlreadyInARunAreLeftToIt) {
    startRefresh();
    // Two seconds per job keeps the first capture running while the notification request arrives.
    jobTime = seconds(2);
    spawn([](NotificationCaptureTest* test, std::vector<MenuBarItem> items) -> Task<void> {
        (void)co_await test->coordinator->capture(std::move(items), "test", false, Duration{0}, std::nullopt,
                                                  false);
    }(this, threeIcons()));
    runUntilIdle();
    events.clear();

    std::optional<NotificationCapture> answer;
    spawn([](NotificationCaptureTest* test, std::vector<MenuBarItem> items,
             std::optional<NotificationCapture>& out) -> Task<void> {
        out = co_await test->coordinator->captureForNotification(std::move(items), [] { return true; });
    }(this, threeIcons(), answer));
    runUntilIdle();
    // Every icon is already in the running capture, so the answer is {false, false} and no wait or
    // capture is started.
    EXPECT_EQ(answer, (NotificationCapture{false, false}));
    EXPECT_TRUE(events.empty());
    // Lets the first capture finish before the test ends.
    advance(seconds(3));
}

}  // namespace refresh_icons_test
}  // namespace
}  // namespace ombrix
