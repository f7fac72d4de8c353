// The capture coordinator's run: display bars, busy reasons, settle times, the deadline race, the
// bookkeeping of a run and its summary, the lifecycle, and jobs built from the catalog's snapshot, on the
// virtual clock over a simulated Mac.
#include <gtest/gtest.h>

#include "capture_fixture.h"
#include "menubar/drawn_items_reader.h"

namespace ombrix {
namespace {
namespace capture_run_test {

using testing::AppBuilder;
using testing::ItemBuilder;
using testing::WorldBuilder;
using Job = CaptureCoordinator::Job;
using Report = CaptureCoordinator::Report;

// Wraps testing::captureGlyph. fromStrip marks a glyph as pictured from the display strip, which
// the strip-versus-bar-window test reads back as isFromDisplayStrip.
CachedGlyph glyph(std::optional<GlyphFingerprint> fingerprint = std::nullopt, bool fromStrip = false) {
    return testing::captureGlyph(fingerprint, fromStrip);
}

// Capture tests on the fixture's coordinator and simulated world. jobTime, next, pictures, jobs,
// log and the other fields used below belong to CaptureFixture, which stands in for the job the
// coordinator runs.
class CaptureRunTest : public testing::CaptureFixture {
protected:
    // Runs capture as a coroutine and keeps the count it returns. The tests compare that count to
    // how many items were pictured. "test" is the reason that shows up as "capture (test):" in the
    // summary line.
    static Task<void> runCapture(CaptureRunTest* test, std::vector<MenuBarItem> items, bool brief,
                                 std::function<bool()> stillWanted) {
        test->stored = co_await test->coordinator->capture(std::move(items), "test", false, Duration{0},
                                                           std::nullopt, brief, std::move(stillWanted));
    }
    // runUntilIdle lets the capture reach its job, then advancing jobTime lets the fixture's job
    // finish. A missing result fails the EXPECT and returns -1.
    int run(std::vector<MenuBarItem> items, bool brief = false, std::function<bool()> stillWanted = {}) {
        stored.reset();
        spawn(runCapture(this, std::move(items), brief, std::move(stillWanted)));
        runUntilIdle();
        advance(jobTime);
        EXPECT_TRUE(stored.has_value());
        return stored.value_or(-1);
    }
    // Records the report and the virtual instant it arrived, so a test can tell whether the
    // deadline or the job answered and when.
    static Task<void> race(CaptureRunTest* test, Job job) {
        test->raced = co_await test->coordinator->runWithDeadline(std::move(job));
        test->racedAt = Runtime::current().clock().now();
    }
    // One item each from two apps, at x 100 and x 140.
    std::vector<MenuBarItem> twoApps() {
        return {testing::catalogItem("com.example.weather", weather, 0, 100),
                testing::catalogItem("com.example.notes", notes, 0, 140)};
    }

    std::optional<int> stored;
    std::optional<Report> raced;
    std::optional<Instant> racedAt;
};

// The cases: separate Spaces off gives only the screen at (0, 0); on gives both, in screen order.
// A primary screen with no display number gives no bar at all, because the other screen has no bar
// of its own with separate Spaces off.
TEST_F(CaptureRunTest, DisplayBarsAreMadeOnlyForScreensWithABarOfTheirOwnAndADisplayNumber) {
    struct Case {
        std::string name;
        bool separateSpaces;
        bool notch;
        bool primaryLacksNumber;
        std::size_t bars;
    };
    const std::vector<Case> cases = {
        {"separate Spaces off: the screen at (0, 0) only", false, false, false, 1},
        {"separate Spaces on: both, in screen order", true, false, false, 2},
        {"a primary screen without a display number", false, false, true, 0},
        {"a notch", false, true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorldBuilder builder;
        builder.display(1512, 982, 2, c.notch ? std::optional<double>(200) : std::nullopt)
            .display(1920, 1080, 1, std::nullopt, Point{1512, 0})
            .separateSpaces(c.separateSpaces);
        make(27, CaptureSource::menubarWindow(), builder);
        const std::vector<ScreenInfo> screens = world->platform().screens->screens();
        ASSERT_EQ(screens.size(), 2u);
        if (c.primaryLacksNumber) {
            // Removed before the bars are collected, so displayBar sees the screen without a
            // number.
            world->setScreenNumberMissing(screens[0].displayID, true);
        }
        std::vector<CaptureCoordinator::DisplayBar> bars;
        for (const ScreenInfo& screen : world->platform().screens->screens()) {
            if (auto bar = coordinator->displayBar(screen)) {
                bars.push_back(*bar);
            }
        }
        ASSERT_EQ(bars.size(), c.bars);
        for (std::size_t i = 0; i < bars.size(); ++i) {
            // Bars come back in screen order, so the i-th bar belongs to the i-th screen.
            EXPECT_EQ(bars[i].displayID, screens[i].displayID);
            EXPECT_GE(bars[i].barHeight, 24);
            EXPECT_EQ(bars[i].bar.size.height, bars[i].barHeight);
        }
        if (!bars.empty()) {
            EXPECT_EQ(bars[0].bar.origin, (Point{0, 0}));
            EXPECT_EQ(bars[0].notch.has_value(), c.notch);
            if (c.notch) {
                // The notch is centred on the 1512-point-wide first display.
                EXPECT_NEAR(bars[0].notch->midX(), 1512 / 2.0, 1);
                EXPECT_EQ(bars[0].notch->minY(), 0);
            }
        }
    }
}

// The rows follow the order of checks. An open while the screen is also locked reports the open,
// because that check comes first. Another app's menu begun 59 s ago still counts as busy, but at
// 61 s it no longer does.
TEST_F(CaptureRunTest, TheBusyReasonIsTheFirstThatHoldsInItsOrder) {
    struct Case {
        std::string name;
        CaptureSource source;
        std::function<void()> arrange;
        std::optional<std::string> reason;
    };
    const std::vector<Case> cases = {
        {"nothing going on", CaptureSource::menubarWindow(), [] {}, std::nullopt},
        {"a capture while Refresh Icons runs", CaptureSource::menubarWindow(),
         [this] {
             // Refreshing is set and a 10 s capture is spawned; after 1 s the running capture is
             // reported instead of Refresh Icons.
             coordinator->setRefreshing(true);
             jobTime = seconds(10);
             spawn(runCapture(this, twoApps(), false, {}));
             advance(seconds(1));
         },
         "a capture is running"},
        {"Refresh Icons alone", CaptureSource::menubarWindow(), [this] { coordinator->setRefreshing(true); },
         "Refresh Icons is running"},
        {"an open, while the screen is locked too", CaptureSource::menubarWindow(),
         [this] {
             openerBusy = true;
             world->setScreenLocked(true);
         },
         "an item is being opened"},
        {"another app's menu begun 59 s ago", CaptureSource::menubarWindow(),
         [this] {
             // The menu session begins at the current instant, and the advance below sets how old
             // it is when busyReason is asked.
             sessions->handleMenuTracking(MenuSessionMonitor::TrackingKind::begin, now());
             advance(seconds(59));
         },
         "another app's menu is open"},
        {"another app's menu begun 61 s ago", CaptureSource::menubarWindow(),
         [this] {
             sessions->handleMenuTracking(MenuSessionMonitor::TrackingKind::begin, now());
             advance(seconds(61));
         },
         std::nullopt},
        {"the screen locked", CaptureSource::menubarWindow(), [this] { world->setScreenLocked(true); },
         "the screen is locked or another user is active"},
        {"another user at the console", CaptureSource::menubarWindow(), [this] { world->switchUserAway(); },
         "the screen is locked or another user is active"},
        {"the clock holds pictures back", CaptureSource::menubarWindow(), [] {},
         "the clock opened Notification Center"},
        {"hiding moves status windows", CaptureSource::statusWindows(false), [this] { hidingApplies = true; },
         "hiding is moving icons"},
        {"hiding applies while the bar window is pictured", CaptureSource::menubarWindow(),
         [this] { hidingApplies = true; }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openerBusy = false;
        hidingApplies = false;
        jobTime = Duration{0};
        // Only the clock row turns the clock hold on; every other row runs with no clock assist.
        clockHolds = c.name.starts_with("the clock") ? std::optional(true) : std::nullopt;
        // Status-window rows are made on 26 and bar-window rows on 27.
        make(c.source.kind == CaptureSource::Kind::menubarWindow ? 27 : 26, c.source);
        c.arrange();
        EXPECT_EQ(coordinator->busyReason(), c.reason);
        // Drains spawned work and moves 20 s ahead, so a long job from one row ends before the
        // next make.
        runUntilIdle();
        advance(seconds(20));
    }
    // The clock assist is gone or lets go: no reason from it.
    clockHolds = false;
    make();
    EXPECT_EQ(coordinator->busyReason(), std::nullopt);
}

// Status windows settle in 100 ms. For the bar window, an icon never seen drawn waits 1 s, one
// drawn 0.6 s ago waits the remaining 400 ms, and one drawn long ago waits 100 ms.
TEST_F(CaptureRunTest, SettleTimesFollowWhenTheIconWasFirstDrawn) {
    struct Case {
        std::string name;
        CaptureSource source;
        std::optional<Duration> drawnAgo;
        Duration settle;
    };
    const std::vector<Case> cases = {
        {"status windows, drawn this instant", CaptureSource::statusWindows(false), Duration{0},
         milliseconds(100)},
        {"bar window, never seen drawn", CaptureSource::menubarWindow(), std::nullopt, seconds(1)},
        {"bar window, drawn 0.6 s ago", CaptureSource::menubarWindow(), milliseconds(600), milliseconds(400)},
        {"bar window, drawn long ago", CaptureSource::menubarWindow(), seconds(30), milliseconds(100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(27, c.source);
        // Moving 60 s ahead keeps now() minus 30 s after the clock's start.
        advance(seconds(60));
        std::optional<Instant> drawn;
        if (c.drawnAgo) {
            drawn = now() - *c.drawnAgo;
        }
        EXPECT_EQ(coordinator->settleTime(MenuBarItemKey{"com.example.weather", "idx:0"}, drawn), c.settle);
    }
}

// The deadline is the settle time plus 3 s: 300 ms settle gives 3300 ms, no settle gives 3000 ms.
// A job ending at 500 ms beats it and reports its own problem.
TEST_F(CaptureRunTest, TheFirstOfTheJobAndItsDeadlineAnswersAndTheJobIsNeverCancelled) {
    struct Case {
        std::string name;
        Duration settle;
        Duration jobTime;
        Duration answeredAfter;
        std::optional<std::string> problem;
    };
    // The fixture's job reports this problem and takes no pictures, so the report's glyphs stay
    // empty whichever side wins.
    next.problem = "the job's own";
    pictures = false;
    const std::vector<Case> cases = {
        {"a 0.3 s settle job taking 5 s", milliseconds(300), seconds(5), milliseconds(3300),
         "timed out after 3300 ms"},
        {"a job without settle time that hangs", Duration{0}, seconds(60), seconds(3),
         "timed out after 3000 ms"},
        {"a job ending in 0.5 s", Duration{0}, milliseconds(500), milliseconds(500), "the job's own"},
    };
    make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        jobsEnded = 0;
        raced.reset();
        jobTime = c.jobTime;
        Job job;
        job.settle = c.settle;
        const Instant started = now();
        const std::size_t tasksBefore = runtime().tasks().liveCount();
        spawn(race(this, job));
        // One millisecond before the expected answer nothing has arrived; at the exact instant it
        // has.
        advance(c.answeredAfter - milliseconds(1));
        EXPECT_FALSE(raced.has_value());
        advance(milliseconds(1));
        ASSERT_TRUE(raced.has_value());
        EXPECT_EQ(*racedAt - started, c.answeredAfter);
        // The loser of a time-out, the job, runs on; the timer a job beat is gone at once.
        runUntilIdle();
        // After a time-out the job is still alive, so one extra task remains; when the job wins,
        // its timer is already gone.
        EXPECT_EQ(runtime().tasks().liveCount(), tasksBefore + (c.jobTime > c.answeredAfter ? 1 : 0));
        EXPECT_EQ(raced->problem, c.problem);
        EXPECT_TRUE(raced->glyphs.empty());
        // The job runs on to its end; a late report changes nothing.
        advance(c.jobTime);
        EXPECT_EQ(jobsEnded, 1);
        EXPECT_EQ(raced->problem, c.problem);
    }
}

// During the job, the fixture's readings show one active capture and each item in flight once.
// Afterwards both are back to empty, the glyph is stored, the capture date is set and the images
// revision is 1.
TEST_F(CaptureRunTest, ARunHoldsItsIconsWhileTheJobRunsAndStoresWhatItPictured) {
    make();
    jobTime = seconds(1);
    const std::vector<MenuBarItem> items = twoApps();
    EXPECT_EQ(run(items), 2);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(activeDuringJob, 1);
    EXPECT_EQ(inFlightDuringJob.at(items[0].id), 1);
    EXPECT_EQ(inFlightDuringJob.at(items[1].id), 1);
    EXPECT_EQ(coordinator->activeCaptures(), 0);
    EXPECT_TRUE(coordinator->inFlight().empty());
    EXPECT_TRUE(cache->glyph(items[0].id).has_value());
    EXPECT_TRUE(coordinator->lastCaptureDate().has_value());
    EXPECT_EQ(images->revision(), 1);
}

TEST_F(CaptureRunTest, RunsThatLeaveNothingToPictureReturnZeroAndChangeNothing) {
    struct Case {
        std::string name;
        std::function<std::vector<MenuBarItem>()> items;
    };
    // Each row leaves nothing to picture: a Control Center item with that identifier, the
    // program's own icon, or no screen with a display number. Each returns 0 with no job, no
    // summary line and no problem.
    const std::vector<Case> cases = {
        {"a system item never pictured",
         [] {
             MenuBarItem item = testing::catalogItem("com.apple.controlcenter", 1, 0, 300);
             item.axIdentifier = "com.apple.menuextra.user";
             return std::vector<MenuBarItem>{item};
         }},
        {"an icon of the program itself",
         [this] {
             return std::vector<MenuBarItem>{
                 testing::catalogItem("com.velmorn.ombrix", world->ownPID(), 0, 300)};
         }},
        {"no screen with a bar",
         [this] {
             world->setScreenNumberMissing(world->platform().screens->screens()[0].displayID, true);
             return twoApps();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make();
        jobs.clear();
        log.clear();
        EXPECT_EQ(run(c.items()), 0);
        EXPECT_TRUE(jobs.empty());
        EXPECT_TRUE(captureLines().empty());
        EXPECT_EQ(coordinator->activeCaptures(), 0);
        EXPECT_TRUE(coordinator->inFlight().empty());
        EXPECT_EQ(coordinator->lastProblem(), std::nullopt);
    }
}

// With an index key, a strip glyph of the same fingerprint keeps the bar-window glyph. A different
// width or item count replaces it. An identifier key keeps the old glyph even at another size.
TEST_F(CaptureRunTest, AStripGlyphKeepsAMenubarWindowGlyphOfTheSameSizeButReplacesOneOfAnotherSize) {
    struct Case {
        std::string name;
        std::string discriminator;
        GlyphFingerprint stored;
        GlyphFingerprint fresh;
        bool kept;
    };
    const GlyphFingerprint size22 = GlyphFingerprint::make(1, Size{22, 22});
    const std::vector<Case> cases = {
        {"an index key, same size", "idx:0", size22, size22, true},
        {"an index key, the frame 2 pt wider", "idx:0", size22, GlyphFingerprint::make(1, Size{24, 22}),
         false},
        {"an index key, another item count", "idx:0", size22, GlyphFingerprint::make(2, Size{22, 22}), false},
        {"an identifier key, another size", "id:weather", size22, GlyphFingerprint::make(1, Size{30, 22}),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make();
        MenuBarItem item = testing::catalogItem("com.example.weather", weather, 0, 100);
        item.id.discriminator = c.discriminator;
        // The stored glyph is not from the strip, so isFromDisplayStrip stays false exactly when
        // it is kept.
        cache->store(glyph(c.stored), item.id);
        pictures = false;
        next = Report();
        log.clear();
        CachedGlyph fresh = glyph(c.fresh, true);
        next.glyphs.emplace(item.id, fresh);
        // A kept glyph counts as not pictured: the run returns 0 and records a miss for the item.
        EXPECT_EQ(run({item}), c.kept ? 0 : 1);
        EXPECT_EQ(cache->glyph(item.id)->isFromDisplayStrip, !c.kept);
        EXPECT_EQ(coordinator->misses().contains(item.id), c.kept);
        EXPECT_EQ(log.contains(item.id.logDescription() + " kept its Menubar window glyph"), c.kept);
    }
}

// A miss counts up by one each run, with the drawn width 22. The item never missed has no entry,
// and a run with no misses clears them all.
TEST_F(CaptureRunTest, MissesCountUpRunByRunAndAPictureClearsThem) {
    make();
    const std::vector<MenuBarItem> items = twoApps();
    next.missed = {items[0].id};
    for (int i = 1; i <= 3; ++i) {
        run(items);
        ASSERT_TRUE(coordinator->misses().contains(items[0].id));
        EXPECT_EQ(coordinator->misses().at(items[0].id).count, i);
        EXPECT_EQ(coordinator->misses().at(items[0].id).drawnWidth, 22);
        EXPECT_FALSE(coordinator->misses().contains(items[1].id));
    }
    next.missed.clear();
    run(items);
    EXPECT_TRUE(coordinator->misses().empty());
}

// Made on 15 with hidden status windows allowed. A refusal lowers the source to visible status
// windows: the log line appears once over two runs, and the second job already uses the lowered
// source.
TEST_F(CaptureRunTest, RefusedHiddenWindowsLowerTheSourceOnceForTheRestOfTheProcess) {
    make(15, CaptureSource::statusWindows(true));
    next.hiddenRefused = true;
    run(twoApps());
    run(twoApps());
    EXPECT_EQ(coordinator->source(), CaptureSource::statusWindows(false));
    EXPECT_EQ(log.count([](const LogEntry& e) {
        return e.message.starts_with("a hidden status window was refused");
    }),
              1u);
    EXPECT_EQ(jobs.back().source, CaptureSource::statusWindows(false));
}

// When stillWanted answers false, the run returns 0 with a problem. The counts from the first run
// stay at 1 rather than being cleared, and nothing is cached.
TEST_F(CaptureRunTest, PicturesNoLongerWantedAreDroppedWithoutTouchingTheirMisses) {
    make();
    const std::vector<MenuBarItem> items = twoApps();
    next.missed = {items[0].id, items[1].id};
    run(items);
    next.missed.clear();
    EXPECT_EQ(run(items, false, [] { return false; }), 0);
    EXPECT_EQ(coordinator->lastProblem(), "what was pictured is gone already");
    EXPECT_EQ(coordinator->misses().at(items[0].id).count, 1);
    EXPECT_EQ(coordinator->misses().at(items[1].id).count, 1);
    EXPECT_FALSE(cache->glyph(items[0].id).has_value());
}

// The last problem depends on the outcome. None pictured with a problem gives "a picture failed".
// A brief run with none pictured and only skips gives "items were skipped", while a full one gives
// the first skipped entry. A run that pictured some gives none.
TEST_F(CaptureRunTest, TheSummaryLineAndTheLastProblemFollowTheOutcome) {
    struct Case {
        std::string name;
        bool brief;
        int items;
        int pictured;
        std::optional<std::string> problem;
        std::vector<std::string> skipped;
        std::string line;  // after "capture (test): "; "N" stands for the milliseconds
        std::optional<std::string> lastProblem;
    };
    const std::vector<Case> cases = {
        {"brief, all pictured", true, 3, 3, std::nullopt, {}, "all pictured in 0 ms", std::nullopt},
        {"brief, none pictured, a problem",
         true,
         3,
         0,
         "display 1: declined",
         {},
         "none pictured in 0 ms; a picture failed",
         "a picture failed"},
        {"brief, some pictured",
         true,
         3,
         1,
         std::nullopt,
         {"x not drawn"},
         "some not pictured in 0 ms",
         std::nullopt},
        {"brief, none pictured, skipped",
         true,
         2,
         0,
         std::nullopt,
         {"x not drawn"},
         "none pictured in 0 ms",
         "items were skipped"},
        {"full, 2 of 5 with a problem",
         false,
         5,
         2,
         "display 1: declined",
         {},
         "2 of 5 glyphs (2 template) in 0 ms; display 1 by menubarWindow in 5 ms; display 1: declined",
         std::nullopt},
        {"full, none pictured, skipped",
         false,
         2,
         0,
         std::nullopt,
         {"a not drawn", "b not drawn"},
         "0 of 2 glyphs (0 template) in 0 ms; display 1 by menubarWindow in 5 ms; skipped a not drawn, b not "
         "drawn",
         "a not drawn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make();
        std::vector<MenuBarItem> items;
        for (int i = 0; i < c.items; ++i) {
            // Items share one pid, with indices 0 to N-1, 30 points apart from x 100.
            items.push_back(testing::catalogItem("com.example.weather", weather, i, 100 + 30 * i));
        }
        pictures = false;
        next = Report();
        // next is the report the fixture's job returns; its methods, problem, skipped list and
        // glyphs build the summary line checked below.
        next.methods = {"display 1 by menubarWindow in 5 ms"};
        next.problem = c.problem;
        next.skipped = c.skipped;
        for (int i = 0; i < c.pictured; ++i) {
            next.glyphs.emplace(items[i].id, glyph());
        }
        log.clear();
        EXPECT_EQ(run(items, c.brief), c.pictured);
        EXPECT_EQ(captureLines(), (std::vector<std::string>{"capture (test): " + c.line}));
        EXPECT_EQ(coordinator->lastProblem(), c.lastProblem);
    }
}

// Starting twice still yields one automatic check per scan. Stop clears the deadline and the
// first-seen times, and scans then check nothing. After restarting without permission, no check
// runs even past the old 5 s deadline. Once permission is granted, a scan gives one check and a
// new images revision.
TEST_F(CaptureRunTest, StartArmsOneObservationAndStopEndsItAndTheTimer) {
    make();
    auto checks = [this] {
        return log.count([](const LogEntry& e) { return e.message.starts_with("automatic check"); });
    };
    coordinator->start();
    coordinator->start();
    runUntilIdle();
    log.clear();
    readings->script.push_back(testing::reading(twoApps()));
    catalog->requestScan("test", false);
    runUntilIdle();
    EXPECT_EQ(checks(), 1u);
    // The first reading with drawn icons after a start counts them as drawn a second ago: settled.
    const MenuBarItemKey key = twoApps()[0].id;
    ASSERT_TRUE(coordinator->firstSeenDrawn(key).has_value());
    // With no drawn time passed, the first-seen time recorded at start brings the settle down to
    // kMinimumSettle.
    EXPECT_EQ(coordinator->settleTime(key, std::nullopt), CaptureCoordinator::kMinimumSettle);

    coordinator->armAutomaticCapture(now() + seconds(5));
    coordinator->stop();
    EXPECT_EQ(coordinator->automaticDeadline(), std::nullopt);
    EXPECT_EQ(coordinator->firstSeenDrawn(key), std::nullopt);
    log.clear();
    readings->script.push_back(testing::reading(twoApps()));
    catalog->requestScan("test", false);
    runUntilIdle();
    EXPECT_EQ(checks(), 0u);

    // Started again: the permission is read afresh, the old timer stays gone, and one observation
    // follows the catalog.
    granted = false;
    coordinator->start();
    runUntilIdle();
    log.clear();
    advance(seconds(6));
    EXPECT_EQ(checks(), 0u);
    granted = true;
    const int revision = images->revision();
    readings->script.push_back(testing::reading(twoApps()));
    catalog->requestScan("test", false);
    runUntilIdle();
    EXPECT_EQ(checks(), 1u);
    EXPECT_EQ(images->revision(), revision + 1);
}

// The program's own item is dropped, leaving two targets. The first target's process has two
// catalog items, and its 21.6 by 22.4 frame gives fingerprint 22 by 22. Its status window id, 41,
// comes from the snapshot. The notes target has no window id, and its fingerprint carries only its
// item count.
TEST_F(CaptureRunTest, AJobIsBuiltFromTheCatalogsSnapshotByTheSource) {
    struct Case {
        std::string name;
        int major;
        CaptureSource source;
        bool ownFrames;
        bool competitors;
    };
    const std::vector<Case> cases = {
        {"statusWindows below 26", 15, CaptureSource::statusWindows(true), true, false},
        {"statusWindows on 26", 26, CaptureSource::statusWindows(false), true, true},
        {"menubarWindow on 27", 27, CaptureSource::menubarWindow(), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(c.major, c.source);
        MenuBarItem first = testing::catalogItem("com.example.weather", weather, 0, 100);
        first.appFrame = Rect(100, 0, 21.6, 22.4);
        first.axIdentifier = "weather";
        MenuBarItem second = testing::catalogItem("com.example.weather", weather, 1, 130);
        MenuBarItem other = testing::catalogItem("com.example.notes", notes, 0, 170);
        MenuBarItem own = testing::catalogItem("com.velmorn.ombrix", world->ownPID(), 0, 210);
        MenuBarSnapshot snapshot = testing::reading({first, second, other, own});
        snapshot.statusWindowIDs = {{first.id.description(), 41}};
        // Marking notes unresponsive leaves weather as the only competitor on 26.
        snapshot.unresponsivePIDs = {notes};
        readings->script.push_back(snapshot);
        catalog->requestScan("test", false);
        runUntilIdle();

        // Live frames are asked for, with a 300 ms settle; the job copies both.
        std::optional<Job> job = coordinator->makeJob({first, other, own}, true, milliseconds(300), now());
        ASSERT_TRUE(job.has_value());
        ASSERT_EQ(job->targets.size(), 2u);
        const CaptureCoordinator::Target& target = job->targets[0];
        EXPECT_EQ(target.key, first.id);
        EXPECT_EQ(target.axIdentifier, "weather");
        EXPECT_EQ(target.itemsOfProcess, 2);
        EXPECT_EQ(target.fingerprint, (GlyphFingerprint{2, 22, 22}));
        EXPECT_EQ(target.statusWindowID, 41u);
        EXPECT_EQ(job->targets[1].statusWindowID, std::nullopt);
        EXPECT_EQ(job->targets[1].fingerprint, (GlyphFingerprint{1, std::nullopt, std::nullopt}));
        EXPECT_TRUE(job->useLiveFrames);
        EXPECT_EQ(job->settle, milliseconds(300));
        EXPECT_EQ(job->source, c.source);
        EXPECT_EQ(job->ownFrames.empty(), !c.ownFrames);
        EXPECT_EQ(job->displays.size(), 1u);
        if (c.competitors) {
            // Every app item's pid but the program's own and the unresponsive ones.
            EXPECT_EQ(job->competitorPIDs, (std::set<pid_t>{weather}));
            EXPECT_EQ(job->windowOwner,
                      ItemLayoutMatching::WindowOwner::process(world->pidOf("com.apple.controlcenter")));
        } else {
            EXPECT_TRUE(job->competitorPIDs.empty());
        }
        if (c.source.kind == CaptureSource::Kind::menubarWindow) {
            EXPECT_EQ(job->windowOwner, ItemLayoutMatching::WindowOwner::itemApp());
            EXPECT_TRUE(job->agentPID.has_value());
        }
    }
}

// Here the capture goes through the simulated platform instead of the fixture's job, since make's
// last argument is true. The items are built from the frames the drawn-items reader returns for
// weather and notes.
TEST_F(CaptureRunTest, ARunThroughTheSimulatedCaptureStoresTheDrawnIconsPictures) {
    make(27, CaptureSource::menubarWindow(), WorldBuilder(), true);
    const Platform platform = world->platform();
    std::optional<DrawnSnapshot> drawn = DrawnItemsReader::read(platform.accessibility, *platform.workspace,
                                                                false, DrawnItemsReader::kTimeout);
    ASSERT_TRUE(drawn.has_value());
    std::vector<MenuBarItem> items;
    for (const DrawnItem& d : drawn->items) {
        if (d.pid == weather || d.pid == notes) {
            MenuBarItem item = testing::catalogItem(
                d.pid == weather ? "com.example.weather" : "com.example.notes", d.pid, 0);
            item.drawnFrame = d.frame;
            item.appFrame = d.frame;
            items.push_back(item);
        }
    }
    ASSERT_EQ(items.size(), 2u);
    const uint64_t wakeUps = captureQueue->wakeUps();
    EXPECT_EQ(run(items), 2);
    // The reads and the pictures ran on the capture queue, not in the main loop's turn.
    EXPECT_EQ(captureQueue->wakeUps(), wakeUps + 1);
    EXPECT_TRUE(cache->glyph(items[0].id).has_value());
    EXPECT_TRUE(cache->glyph(items[1].id).has_value());
    EXPECT_EQ(coordinator->lastProblem(), std::nullopt);
    const std::vector<std::string> lines = captureLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("capture (test): 2 of 2 glyphs (")) << lines[0];
}

}  // namespace capture_run_test
}  // namespace
}  // namespace ombrix
