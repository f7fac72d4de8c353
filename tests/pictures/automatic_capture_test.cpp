// The automatic capture check on the virtual clock: when icons are pictured after a reading, the one
// timer, the failure back-off, which icons are candidates, the watch of the reading and the Screen
// Recording permission, and the hourly prune of the picture cache.
#include <gtest/gtest.h>

#include "capture_fixture.h"

namespace ombrix {
namespace {
namespace automatic_capture_test {

using Target = CaptureCoordinator::Target;

class AutomaticCaptureTest : public testing::CaptureFixture {
protected:
    // Number of log lines that logLines finds for "automatic check"; tests compare it before and
    // after a step to see whether a check ran.
    std::size_t checks() { return logLines("automatic check"); }
};

// Trace: the first pass starts at t0, so the next cannot start before t0+15 s. c first appears at
// t0+5 and settles at t0+6, but the timer that fires at 6 re-arms to t0+15. d appears at T, and e
// at T+0.3 s, which is `later`. The timer at T+1 finds e unsettled and re-arms to later+1, so one
// job takes both.
TEST_F(AutomaticCaptureTest, IconsArePicturedASecondAfterTheyAreFirstDrawnAndPassesComeAtMostEvery15s) {
    begin();
    const MenuBarItem a = weatherIcon("a", 100);
    const MenuBarItem b = weatherIcon("b", 130);
    const MenuBarItem c = weatherIcon("c", 160);
    const MenuBarItem d = weatherIcon("d", 190);
    const MenuBarItem e = weatherIcon("e", 220);
    const Instant t0 = now();

    // The first reading with drawn icons after a start counts them drawn a second ago.
    publish({a, b});
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(targetKeys(jobs[0]), (std::vector<MenuBarItemKey>{a.id, b.id}));
    // No deadline, because every drawn icon was just pictured and nothing is waiting.
    EXPECT_EQ(coordinator->nextAutomatic(), t0 + seconds(15));
    EXPECT_EQ(coordinator->automaticDeadline(), std::nullopt);

    // An icon first drawn 5 s later has settled at 6 s, but the pass of 0 s holds the next to 15 s.
    advance(seconds(5));
    publish({a, b, c});
    EXPECT_EQ(coordinator->automaticDeadline(), t0 + seconds(6));
    advance(seconds(1));
    EXPECT_EQ(jobs.size(), 1u);
    EXPECT_EQ(coordinator->automaticDeadline(), t0 + seconds(15));
    // This brings the clock to t0+15 s minus 1 ms, one millisecond short of the spacing. The next
    // step fires the pass that takes only c.
    advance(seconds(9) - milliseconds(1));
    EXPECT_EQ(jobs.size(), 1u);
    advance(milliseconds(1));
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(targetKeys(jobs[1]), (std::vector<MenuBarItemKey>{c.id}));

    // Two icons first seen 0.3 s apart: one pass, 1 s after the later one.
    advance(seconds(20));
    publish({a, b, c, d});
    const Instant later = now() + milliseconds(300);
    advance(milliseconds(300));
    publish({a, b, c, d, e});
    // The timer for the first fires at its instant and finds the second still settling.
    advance(milliseconds(700));
    EXPECT_EQ(coordinator->automaticDeadline(), later + seconds(1));
    advance(milliseconds(299));
    EXPECT_EQ(jobs.size(), 2u);
    advance(milliseconds(1));
    ASSERT_EQ(jobs.size(), 3u);
    EXPECT_EQ(jobStarts[2], later + seconds(1));
    EXPECT_EQ(targetKeys(jobs[2]), (std::vector<MenuBarItemKey>{d.id, e.id}));
}

// While an item is being opened, the check logs that it waits and re-arms 2 s ahead instead of
// starting a job. Clearing the flag before the re-armed check lets that check start the job.
TEST_F(AutomaticCaptureTest, ABusyCoordinatorLooksAgainTwoSecondsLater) {
    begin();
    openerBusy = true;
    publish({weatherIcon("a", 100)});
    EXPECT_TRUE(jobs.empty());
    EXPECT_EQ(logLines("automatic capture waits: an item is being opened"), 1u);
    EXPECT_EQ(coordinator->automaticDeadline(), now() + seconds(2));
    openerBusy = false;
    advance(seconds(2));
    EXPECT_EQ(jobs.size(), 1u);
}

// `next` is measured from the pass's start, and each job takes 0.5 s. Only a pass that stores no
// picture and leaves a problem moves the next pass out. 60.5 s equals a minute after the
// half-second job ends. A problem with stored pictures, or no pictures and no problem, keeps the
// 15 s spacing.
TEST_F(AutomaticCaptureTest, APassThatStoresNothingAndLeavesAProblemHoldsTheNextForAMinute) {
    struct Case {
        std::string name;
        bool pictured;
        std::optional<std::string> problem;
        Duration next;  // after the pass's start
    };
    for (const Case& c : {Case{"nothing stored, a problem", false, "display 1 failed", seconds(60.5)},
                          Case{"nothing stored, no problem", false, std::nullopt, seconds(15)},
                          Case{"stored with a problem", true, "display 2 failed", seconds(15)}}) {
        SCOPED_TRACE(c.name);
        begin();
        pictures = c.pictured;
        next.problem = c.problem;
        jobTime = milliseconds(500);
        const Instant start = now();
        publish({weatherIcon("a", 100)});
        // Advancing by the job's length lets the single job end, so nextAutomatic reflects how the
        // pass finished.
        advance(jobTime);
        EXPECT_EQ(jobsEnded, 1);
        EXPECT_EQ(coordinator->nextAutomatic(), start + c.next);
        // The fixture object is shared by every case, so the job list and end count are reset here
        // by hand.
        jobs.clear();
        jobsEnded = 0;
    }
}

// Arming keeps only the earliest instant: 5 s then 2 s leaves 2 s, and a later 9 s is ignored.
// Firing at 2 s runs exactly one check and clears the deadline. The later instants never fire on
// their own.
TEST_F(AutomaticCaptureTest, TheOneTimerKeepsTheEarliestInstantAndEndsWithStopOrItsCoordinator) {
    begin();
    const Instant t = now();
    coordinator->armAutomaticCapture(t + seconds(5));
    EXPECT_EQ(coordinator->automaticDeadline(), t + seconds(5));
    coordinator->armAutomaticCapture(t + seconds(2));
    EXPECT_EQ(coordinator->automaticDeadline(), t + seconds(2));
    coordinator->armAutomaticCapture(t + seconds(9));
    EXPECT_EQ(coordinator->automaticDeadline(), t + seconds(2));
    const std::size_t before = checks();
    advance(seconds(2));
    EXPECT_EQ(checks(), before + 1);
    EXPECT_EQ(coordinator->automaticDeadline(), std::nullopt);
    advance(seconds(10));
    EXPECT_EQ(checks(), before + 1);  // the cancelled timers never fire

    // stop() drops the armed timer, so 2 s later no check has run.
    coordinator->armAutomaticCapture(now() + seconds(1));
    coordinator->stop();
    EXPECT_EQ(coordinator->automaticDeadline(), std::nullopt);
    advance(seconds(2));
    EXPECT_EQ(checks(), before + 1);

    // runUntilIdle lets any check caused by start() finish before `started` is read. The count
    // then isolates the timer armed just before the coordinator is destroyed.
    coordinator->start();
    runUntilIdle();
    const std::size_t started = checks();
    coordinator->armAutomaticCapture(now() + seconds(1));
    coordinator.reset();
    advance(seconds(2));
    EXPECT_EQ(checks(), started);
}

// A count of zero or less gives no wait. A count of 1 gives 600 s, and each further miss doubles
// it, so a count of 6 gives 600·2⁵ = 19200 s. A count of 7 would give 38400 s but is held at 21600
// s (six hours). Counts of 31, 32, 40 and 1<<30 check that the cap holds where a plain 32-bit
// shift would overflow.
TEST_F(AutomaticCaptureTest, FailedIconsBackOffFromTenMinutesDoublingToSixHours) {
    const std::vector<std::pair<int, double>> waits = {{-1, 0},     {0, 0},      {1, 600},        {2, 1200},
                                                       {3, 2400},   {6, 19200},  {7, 21600},      {31, 21600},
                                                       {32, 21600}, {40, 21600}, {1 << 30, 21600}};
    for (const auto& [count, wait] : waits) {
        EXPECT_EQ(CaptureCoordinator::backOff(count), seconds(wait)) << count;
    }
}

// One miss gives a 600 s back-off, so the icon is skipped at 599 s and taken at 600 s. A width
// change of 2 pt (22 to 24) retakes it after only 20 s, but 0.8 pt (22 to 22.8) does not. Taking
// the icon again removes its miss record.
TEST_F(AutomaticCaptureTest, AMissedIconWaitsOutItsBackOffUnlessItsWidthChangesByMoreThanAPoint) {
    struct Case {
        std::string name;
        Duration after;
        double width;
        bool taken;
    };
    for (const Case& c :
         {Case{"599 s after one miss", seconds(599), 22, false},
          Case{"600 s after one miss", seconds(600), 22, true}, Case{"22 to 24 pt", seconds(20), 24, true},
          Case{"22 to 22.8 pt", seconds(20), 22.8, false}}) {
        SCOPED_TRACE(c.name);
        begin();
        const MenuBarItem a = weatherIcon("a", 100);
        // This makes the fake job report `a` as not pictured, so the coordinator records a miss at
        // its drawn width of 22.
        next.missed = {a.id};
        publish({a});
        ASSERT_EQ(jobs.size(), 1u);
        ASSERT_TRUE(coordinator->misses().contains(a.id));
        EXPECT_EQ(coordinator->misses().at(a.id).count, 1);
        EXPECT_EQ(coordinator->misses().at(a.id).drawnWidth, 22);
        // With nothing reported missed, the retry stores a picture and the miss record is dropped.
        next.missed.clear();
        advance(c.after);
        MenuBarItem moved = a;
        moved.drawnFrame->size.width = c.width;
        publish({moved});
        EXPECT_EQ(jobs.size(), c.taken ? 2u : 1u);
        EXPECT_EQ(coordinator->misses().contains(a.id), !c.taken);
        jobs.clear();
    }
}

TEST_F(AutomaticCaptureTest, CandidatesLackAUsablePictureAndAreNeitherHiddenNorQuiet) {
    const CaptureSource barWindow = CaptureSource::menubarWindow();
    const CaptureSource on26 = CaptureSource::statusWindows(false);
    const CaptureSource below26 = CaptureSource::statusWindows(true);
    struct Case {
        std::string name;
        CaptureSource source;
        // Sets up the icon, its reading and what the coordinator is told before the reading.
        std::function<void(AutomaticCaptureTest&, MenuBarItem&, MenuBarSnapshot&)> setUp;
        bool taken;
    };
    // Replaces the icon with a catalog item of the weather owner. When a width is given, it also
    // sets the app frame to that width at x 100, 22 high.
    const auto indexed = [](AutomaticCaptureTest& t, MenuBarItem& item, std::optional<double> width) {
        item = testing::catalogItem("com.example.weather", t.weather, 0, 100);
        if (width) {
            item.appFrame = Rect(100, 0, *width, 22);
        }
    };
    // 21600 s is exactly six hours and still counts as usable, while 21601 s is stale. For the
    // idx: icons, a width drift of 2 pt past the fingerprint's 22 is retaken and 0.8 pt is not.
    // Hidden owners match in any letter case, but are skipped only on the bar window while hiding
    // is active. Quiet owners and the program's own icons are never taken. An undrawn icon is
    // taken only on below26, and only when the reading lists its status window.
    const std::vector<Case> cases = {
        {"a picture exactly 6 h old", barWindow,
         [](auto& t, auto& item, auto&) { t.storePicture(item.id, seconds(21600)); }, false},
        {"a picture 6 h and 1 s old", barWindow,
         [](auto& t, auto& item, auto&) { t.storePicture(item.id, seconds(21601)); }, true},
        {"an idx: icon whose app's icon count changed, pictured a second ago", barWindow,
         [&](auto& t, auto& item, auto&) {
             indexed(t, item, std::nullopt);
             t.storePicture(item.id, seconds(1), GlyphFingerprint{2, std::nullopt, std::nullopt});
         },
         true},
        {"an idx: icon 2 pt wider than when pictured", barWindow,
         [&](auto& t, auto& item, auto&) {
             indexed(t, item, 24);
             t.storePicture(item.id, seconds(1), GlyphFingerprint{1, 22, 22});
         },
         true},
        {"an idx: icon 0.8 pt wider than when pictured", barWindow,
         [&](auto& t, auto& item, auto&) {
             indexed(t, item, 22.8);
             t.storePicture(item.id, seconds(1), GlyphFingerprint{1, 22, 22});
         },
         false},
        {"a hidden owner on the bar window while hiding is active", barWindow,
         [](auto& t, auto&, auto&) {
             t.hidingEngaged = true;
             t.hiddenOwners = {"COM.EXAMPLE.WEATHER"};
         },
         false},
        {"a hidden owner on the bar window while hiding is off", barWindow,
         [](auto& t, auto&, auto&) { t.hiddenOwners = {"com.example.weather"}; }, true},
        {"a hidden owner on status windows while hiding is active", on26,
         [](auto& t, auto&, auto&) {
             t.hidingEngaged = true;
             t.hiddenOwners = {"com.example.weather"};
         },
         true},
        {"a quiet owner", on26,
         [](auto& t, auto&, auto&) {
             t.quiet = true;
             t.hiddenOwners = {"com.example.weather"};
         },
         false},
        {"an undrawn icon with its status window below 26", below26,
         [](auto&, auto& item, auto& snapshot) {
             item.drawnFrame.reset();
             snapshot.statusWindowIDs[item.id.description()] = 7;
         },
         true},
        {"an undrawn icon without its status window below 26", below26,
         [](auto&, auto& item, auto&) { item.drawnFrame.reset(); }, false},
        {"an undrawn icon with its status window on 26", on26,
         [](auto&, auto& item, auto& snapshot) {
             item.drawnFrame.reset();
             snapshot.statusWindowIDs[item.id.description()] = 7;
         },
         false},
        {"an icon of the program itself", barWindow,
         [this](auto&, auto& item, auto&) { item.pid = world->ownPID(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The setUp lambdas set these fields on the shared fixture, so each case starts from
        // hiding off, not quiet, and no hidden owners.
        hidingEngaged = false;
        quiet = false;
        hiddenOwners.clear();
        // The first argument follows the source: 27 for the bar window, 26 for on26 and 15 for
        // below26, matching the "on 26" and "below 26" in the case names.
        begin(c.source == barWindow ? 27 : c.source == on26 ? 26 : 15, c.source);
        MenuBarItem item = weatherIcon("a", 100);
        MenuBarSnapshot snapshot;
        c.setUp(*this, item, snapshot);
        snapshot.items = {item};
        // The reading is marked stable, because an unstable reading arms nothing.
        snapshot.isStable = true;
        publishReading(snapshot);
        EXPECT_EQ(jobs.size(), c.taken ? 1u : 0u);
        jobs.clear();
    }
}

// Neither an unstable reading nor a reading taken without permission starts a job or leaves a
// timer armed.
TEST_F(AutomaticCaptureTest, AnUnstableReadingOrAMissingPermissionArmsNothing) {
    begin();
    publishReading(testing::reading({weatherIcon("a", 100)}, false));
    setGranted(false);
    publish({weatherIcon("a", 100)});
    EXPECT_TRUE(jobs.empty());
    EXPECT_EQ(coordinator->automaticDeadline(), std::nullopt);
}

// A revoke and a grant made before the watch runs reach it as one change. The watch runs one check
// and forgets no picture.
TEST_F(AutomaticCaptureTest, ChangesBeforeTheWatchRunsFoldIntoOneCheckAndNoneAfterStop) {
    begin();
    publish({weatherIcon("a", 100)});
    std::size_t before = checks();
    setGranted(false);
    setGranted(true);
    runUntilIdle();
    EXPECT_EQ(checks(), before + 1);
    EXPECT_EQ(logLines("forgot every captured glyph"), 0u);

    // After stop(), permission and reading changes run no check, arm no timer and forget nothing,
    // even across 20 s.
    coordinator->stop();
    before = checks();
    setGranted(false);
    publish({weatherIcon("b", 100)});
    advance(seconds(20));
    EXPECT_EQ(checks(), before);
    EXPECT_EQ(logLines("forgot every captured glyph"), 0u);
    EXPECT_EQ(coordinator->automaticDeadline(), std::nullopt);
}

// Revoking clears the misses, the last capture date and the cache, and logs this once even when
// revoked twice. A later grant only raises the images revision by one, without forgetting again.
TEST_F(AutomaticCaptureTest, ARevocationForgetsEveryPictureOnceAndAGrantOnlyRedraws) {
    begin();
    const MenuBarItem a = weatherIcon("a", 100);
    const MenuBarItem b = weatherIcon("b", 130);
    next.missed = {b.id};
    publish({a, b});
    ASSERT_TRUE(coordinator->lastCaptureDate().has_value());
    ASSERT_FALSE(coordinator->misses().empty());
    ASSERT_FALSE(cache->storedKeys().empty());

    setGranted(false);
    runUntilIdle();
    setGranted(false);
    runUntilIdle();
    EXPECT_EQ(logLines("forgot every captured glyph: Screen Recording was revoked"), 1u);
    EXPECT_TRUE(coordinator->misses().empty());
    EXPECT_EQ(coordinator->lastCaptureDate(), std::nullopt);
    EXPECT_TRUE(cache->storedKeys().empty());

    const int revision = images->revision();
    next.missed.clear();
    setGranted(true);
    runUntilIdle();
    EXPECT_EQ(images->revision(), revision + 1);
    EXPECT_EQ(logLines("forgot every captured glyph"), 1u);
}

// The first reading prunes at once. secondProcess survives although its owner differs in letter
// case and carries an @pid suffix. knownHelper survives because the known catalog holds the owner
// identifier com.example.Helper, again in another case. gone is dropped, and neverPictured is
// dropped even though its owner has an icon on the bar.
TEST_F(AutomaticCaptureTest, ThePictureCacheIsPrunedHourlyOfOwnersTheProgramNoLongerKnows) {
    begin();
    const MenuBarItemKey secondProcess{"Com.Example.Weather@pid4242", "id:x"};
    const MenuBarItemKey knownHelper{"com.example.helper", "id:y"};
    const MenuBarItemKey gone{"com.example.gone", "id:z"};
    const MenuBarItemKey neverPictured{"com.apple.controlcenter", "id:com.apple.menuextra.user"};
    // The suite's owner is remembered by its items' owner identifiers only.
    MenuBarItem suite = testing::catalogItem("com.example.suite", 999, 0);
    suite.owner.bundleID = "com.example.Helper";
    known->merge({suite}, Runtime::current().clock().date());
    for (const MenuBarItemKey& key : {secondProcess, knownHelper, gone, neverPictured}) {
        storePicture(key, seconds(1));
    }
    MenuBarItem control = testing::catalogItem("com.apple.controlcenter", weather, 0, 300);
    const std::vector<MenuBarItem> bar = {weatherIcon("a", 100), control};
    const Instant t0 = now();
    publish(bar);
    EXPECT_EQ(coordinator->lastPrune(), t0);
    EXPECT_TRUE(cache->glyph(secondProcess).has_value());
    EXPECT_TRUE(cache->glyph(knownHelper).has_value());
    EXPECT_FALSE(cache->glyph(gone).has_value());
    EXPECT_FALSE(cache->glyph(neverPictured).has_value());

    // `gone` is stored again to see when the next prune removes it: not at 59 minutes, but at 60
    // minutes after the last prune.
    storePicture(gone, seconds(1));
    advance(std::chrono::minutes(59));
    publish(bar);
    EXPECT_EQ(coordinator->lastPrune(), t0);
    EXPECT_TRUE(cache->glyph(gone).has_value());
    advance(std::chrono::minutes(1));
    publish(bar);
    EXPECT_EQ(coordinator->lastPrune(), t0 + std::chrono::minutes(60));
    EXPECT_FALSE(cache->glyph(gone).has_value());
    // Nothing left to prune: the prune still counts.
    advance(std::chrono::minutes(60));
    publish(bar);
    EXPECT_EQ(coordinator->lastPrune(), t0 + std::chrono::minutes(120));
    EXPECT_TRUE(cache->glyph(secondProcess).has_value());
}

}  // namespace automatic_capture_test
}  // namespace
}  // namespace ombrix
