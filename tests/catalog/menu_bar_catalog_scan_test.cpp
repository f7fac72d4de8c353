/*
 * Tests how the menu bar catalog turns start, scan requests, stops, launches, quits, wake and bar
 * changes into reads of a scripted reading source, and what it publishes and logs for each. Scan
 * requests made while a read runs fold into one later read. Layout-only requests read only when
 * the cheap signature cannot answer. An unstable reading is retried, and the catalog then either
 * keeps the last drawn state or publishes the reading as read. Most tests build a world through
 * the CatalogTest fixture, queue readings, advance simulated time, and then check the catalog's
 * "scan " log lines, counters, follow-ups and observers.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "runtime/observation.h"
#include "sim/sim_scenario_presets.h"
#include "support/catalog/catalog_fixture.h"
#include "support/observer_checks.h"

namespace ombrix {
namespace {
namespace menu_bar_catalog_scan_test {

using testing::AppBuilder;
using testing::catalogItem;
using testing::drawnItem;
using testing::reading;
using testing::WorldBuilder;

class MenuBarCatalogScanTest : public testing::CatalogTest {
protected:
    // Collects the "catalog" log messages that start with "scan ", in log order. The tests compare
    // them with exact summary strings, so any change to the summary format breaks them.
    std::vector<std::string> scanLines() const {
        std::vector<std::string> lines;
        for (const LogEntry& entry : log.entries("catalog")) {
            if (entry.message.starts_with("scan ")) {
                lines.push_back(entry.message);
            }
        }
        return lines;
    }
    // Starts the catalog and lets its first read finish.
    void startAndSettle() {
        catalog->start();
        advance(seconds(1));
        // Clearing the log and the read counter leaves only what a test does next. The scan count
        // is not reset, so the next scan logs as "scan 2".
        log.clear();
        readings->reads = 0;
    }
    // Makes the next read ask for scans while it runs.
    void requestDuringRead(std::vector<std::pair<std::string, bool>> requests) {
        // The requests are captured by value so they outlive this call. Each one reaches
        // requestScan as a (reason, layoutOnly) pair from inside the next read.
        readings->duringRead = [this, requests] {
            for (const auto& [reason, layoutOnly] : requests) {
                catalog->requestScan(reason, layoutOnly);
            }
        };
    }
};

TEST_F(MenuBarCatalogScanTest, StartReadsOnceAndLogsTheScan) {
    build(WorldBuilder());
    readings->script.push_back(reading({catalogItem("com.example.a", 501, 0, 100.0)}));
    catalog->start();
    // A second start while the first read is in flight adds no read, as the single read checked
    // below shows.
    catalog->start();
    // Scanning begins at once, before any simulated time passes.
    EXPECT_TRUE(catalog->isScanning());
    advance(seconds(1));
    EXPECT_EQ(readings->reads, 1);
    EXPECT_FALSE(catalog->isScanning());
    EXPECT_EQ(catalog->scanCount(), 1);
    EXPECT_EQ(scanLines(),
              std::vector<std::string>{"scan 1 (start): 1 items in 100 ms, stable, 0 unresponsive"});
    ASSERT_EQ(catalog->snapshot().items.size(), 1u);
    EXPECT_TRUE(known->owners().contains("com.example.a"));
}

TEST_F(MenuBarCatalogScanTest, RequestsDuringAReadFoldIntoOneLaterRead) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, bool>> requests;
        std::string reason;
        // How many window-signature checks the folded read makes. This is 1 only when every folded
        // request is layout-only; any full request skips the check.
        int windowChecks;
    };
    // Nine full requests, used to show that the logged reason names only the first eight.
    std::vector<std::pair<std::string, bool>> nine;
    for (int i = 1; i <= 9; ++i) {
        nine.emplace_back("r" + std::to_string(i), false);
    }
    const std::vector<Case> cases = {
        {"layout-only then full", {{"A", true}, {"B", false}}, "A, B", 0},
        {"nine requests", nine, "r1, r2, r3, r4, r5, r6, r7, r8", 0},
        {"only layout-only", {{"C", true}, {"D", true}}, "C, D", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build(WorldBuilder());
        // The bar's window ids change after the first read, so a layout check reads again.
        MenuBarSnapshot first = reading({});
        // The published signature {1} differs from the live window ids {2}, so a layout-only check
        // sees a change and reads.
        first.windowSignature = std::vector<uint32_t>{1};
        readings->script.push_back(first);
        readings->windowIDs = {2};
        requestDuringRead(c.requests);
        // This read runs the requestDuringRead hook, so the case's requests arrive while it is in
        // flight.
        catalog->requestScan("first", false);
        runUntilIdle();
        // Marks the point where the loop went idle after the first read; the folded read must
        // start 0.25 s later.
        const Instant handled = now();
        advance(seconds(1));
        ASSERT_EQ(readings->readStarts.size(), 2u);
        EXPECT_EQ(readings->readStarts[1] - handled, seconds(0.25));
        EXPECT_EQ(readings->windowChecks, c.windowChecks);
        ASSERT_EQ(scanLines().size(), 2u);
        // Folded reasons are joined with ", " in request order, and the folded read is numbered
        // scan 2.
        EXPECT_EQ(scanLines()[1], "scan 2 (" + c.reason + "): 0 items in 100 ms, stable, 0 unresponsive");
        EXPECT_FALSE(catalog->isScanning());
        // Clears the log so the next case, built afresh, sees only its own scan lines.
        log.clear();
    }
}

TEST_F(MenuBarCatalogScanTest, LayoutOnlyRequestsReadOnlyWhenTheCheapSignatureCannotAnswer) {
    struct Case {
        const char* name;
        // OS major version. Below 27 the cheap signature is the bar's window ids; from 27 on it is
        // the pids whose items are drawn.
        int major;
        bool stablePublish;
        // Time from the start of the last read to the layout-only request. At 5 s the request
        // reads even when nothing changed.
        Duration after;
        bool signatureChanges;
        bool incompleteDrawnRead;
        bool reads;
    };
    const std::vector<Case> cases = {
        {"below 27, unchanged window ids", 26, true, seconds(3), false, false, false},
        {"below 27, changed window ids", 26, true, seconds(3), true, false, true},
        {"below 27, 5 s after the last read began", 26, true, seconds(5), false, false, true},
        // Before the "unstable" follow-up falls due.
        {"below 27, unstable last publish", 26, false, seconds(0.8), false, false, true},
        {"27, unchanged drawn pids", 27, true, seconds(3), false, false, false},
        {"27, changed drawn pids", 27, true, seconds(3), true, false, true},
        {"27, incomplete drawn read", 27, true, seconds(3), false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Passes the case's OS version as {major, 0} so the catalog picks its signature from it.
        build(WorldBuilder(), {c.major, 0});
        MenuBarSnapshot first = reading({catalogItem("com.example.a", 501, 0, 100.0)}, c.stablePublish);
        first.windowSignature = std::vector<uint32_t>{7, 8};
        readings->script.push_back(first);
        // Both signatures are set the same way, so whichever one the OS version selects reports
        // the case's change.
        readings->windowIDs = c.signatureChanges ? std::vector<uint32_t>{7} : std::vector<uint32_t>{7, 8};
        readings->pids = c.signatureChanges ? std::vector<pid_t>{502} : std::vector<pid_t>{501};
        if (c.incompleteDrawnRead) {
            // An empty pid set stands for a drawn read that did not finish, which forces a read
            // from 27 on.
            readings->pids.reset();
        }
        const Instant began = now();
        catalog->requestScan("first", false);
        runUntilIdle();
        // Queues a second reading so that a layout-only request that does read has something to
        // read.
        readings->script.push_back(first);
        // Moves time forward to exactly began + after, whatever the first scan used up.
        advance(began + c.after - now());
        log.clear();
        // Baselines, so the checks below count only what the layout-only request causes.
        const int reads = readings->reads;
        const int64_t scans = catalog->scanCount();
        catalog->requestScan("menu bar changed", true);
        runUntilIdle();
        EXPECT_EQ(readings->reads - reads, c.reads ? 1 : 0);
        EXPECT_EQ(catalog->scanCount() - scans, c.reads ? 1 : 0);
        EXPECT_EQ(scanLines().size(), c.reads ? 1u : 0u);
        EXPECT_FALSE(catalog->isScanning());
    }
}

TEST_F(MenuBarCatalogScanTest, UnstableReadingsRetryKeepTheDrawnStateAndPublishAsReadFromTheThird) {
    build(WorldBuilder());
    // An unstable reading whose item sits at 300 and which brings its own system item.
    MenuBarSnapshot moving = reading({catalogItem("com.example.a", 501, 0, 300.0)}, false);
    moving.systemItems = {drawnItem(400, 900, true)};
    // First scan: stable. Then three scans of two unstable readings each, then a stable one, then one
    // more unstable scan.
    readings->script.push_back(reading({catalogItem("com.example.a", 501, 0, 100.0)}));
    for (int i = 0; i < 6; ++i) {
        readings->script.push_back(moving);
    }
    readings->script.push_back(reading({catalogItem("com.example.a", 501, 0, 100.0)}));
    readings->script.push_back(moving);
    readings->script.push_back(moving);
    catalog->requestScan("first", false);
    runUntilIdle();
    catalog->requestScan("second", false);
    runUntilIdle();
    // The retry comes 0.3 s after the first reading.
    EXPECT_EQ(readings->reads, 2);
    advance(seconds(0.3));
    EXPECT_EQ(readings->reads, 3);
    // An unstable scan schedules one follow-up, named "unstable".
    ASSERT_EQ(catalog->followUps().size(), 1u);
    EXPECT_EQ(catalog->followUps()[0].reason, "unstable");
    // The kept state shows the reading's item where the last publish drew it.
    ASSERT_EQ(catalog->snapshot().items.size(), 1u);
    // The published frame stays at 100 from scan 1, not the reading's 300, because the drawn state
    // was kept.
    EXPECT_EQ(catalog->snapshot().items[0].drawnFrame->minX(), 100.0);
    EXPECT_FALSE(catalog->snapshot().isStable);
    // The follow-up 1 s later gives the second unstable scan, and its own follow-up the third.
    advance(seconds(5));
    EXPECT_TRUE(catalog->followUps().empty());
    // The third unstable scan in a row publishes the reading as read, so the frame moves to 300.
    EXPECT_EQ(catalog->snapshot().items[0].drawnFrame->minX(), 300.0);
    catalog->requestScan("after", false);
    advance(seconds(1));
    catalog->requestScan("again", false);
    advance(seconds(5));
    // 500 ms is two 100 ms reads with the 0.3 s retry wait between them. The stable scan 5 resets
    // the run, so scan 6 keeps the drawn state again. By scan 7 the script is used up, and the
    // read finds an empty, stable bar.
    EXPECT_EQ(
        scanLines(),
        (std::vector<std::string>{
            "scan 1 (first): 1 items in 100 ms, stable, 0 unresponsive",
            "scan 2 (second): 1 items in 500 ms, unstable after retry, drawn state kept, 0 unresponsive",
            "scan 3 (unstable): 1 items in 500 ms, unstable after retry, drawn state kept, 0 unresponsive",
            "scan 4 (unstable): 1 items in 500 ms, unstable after retry, published as read, 0 unresponsive",
            "scan 5 (after): 1 items in 100 ms, stable, 0 unresponsive",
            "scan 6 (again): 1 items in 500 ms, unstable after retry, drawn state kept, 0 unresponsive",
            // The run of unstable scans was reset, so its follow-up comes again.
            "scan 7 (unstable): 0 items in 100 ms, stable, 0 unresponsive",
        }));
}

TEST_F(MenuBarCatalogScanTest, AStableRetryIsLoggedAfterRetry) {
    build(WorldBuilder());
    readings->script.push_back(reading({}, false));
    readings->script.push_back(reading({}, true));
    catalog->requestScan("first", false);
    advance(seconds(1));
    EXPECT_EQ(scanLines(), std::vector<std::string>{
                               "scan 1 (first): 0 items in 500 ms, stable after retry, 0 unresponsive"});
    EXPECT_TRUE(catalog->followUps().empty());
}

TEST_F(MenuBarCatalogScanTest, KeptDrawnStateTakesAppItemsFromTheReadingAndTheDrawnSideFromTheLastPublish) {
    // The previous publish lists com.example.a twice, at 200 and at 50; only the first frame is
    // carried over.
    MenuBarSnapshot previous = reading({catalogItem("com.example.a", 501, 0, 200.0),
                                        catalogItem("com.example.b", 502, 0, std::nullopt),
                                        catalogItem("com.example.a", 501, 0, 50.0)});
    previous.systemItems = {drawnItem(400, 900, true)};
    previous.unmappedDrawn = {drawnItem(503, 600, false)};
    previous.hasOverflowButton = true;
    previous.takenAt = Date::fromTimeIntervalSince1970(1000);
    MenuBarSnapshot next =
        reading({catalogItem("com.example.b", 502, 0, 10.0), catalogItem("com.example.a", 501, 0, 20.0),
                 catalogItem("com.example.c", 504, 0, 30.0)},
                false);
    next.takenAt = Date::fromTimeIntervalSince1970(2000);
    next.windowSignature = std::vector<uint32_t>{1, 2};
    next.unresponsivePIDs = {9};
    next.lacksAccessibility = true;

    // A pure static merge, so no world is built. It takes app items from next and the drawn side
    // from previous.
    MenuBarSnapshot kept = MenuBarCatalog::keptDrawnState(previous, next);
    // a keeps its first earlier frame, b its absent one, c its own; then bar order.
    ASSERT_EQ(kept.items.size(), 3u);
    EXPECT_EQ(kept.items[0].owner.bundleID, "com.example.c");
    EXPECT_EQ(kept.items[1].owner.bundleID, "com.example.a");
    EXPECT_EQ(kept.items[1].drawnFrame->minX(), 200.0);
    EXPECT_EQ(kept.items[2].owner.bundleID, "com.example.b");
    EXPECT_FALSE(kept.items[2].drawnFrame);
    EXPECT_EQ(kept.systemItems.size(), 1u);
    EXPECT_EQ(kept.unmappedDrawn.size(), 1u);
    EXPECT_TRUE(kept.hasOverflowButton);
    EXPECT_EQ(kept.takenAt, next.takenAt);
    EXPECT_EQ(kept.windowSignature, next.windowSignature);
    EXPECT_EQ(kept.unresponsivePIDs, next.unresponsivePIDs);
    // The kept state is marked unstable and drops next's lacksAccessibility flag.
    EXPECT_FALSE(kept.isStable);
    EXPECT_FALSE(kept.lacksAccessibility);
    // With no drawnStateReadAt on previous, its takenAt (1000) becomes the date of the drawn
    // state.
    EXPECT_EQ(kept.drawnStateReadAt, previous.takenAt);

    // A reading with system items brings its own drawn side; a carried state keeps its first date.
    next.systemItems = {};
    next.hasOverflowButton = false;
    next.systemItems.push_back(drawnItem(400, 950, true));
    // Previous now carries an earlier drawn-state date (500), which the merge must keep rather
    // than previous.takenAt.
    previous.drawnStateReadAt = Date::fromTimeIntervalSince1970(500);
    kept = MenuBarCatalog::keptDrawnState(previous, next);
    EXPECT_EQ(kept.systemItems[0].frame.minX(), 950.0);
    EXPECT_TRUE(kept.unmappedDrawn.empty());
    EXPECT_FALSE(kept.hasOverflowButton);
    EXPECT_EQ(kept.drawnStateReadAt, Date::fromTimeIntervalSince1970(500));
}

TEST_F(MenuBarCatalogScanTest, StopDuringAReadDropsItsResult) {
    build(WorldBuilder());
    readings->script.push_back(reading({catalogItem("com.example.a", 501, 0, 100.0)}));
    // Stops the catalog from inside the first read, so that read's result arrives after the stop.
    readings->duringRead = [this] { catalog->stop(); };
    catalog->start();
    runUntilIdle();
    advance(seconds(1));
    EXPECT_FALSE(catalog->isStarted());
    EXPECT_FALSE(catalog->isScanning());
    // The dropped result counts no scan, publishes nothing and logs nothing.
    EXPECT_EQ(catalog->scanCount(), 0);
    EXPECT_TRUE(catalog->snapshot().items.empty());
    EXPECT_TRUE(scanLines().empty());
    // A request after the stop starts a new read.
    catalog->requestScan("later", false);
    advance(seconds(1));
    // Two reads in total: the dropped one and this new one. The new one logs as scan 1 because the
    // dropped read was never counted.
    EXPECT_EQ(readings->reads, 2);
    EXPECT_EQ(scanLines(),
              std::vector<std::string>{"scan 1 (later): 0 items in 100 ms, stable, 0 unresponsive"});
}

TEST_F(MenuBarCatalogScanTest, ASupersededTaskLeavesIsScanningToTheNewOne) {
    build(WorldBuilder());
    // Reads take 1 s and the source waits through them, so the old task is still running when the
    // catalog stops at 0.5 s.
    readings->readTime = seconds(1);
    readings->waits = true;
    catalog->start();
    advance(seconds(0.5));
    // The old task's read is abandoned and a new one starts at once; when the old task ends, the new
    // one still scans.
    catalog->stop();
    // Stopping clears isScanning at once, even though the old read has not returned.
    EXPECT_FALSE(catalog->isScanning());
    catalog->requestScan("new", false);
    advance(seconds(0.6));
    // At 1.1 s the old read has ended, yet the new task's flag stays set.
    EXPECT_TRUE(catalog->isScanning());
    advance(seconds(1));
    EXPECT_FALSE(catalog->isScanning());
    EXPECT_EQ(scanLines(),
              std::vector<std::string>{"scan 1 (new): 0 items in 1000 ms, stable, 0 unresponsive"});
}

TEST_F(MenuBarCatalogScanTest, LaunchesScanAtOnceAndFollowUpTogetherWhenTheyFallDueTogether) {
    build(WorldBuilder()
              .app(AppBuilder("com.example.one", "One").notRunning())
              .app(AppBuilder("com.example.two", "Two").notRunning()));
    // Both apps start not running, so each launch below is a change the catalog sees.
    startAndSettle();
    world->launch("com.example.one");
    advance(seconds(0.2));
    world->launch("com.example.two");
    advance(seconds(10));
    std::vector<std::string> reasons;
    for (const std::string& line : scanLines()) {
        // Keeps only "scan N (reason)", the text before the first ':'.
        reasons.push_back(line.substr(0, line.find(':')));
    }
    // Each launch scans at once. Its follow-ups come at +1.0, +2.5, +5.0 and +9.0 s. The two
    // launches' follow-ups, 0.2 s apart, fall into one scan that names one launch "and 1 more".
    EXPECT_EQ(reasons, (std::vector<std::string>{
                           "scan 2 (launch)", "scan 3 (launch)", "scan 4 (launch +1.0 s and 1 more)",
                           "scan 5 (launch +2.5 s and 1 more)", "scan 6 (launch +5.0 s and 1 more)",
                           "scan 7 (launch +9.0 s and 1 more)"}));
}

TEST_F(MenuBarCatalogScanTest, LaunchesOfTheOwnProcessExtensionsAndServicesScanNothing) {
    // The catalog takes a pid no process has yet for the program's own, so that its launch can be seen.
    constexpr pid_t kOwn = 4321;
    // Set before build so the fixture hands this pid to the catalog as its own.
    catalogOwnPID = kOwn;
    build(WorldBuilder());
    startAndSettle();
    std::vector<std::string> launched;
    // The subscription lives in this variable, and observers hear only while it is held.
    Subscription launches = catalog->addLaunchObserver(
        [&](const RunningAppsMonitor::RunningApp& app) { launched.push_back(app.name.value_or("?")); });
    // Letter case does not matter.
    world->launch(
        SimScenarioPresets::bundledHelper("/Applications/A.app", "com.example.widget", "Widget", "APPEX"));
    world->launch(
        SimScenarioPresets::bundledHelper("/Applications/A.app", "com.example.service", "Service", "xpc"));
    // The program's own process launching is told but not scanned either.
    SimAppSpec own;
    own.bundleIdentifier = "com.velmorn.ombrix";
    own.name = "Ombrix";
    own.pid = kOwn;
    world->launch(own);
    advance(seconds(10));
    EXPECT_EQ(launched, (std::vector<std::string>{"Widget", "Service", "Ombrix"}));
    // None of the three launches caused a read or a follow-up, though all three reached the
    // observer.
    EXPECT_EQ(readings->reads, 0);
    EXPECT_TRUE(catalog->followUps().empty());
}

TEST_F(MenuBarCatalogScanTest, AQuitRescansOnlyWhenTheAppHadAnItem) {
    build(WorldBuilder().app(AppBuilder("com.example.a", "A")).app(AppBuilder("com.example.b", "B")));
    const pid_t a = *world->pidOf("com.example.a");
    readings->script.push_back(reading({catalogItem("com.example.a", a, 0, 100.0)}));
    startAndSettle();
    std::vector<std::string> quit;
    Subscription quits = catalog->addTerminateObserver(
        [&](const RunningAppsMonitor::RunningApp& app) { quit.push_back(app.name.value_or("?")); });
    // App B had no item in the published snapshot, so its quit reads nothing.
    world->quit("com.example.b");
    advance(seconds(1));
    EXPECT_EQ(readings->reads, 0);
    // App A's item was in the snapshot, so its quit rescans with the reason "quit".
    world->quit("com.example.a");
    advance(seconds(1));
    EXPECT_EQ(quit, (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(readings->reads, 1);
    EXPECT_TRUE(log.logged("scan 2 (quit)"));
}

TEST_F(MenuBarCatalogScanTest, EveryObserverHearsUntilItsSubscriptionIsDropped) {
    build(WorldBuilder().app(AppBuilder("com.example.late", "Late").notRunning()));
    startAndSettle();
    int published = 0;
    // Each publish brings an owner the store has not seen; the first merge into the empty store tells
    // nothing, so one comes first.
    const auto publishNewOwner = [&] {
        ++published;
        readings->script.push_back(
            reading({catalogItem("com.example.o" + std::to_string(published), 600 + published, 0, 100.0)}));
        catalog->requestScan("test", false);
        advance(seconds(1));
    };
    // Fills the store first, since a merge into the empty store reports no new owners.
    publishNewOwner();
    // The 10 s wait lets the launch's follow-up scans finish before the quit.
    const auto launchAndQuit = [this] {
        world->launch("Late");
        advance(seconds(10));
        world->quit("Late");
        advance(seconds(1));
    };
    using RunningApp = RunningAppsMonitor::RunningApp;
    struct Case {
        const char* what;
        std::function<Subscription(std::function<void()>)> add;
        std::function<void()> trigger;
    };
    const Case cases[] = {
        {"new owners",
         [this](std::function<void()> heard) {
             return catalog->addNewOwnersObserver([heard](const std::vector<std::string>&) { heard(); });
         },
         publishNewOwner},
        {"updates", [this](std::function<void()> heard) { return catalog->addUpdateObserver(heard); },
         publishNewOwner},
        {"launches",
         [this](std::function<void()> heard) {
             return catalog->addLaunchObserver([heard](const RunningApp&) { heard(); });
         },
         launchAndQuit},
        {"terminations",
         [this](std::function<void()> heard) {
             return catalog->addTerminateObserver([heard](const RunningApp&) { heard(); });
         },
         launchAndQuit},
    };
    for (const Case& c : cases) {
        // Hands each case's subscribe function and trigger to the shared observer check.
        testing::expectObserversHearUntilDropped(c.what, c.add, c.trigger);
    }
}

TEST_F(MenuBarCatalogScanTest, AStoppedCatalogPassesOnNoLaunchButOtherObserversOfTheMonitorStillHear) {
    build(WorldBuilder().app(AppBuilder("com.example.late", "Late").notRunning()));
    startAndSettle();
    std::vector<std::string> told;
    Subscription catalogLaunches = catalog->addLaunchObserver(
        [&](const RunningAppsMonitor::RunningApp& app) { told.push_back("catalog " + *app.name); });
    Subscription monitorLaunches = running->addLaunchObserver(
        [&](const RunningAppsMonitor::RunningApp& app) { told.push_back("monitor " + *app.name); });
    // After the stop, the catalog no longer passes launches on and does not scan for them.
    catalog->stop();
    world->launch("Late");
    advance(seconds(1));
    EXPECT_EQ(told, std::vector<std::string>{"monitor Late"});
    EXPECT_EQ(readings->reads, 0);
}

TEST_F(MenuBarCatalogScanTest, WakeAndBarChangesRequestScans) {
    build(WorldBuilder());
    startAndSettle();
    world->postWorkspaceNotification(WorkspaceNotification::didWake);
    advance(seconds(1));
    EXPECT_TRUE(log.logged("scan 2 (wake)"));
    // The last read began under 5 s ago but the last publish carries no signature: it reads.
    ASSERT_TRUE(barChanged);
    barChanged();
    advance(seconds(1));
    EXPECT_TRUE(log.logged("scan 3 (menu bar changed)"));
}

TEST_F(MenuBarCatalogScanTest, ObserversHearEveryPublishButTheAppListOnlyWhenItChanges) {
    build(WorldBuilder());
    int snapshots = 0;
    int apps = 0;
    Subscription snapshotLoop =
        observeContinuously([this] { (void)catalog->snapshot(); }, [&] { ++snapshots; });
    Subscription appsLoop = observeContinuously([this] { (void)catalog->apps(); }, [&] { ++apps; });
    std::vector<std::vector<std::string>> newOwners;
    Subscription owners =
        catalog->addNewOwnersObserver([&](const std::vector<std::string>& ids) { newOwners.push_back(ids); });
    // Two publishes of an empty bar: two snapshot notices, no app list change.
    catalog->requestScan("one", false);
    advance(seconds(1));
    catalog->requestScan("two", false);
    advance(seconds(1));
    EXPECT_EQ(snapshots, 2);
    // Every publish notifies snapshot observers; the app list notifies only when it changes.
    EXPECT_EQ(apps, 0);
    // The first merge into the empty store reports nothing; a later one reports what it adds.
    readings->script.push_back(reading({catalogItem("com.example.a", 501, 0, 100.0)}));
    catalog->requestScan("three", false);
    advance(seconds(1));
    readings->script.push_back(
        reading({catalogItem("com.example.a", 501, 0, 100.0), catalogItem("com.example.b", 502, 0, 200.0)}));
    catalog->requestScan("four", false);
    advance(seconds(1));
    EXPECT_EQ(newOwners, std::vector<std::vector<std::string>>{{"com.example.b"}});
    // Scans three and four each changed the app list, and only the second merge reported a new
    // owner, com.example.b.
    EXPECT_EQ(apps, 2);
    // Notes tell every time.
    int notes = 0;
    Subscription notesLoop =
        observeContinuously([this] { (void)catalog->undrawnUnlistedPIDs(); }, [&] { ++notes; });
    catalog->noteUndrawnUnlisted(77);
    runUntilIdle();
    // Noting the same pid again still notifies, unlike the app list.
    catalog->noteUndrawnUnlisted(77);
    runUntilIdle();
    EXPECT_EQ(notes, 2);
}

TEST_F(MenuBarCatalogScanTest, AReadingWithoutAccessibilityAsksForAFreshPermissionReading) {
    build(WorldBuilder());
    MenuBarSnapshot untrusted = reading({}, true);
    untrusted.lacksAccessibility = true;
    readings->script.push_back(untrusted);
    catalog->requestScan("first", false);
    advance(seconds(1));
    // A reading that lacks accessibility triggers exactly one fresh permission read.
    EXPECT_EQ(permissionReads, 1);
}

}  // namespace menu_bar_catalog_scan_test
}  // namespace
}  // namespace ombrix
