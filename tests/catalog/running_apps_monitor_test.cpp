/*
 * Tests RunningAppsMonitor, which keeps a pid-keyed table of running apps built from reads of a
 * RunningApplicationList source and tells launch and terminate observers what changed between
 * reads. The fixture wraps the source to count reads and to run a one-shot action in the middle of
 * a read. It records each callback together with the read count at which it came and whether the
 * table already showed the change. The tests cover apps present at start, coalesced reads,
 * ordering by launch date, pid reuse, name-only changes, excluded entries, bundle ID lookups, and
 * RunningApp equality and hashing.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalog/running_apps_monitor.h"
#include "menubar/os_version_flags.h"
#include "menubar/running_application_list.h"
#include "runtime/observation.h"
#include "sim/sim_world.h"
#include "support/hash_checks.h"
#include "support/observer_checks.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace running_apps_monitor_test {

using testing::AppBuilder;
using testing::WorldBuilder;
using RunningApp = RunningAppsMonitor::RunningApp;

class RunningAppsMonitorTest : public testing::RuntimeTest {
protected:
    // Builds the world, the running-applications list (observing, as at launch) and the monitor, whose
    // reads are counted and may act in the middle of a read.
    void start(const WorldBuilder& builder) {
        world = builder.build(runtime().home());
        Platform platform = world->platform();
        list = RunningApplicationList::make(platform.workspace);
        // The list observes before the monitor exists, as it does at launch.
        list->startObserving();
        RunningAppsMonitor::Source source = RunningAppsMonitor::sourceOf(list);
        monitor = RunningAppsMonitor::make(
            platform.workspace,
            [this, source] {
                ++reads;
                if (duringRead) {
                    // The action is moved out and cleared before it runs, so it fires once even if
                    // it causes further reads.
                    auto act = std::move(duringRead);
                    duringRead = nullptr;
                    act();
                }
                return source();
            },
            {world->ownPID(), "com.velmorn.ombrix"}, OSVersionFlags::of(*platform.operatingSystem));
        observations.push_back(
            monitor->addLaunchObserver([this](const RunningApp& app) { record("launch", app); }));
        observations.push_back(
            monitor->addTerminateObserver([this](const RunningApp& app) { record("terminate", app); }));
        monitor->start();
        // Reset after start, so counts cover only the reads that later events cause.
        reads = 0;
    }
    void record(const char* what, const RunningApp& app) {
        // Every callback comes after `apps` shows the new state.
        bool listed = monitor->apps().contains(app.pid) && monitor->apps().at(app.pid) == app;
        events.push_back(std::string(what) + " " + app.name.value_or("?") + " read " + std::to_string(reads) +
                         (listed == (std::string(what) == "launch") ? "" : " (table not yet updated)"));
    }
    // Returns the first table entry with this name, or nullopt when there is none.
    std::optional<RunningApp> app(const std::string& name) const {
        for (const auto& [pid, a] : monitor->apps()) {
            if (a.name == name) {
                return a;
            }
        }
        return std::nullopt;
    }

    std::shared_ptr<SimWorld> world;
    std::shared_ptr<RunningApplicationList> list;
    std::shared_ptr<RunningAppsMonitor> monitor;
    int reads = 0;
    std::function<void()> duringRead;
    std::vector<std::string> events;
    std::vector<Subscription> observations;
};

TEST_F(RunningAppsMonitorTest, AppsRunningAtStartEnterWithoutCallbacks) {
    start(WorldBuilder()
              .app(AppBuilder("com.example.a", "A"))
              .app(AppBuilder("com.example.late", "Late").notRunning()));
    runUntilIdle();
    ASSERT_TRUE(app("A"));
    EXPECT_EQ(app("A")->bundleID, "com.example.a");
    EXPECT_EQ(app("A")->bundleURL, "/Applications/A.app");
    // Apps that run from the start carry a launch date.
    EXPECT_TRUE(app("A")->launchDate);
    EXPECT_TRUE(app("Finder"));
    EXPECT_FALSE(app("Late"));
    EXPECT_TRUE(events.empty());
    // Apps present at start enter the table without reads counted after start and without
    // callbacks.
    EXPECT_EQ(reads, 0);
}

TEST_F(RunningAppsMonitorTest, ALaunchIsSeenByTheFirstReadAfterItsNotification) {
    start(WorldBuilder().app(AppBuilder("com.example.late", "Late").notRunning()));
    world->launch("Late");
    runUntilIdle();
    // The change and the notification of one launch collapse into one further read.
    EXPECT_EQ(events, std::vector<std::string>{"launch Late read 1"});
    // The launch is reported on read 1, and the overlapping notification costs one more read, read
    // 2, which finds nothing new.
    EXPECT_EQ(reads, 2);
    world->quit("Late");
    runUntilIdle();
    // The quit is seen by read 3, the next read after reads 1 and 2.
    EXPECT_EQ(events, (std::vector<std::string>{"launch Late read 1", "terminate Late read 3"}));
    EXPECT_FALSE(app("Late"));
}

TEST_F(RunningAppsMonitorTest, EveryLaunchAndTerminateObserverHearsUntilItsSubscriptionIsDropped) {
    start(WorldBuilder().app(AppBuilder("com.example.late", "Late").notRunning()));
    const auto launchAndQuit = [this] {
        world->launch("Late");
        runUntilIdle();
        world->quit("Late");
        runUntilIdle();
    };
    using Add = Subscription (RunningAppsMonitor::*)(RunningAppsMonitor::AppObserver, Executor);
    const std::pair<const char*, Add> observables[] = {
        {"launches", &RunningAppsMonitor::addLaunchObserver},
        {"terminations", &RunningAppsMonitor::addTerminateObserver},
    };
    for (const auto& [what, add] : observables) {
        testing::expectObserversHearUntilDropped(
            what,
            [this, add = add](std::function<void()> heard) {
                // Observers are added on the main loop executor.
                return ((*monitor).*add)([heard](const RunningApp&) { heard(); }, Executor::mainLoop());
            },
            launchAndQuit);
    }
}

TEST_F(RunningAppsMonitorTest, ABurstOfLaunchesDuringAReadCostsOneMoreRead) {
    const Date now = runtime().date();
    start(WorldBuilder()
              .app(AppBuilder("com.example.x", "X").notRunning())
              .app(AppBuilder("com.example.y", "Y").notRunning().launchDate(now + seconds(1)))
              .app(AppBuilder("com.example.z", "Z").notRunning().launchDate(now + seconds(2))));
    // Y and Z launch while the read that sees X is in flight.
    duringRead = [this] {
        world->launch("Y");
        world->launch("Z");
    };
    world->launch("X");
    runUntilIdle();
    EXPECT_EQ(reads, 2);
    // One further read picks up both, ordered by their launch dates (+1 s and +2 s).
    EXPECT_EQ(events, (std::vector<std::string>{"launch X read 1", "launch Y read 2", "launch Z read 2"}));
}

TEST_F(RunningAppsMonitorTest, LaunchesOfOneReadComeByLaunchDateNoneFirst) {
    const Date now = runtime().date();
    start(WorldBuilder()
              .app(AppBuilder("com.example.later", "Later").notRunning().launchDate(now + seconds(5)))
              .app(AppBuilder("com.example.undated", "Undated").notRunning().noLaunchDate())
              .app(AppBuilder("com.example.sooner", "Sooner").notRunning().launchDate(now + seconds(1))));
    world->launch("Later");
    world->launch("Undated");
    world->launch("Sooner");
    runUntilIdle();
    // Within one read, apps without a launch date come first, then dated ones in ascending order,
    // whatever the order they launched in.
    EXPECT_EQ(events, (std::vector<std::string>{"launch Undated read 1", "launch Sooner read 1",
                                                "launch Later read 1"}));
    EXPECT_FALSE(app("Undated")->launchDate);
}

TEST_F(RunningAppsMonitorTest, AReusedPidTerminatesTheOldRecordBeforeLaunchingTheNew) {
    start(WorldBuilder().app(AppBuilder("com.example.old", "Old").pid(600)));
    world->quit("Old");
    SimAppSpec next = AppBuilder("com.example.new", "New").pid(600).spec();
    // The quit and the relaunch at pid 600 both happen before any read.
    ASSERT_EQ(world->launch(next), 600);
    runUntilIdle();
    // One read reports the old record's termination before the new launch on the same pid.
    EXPECT_EQ(events, (std::vector<std::string>{"terminate Old read 1", "launch New read 1"}));
    EXPECT_EQ(monitor->apps().at(600).bundleID, "com.example.new");
}

TEST_F(RunningAppsMonitorTest, ANameChangeAloneUpdatesAppsAndNotifiesWithoutCallbacks) {
    start(WorldBuilder().app(AppBuilder("com.example.a", "A")));
    const pid_t pid = *world->pidOf("com.example.a");
    int changes = 0;
    // Counts change notices on the apps table.
    Subscription loop = observeContinuously([&] { (void)monitor->apps(); }, [&] { ++changes; });

    world->setLocalizedName(pid, "A (renamed)");
    runUntilIdle();
    EXPECT_EQ(monitor->apps().at(pid).name, "A (renamed)");
    // A name change alone updates the table and notifies its observers, but it is neither a launch
    // nor a termination.
    EXPECT_EQ(changes, 1);

    // A read that finds the same table notifies nobody.
    world->setLocalizedName(pid, "A (renamed)");
    runUntilIdle();
    // The repeated name still causes reads, but the unchanged table sends no notice.
    EXPECT_GE(reads, 2);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(events.empty());
}

TEST_F(RunningAppsMonitorTest, TerminatedEntriesAndPidZeroNeverEnter) {
    start(WorldBuilder().app(AppBuilder("com.example.a", "A")));
    // The list keeps ended apps, so a terminated entry stays visible in the source.
    world->setListsEndedApps(true);
    const pid_t pid = *world->pidOf("com.example.a");
    world->quit(pid);
    // A listed entry with pid 0 must never enter the table.
    world->listPIDZeroEntry("com.example.zero", "Zero");
    runUntilIdle();
    bool stillListed = false;
    for (const RunningApplicationRef& listed : *list->apps()) {
        stillListed = stillListed || (listed->processIdentifier() == pid && listed->isTerminated());
    }
    EXPECT_TRUE(stillListed);
    EXPECT_EQ(events, std::vector<std::string>{"terminate A read 1"});
    EXPECT_FALSE(monitor->apps().contains(pid));
    EXPECT_FALSE(monitor->apps().contains(0));
    EXPECT_FALSE(app("Zero"));
}

TEST_F(RunningAppsMonitorTest, LookupsByBundleID) {
    start(WorldBuilder()
              .app(AppBuilder("com.example.twin", "Twin").pid(700))
              .app(AppBuilder("com.example.twin", "Twin").pid(650).path("/Applications/Copy/Twin.app"))
              .app(AppBuilder("", "Anonymous").noBundleIdentifier())
              .app(AppBuilder("com.surteesstudios.Bartender", "Bartender 5").pid(800)));
    struct Case {
        const char* bundleID;
        std::optional<pid_t> pid;
    };
    const Case cases[] = {
        {"COM.EXAMPLE.TWIN", 650},
        {"com.example.twin", 650},
        {"com.example.none", std::nullopt},
        {"", *world->pidOf("Anonymous")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(monitor->pid(c.bundleID), c.pid) << c.bundleID;
    }
    std::set<std::string> ids = monitor->runningBundleIDs();
    EXPECT_TRUE(ids.contains("com.example.twin"));
    EXPECT_TRUE(ids.contains("com.surteesstudios.Bartender"));
    // Apps without a bundle ID add no empty string to the set.
    EXPECT_FALSE(ids.contains(""));

    std::vector<ConflictDetector::Conflict> conflicts = monitor->conflicts();
    ASSERT_EQ(conflicts.size(), 1u);
    // Only the app at pid 800 is reported as a conflict.
    EXPECT_EQ(conflicts[0].pid, 800);
}

TEST(RunningAppTest, EveryFieldTakesPartInEqualityAndHashingButNotAllInTheSameProcess) {
    const RunningApp app{600, "com.example.a", "A", "/Applications/A.app",
                         Date::fromTimeIntervalSince1970(10)};
    // Changing any one of the five fields alone must change equality and hashing.
    testing::expectEveryFieldTakesPart<RunningApp>(
        app, {{"pid", [](RunningApp& a) { a.pid = 601; }},
              {"bundleID", [](RunningApp& a) { a.bundleID.reset(); }},
              {"name", [](RunningApp& a) { a.name = "B"; }},
              {"bundleURL", [](RunningApp& a) { a.bundleURL = "/Applications/B.app"; }},
              {"launchDate", [](RunningApp& a) { a.launchDate.reset(); }}});
    RunningApp renamed = app;
    renamed.name = "Renamed";
    // A new name still counts as the same process.
    EXPECT_TRUE(renamed.isSameProcess(app));
    RunningApp relaunched = app;
    relaunched.launchDate = Date::fromTimeIntervalSince1970(11);
    // A different launch date makes it a different process, even with the same pid.
    EXPECT_FALSE(relaunched.isSameProcess(app));
}

}  // namespace running_apps_monitor_test
}  // namespace
}  // namespace ombrix
