// The two moments the coordinator pictures icons that are known to be drawn, on the virtual clock: the
// icons of an app whose icon was just opened, and the icons hiding is about to hide (at most 200 ms).
#include <gtest/gtest.h>

#include "capture_fixture.h"

namespace ombrix {
namespace {

using Keys = std::set<std::string>;
using KeyList = std::vector<MenuBarItemKey>;

// Adds to the capture fixture two coroutine wrappers and a bar setup for the two capture moments:
// opening an icon and hiding icons. The wrappers record when each call returned.
class CaptureMomentsTest : public testing::CaptureFixture {
public:
    // Sets `openEnded` only after `captureOpenedItem` returns. A test can then tell an open that
    // returned having pictured nothing from one that is still waiting.
    static Task<void> open(CaptureMomentsTest* test, MenuBarItem item, std::optional<Instant> drawnAt,
                           bool isSystemItem) {
        co_await test->coordinator->captureOpenedItem(std::move(item), drawnAt, isSystemItem);
        test->openEnded = true;
    }
    // Writes the virtual clock's time at return into `*ended`, so a test can compare it with the
    // request time, for example `t0 + 250 ms`.
    static Task<void> hide(CaptureMomentsTest* test, Keys owners, Keys keys, std::optional<Instant>* ended) {
        co_await test->coordinator->captureBeforeHiding(std::move(owners), std::move(keys));
        *ended = Runtime::current().clock().now();
    }
    // Started on `major`, the automatic capture held back (an open is in progress), over `bar`.
    void over(int major, std::vector<MenuBarItem> bar) {
        // `begin` rebuilds the world and coordinator each time, so every case starts clean. The
        // capture source is the version's own.
        begin(major, CaptureSource::of(OSVersionFlags(OSVersion{major, 0, 0})));
        // With the opener busy, the coordinator's automatic capture is held back. The publish
        // below therefore starts no job, and every job a test sees comes from the moment under
        // test.
        openerBusy = true;
        publish(std::move(bar));
    }
    // Unlike `weatherIcon`, this sets no `axIdentifier`. Only the key's discriminator names the
    // icon.
    MenuBarItem notesIcon(const std::string& name, std::optional<double> x) {
        MenuBarItem item = testing::catalogItem("com.example.notes", notes, 0, x);
        // The discriminator "id:" + name is what lets keys written out as `{"com.example.weather",
        // "id:a"}` equal these icons' ids.
        item.id.discriminator = "id:" + name;
        return item;
    }

    bool openEnded = false;
};

TEST_F(CaptureMomentsTest, AnOpenedIconsAppIsPicturedWhereItsPicturesAreMissingOrOld) {
    struct Case {
        std::string name;
        int major;
        std::function<void(CaptureMomentsTest&, MenuBarItem& opened, std::vector<MenuBarItem>& bar)> setUp;
        std::function<KeyList(const MenuBarItem& opened, const std::vector<MenuBarItem>& bar)> targets;
        std::string reason;
    };
    // The expected targets when every icon on the bar, in bar order, is pictured.
    const auto all = [](const MenuBarItem&, const std::vector<MenuBarItem>& bar) {
        KeyList keys;
        for (const MenuBarItem& item : bar) {
            keys.push_back(item.id);
        }
        return keys;
    };
    const std::vector<Case> cases = {
        {"siblings pictured 600 s and 601 s ago", 27,
         [](auto& t, auto&, auto& bar) {
             // A picture exactly 600 s old counts as fresh and one 601 s old as old. So the
             // targets are the unpictured bar[0] and the stale bar[2].
             t.storePicture(bar[1].id, seconds(600));
             t.storePicture(bar[2].id, seconds(601));
         },
         [](const auto&, const auto& bar) {
             return KeyList{bar[0].id, bar[2].id};
         },
         "revealed com.example.weather"},
        {"idx: siblings 2 pt and 1 pt wider than pictured", 27,
         [](auto& t, auto& opened, auto& bar) {
             // Icons are 22, 23 and 24 pt wide, while each 60 s old picture is 22 pt wide. A 1 pt
             // difference is tolerated and a 2 pt one is retaken, so only bar[2] is a target.
             for (int i = 0; i < 3; ++i) {
                 bar[i] = testing::catalogItem("com.example.weather", t.weather, i, 100 + 30 * i);
                 bar[i].appFrame = Rect(100 + 30 * i, 0, 22 + i, 22);
                 t.storePicture(bar[i].id, seconds(60), GlyphFingerprint{3, 22, 22});
             }
             // `bar` was replaced above, so `opened` must be taken again from the new bar[0].
             opened = bar[0];
         },
         [](const auto&, const auto& bar) { return KeyList{bar[2].id}; }, "revealed com.example.weather"},
        {"below 26 the opened icon with an old picture is not retaken", 15,
         [](auto& t, auto& opened, auto&) { t.storePicture(opened.id, seconds(7200)); },
         [](const auto&, const auto& bar) {
             // On 15 the opened bar[0] keeps its 7200 s old picture. Only its unpictured siblings
             // are targets.
             return KeyList{bar[1].id, bar[2].id};
         },
         "revealed com.example.weather"},
        {"on 26 other apps' icons held hidden join", 26,
         [](auto& t, auto&, auto& bar) {
             bar.push_back(t.notesIcon("n", 200));
             // The owner is written in capitals, yet the Notes icon still joins the run, so the
             // test expects owner names to match regardless of case.
             t.hiddenOwners = {"COM.EXAMPLE.NOTES"};
         },
         all, "revealed com.example.weather"},
        {"on 26 an icon held hidden by its key names no app", 26,
         [](auto& t, auto&, auto& bar) {
             bar.push_back(t.notesIcon("n", 200));
             // Holding an icon by its key rather than by its owner changes the log's reason to the
             // nameless "revealed an item".
             t.heldKeys = {bar.back().id.description()};
         },
         all, "revealed an item"},
        {"on 27 other apps' hidden icons stay out", 27,
         [](auto& t, auto&, auto& bar) {
             bar.push_back(t.notesIcon("n", 200));
             // On 27 the bar window is used, and another app's hidden icons stay out even with the
             // owner in its exact case.
             t.hiddenOwners = {"com.example.notes"};
         },
         [](const auto&, const auto& bar) {
             return KeyList{bar[0].id, bar[1].id, bar[2].id};
         },
         "revealed com.example.weather"},
        {"an opened icon the reading missed stays a target", 27,
         [](auto& t, auto& opened, auto&) { opened = t.weatherIcon("new", 250); },
         [](const auto& opened, const auto& bar) {
             // The opened icon is missing from the reading but is still appended as the last
             // target.
             return KeyList{bar[0].id, bar[1].id, bar[2].id, opened.id};
         },
         "revealed com.example.weather"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own world on its own version. Jobs, hidden owners and held keys are
        // cleared by hand at the end of the loop because they live on the fixture.
        begin(c.major, CaptureSource::of(OSVersionFlags(OSVersion{c.major, 0, 0})));
        std::vector<MenuBarItem> bar = {weatherIcon("a", 100), weatherIcon("b", 130), weatherIcon("c", 160)};
        MenuBarItem opened = bar[0];
        c.setUp(*this, opened, bar);
        openerBusy = true;
        publish(bar);
        // Clearing the log drops anything from setup, so exactly one capture line, from this open,
        // is expected.
        log.clear();
        // Drawn 5 s earlier, well over a second ago, so no wait for the bar window delays the job.
        spawn(open(this, opened, now() - seconds(5), false));
        runUntilIdle();
        // `jobTime` is 0, so 100 ms covers the 100 ms settle the job is asked for.
        advance(milliseconds(100));
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_EQ(targetKeys(jobs[0]), c.targets(opened, bar));
        EXPECT_EQ(jobs[0].settle, milliseconds(100));
        const std::vector<std::string> lines = captureLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].starts_with("capture (" + c.reason + "): ")) << lines[0];
        jobs.clear();
        hiddenOwners.clear();
        heldKeys.clear();
    }
}

TEST_F(CaptureMomentsTest, ASystemItemsOpenIsPicturedUnderNoNameWithTheBriefOutcome) {
    // A system item opened with no drawn time is logged as "revealed an item". Its outcome is the
    // brief form, with the run's length in ms.
    over(27, {weatherIcon("a", 100)});
    spawn(open(this, weatherIcon("a", 100), std::nullopt, true));
    runUntilIdle();
    advance(seconds(1));
    EXPECT_EQ(captureLines(), (std::vector<std::string>{"capture (revealed an item): all pictured in 0 ms"}));
}

TEST_F(CaptureMomentsTest, OnTheBarWindowAnOpenedIconIsPicturedASecondAfterItWasDrawn) {
    struct Case {
        std::string name;
        int major;
        Duration drawnAgo;
        Duration startsAfter;
    };
    // On 27 the job starts so that its 100 ms settle ends one second after the drawing. Drawn 300
    // ms before the request, it starts 600 ms after it, settles until 700 ms, which is drawn +
    // 1000 ms. An old drawing starts at once, and on 26 (status windows) there is no wait.
    for (const Case& c : {Case{"27, drawn 0.3 s ago", 27, milliseconds(300), milliseconds(600)},
                          Case{"27, drawn long ago", 27, seconds(10), Duration{0}},
                          Case{"26, drawn this instant", 26, Duration{0}, Duration{0}}}) {
        SCOPED_TRACE(c.name);
        over(c.major, {weatherIcon("a", 100)});
        const Instant asked = now();
        spawn(open(this, weatherIcon("a", 100), asked - c.drawnAgo, false));
        runUntilIdle();
        advance(seconds(2));
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_EQ(jobStarts[0] - asked, c.startsAfter);
        EXPECT_EQ(jobs[0].settle, milliseconds(100));
        jobs.clear();
        jobStarts.clear();
    }
}

TEST_F(CaptureMomentsTest, AnOpenCancelledWhileItWaitsOrAStoppedCoordinatorPicturesNothing) {
    over(27, {weatherIcon("a", 100)});
    // Drawn at this instant on 27, so the open waits about 0.9 s before any job. The cancel lands
    // inside that wait.
    TaskHandle waiting = spawn(open(this, weatherIcon("a", 100), now(), false));
    runUntilIdle();
    waiting.cancel();
    advance(seconds(2));
    EXPECT_TRUE(jobs.empty());

    coordinator->stop();
    // After `stop` the open still returns, which `openEnded` shows, but it starts no job.
    openEnded = false;
    spawn(open(this, weatherIcon("a", 100), std::nullopt, false));
    runUntilIdle();
    advance(seconds(2));
    EXPECT_TRUE(openEnded);
    EXPECT_TRUE(jobs.empty());
}

TEST_F(CaptureMomentsTest, HidingWaitsAtMost200msForItsOwnPicturesAndANewerRequestEndsTheOlderWait) {
    over(27, {weatherIcon("a", 100), notesIcon("n", 200)});
    // Jobs take 1 s, so neither wait can be ended by its own pictures.
    jobTime = seconds(1);
    const Instant t0 = now();
    std::optional<Instant> first;
    std::optional<Instant> second;
    spawn(hide(this, {"com.example.weather"}, {}, &first));
    runUntilIdle();
    advance(milliseconds(50));
    spawn(hide(this, {"com.example.notes"}, {}, &second));
    runUntilIdle();
    // The newer request at 50 ms ends the first wait at once and logs that it lasted 50 ms.
    EXPECT_EQ(first, t0 + milliseconds(50));
    EXPECT_EQ(logLines("before hiding: still capturing after 50 ms; hiding goes ahead"), 1u);
    // The second wait is capped at 200 ms after its own request: not ended at 249 ms, ended at 250
    // ms.
    advance(milliseconds(199));
    EXPECT_FALSE(second.has_value());
    advance(milliseconds(1));
    EXPECT_EQ(second, t0 + milliseconds(250));
    EXPECT_EQ(logLines("before hiding: still capturing after 200 ms; hiding goes ahead"), 1u);
    ASSERT_EQ(jobs.size(), 2u);
    // Each job's `discardAfter` is 600 ms after its own request: t0 + 600 and t0 + 50 + 600.
    EXPECT_EQ(jobs[0].discardAfter, t0 + milliseconds(600));
    EXPECT_EQ(jobs[1].discardAfter, t0 + milliseconds(650));
    EXPECT_FALSE(coordinator->isWaitingBeforeHiding());
    // The pictures go on after the wait and are stored.
    advance(seconds(1));
    EXPECT_EQ(jobsEnded, 2);
    EXPECT_EQ(cache->storedKeys().size(), 2u);
}

TEST_F(CaptureMomentsTest, PicturesDoneIn120msEndTheWaitThenWithoutALogLine) {
    over(27, {weatherIcon("a", 100)});
    // A job done within the 200 ms cap ends the wait exactly when it ends. No "before hiding" line
    // is logged, since that line only reports a wait that ran out.
    jobTime = milliseconds(120);
    const Instant t0 = now();
    std::optional<Instant> ended;
    spawn(hide(this, {"com.example.weather"}, {}, &ended));
    runUntilIdle();
    advance(milliseconds(119));
    EXPECT_FALSE(ended.has_value());
    advance(milliseconds(1));
    EXPECT_EQ(ended, t0 + milliseconds(120));
    EXPECT_EQ(logLines("before hiding"), 0u);
}

TEST_F(CaptureMomentsTest, AWaitEndedByTheControllerLetsHidingGoAheadAtOnce) {
    over(27, {weatherIcon("a", 100)});
    jobTime = seconds(1);
    std::optional<Instant> ended;
    spawn(hide(this, {"com.example.weather"}, {}, &ended));
    runUntilIdle();
    EXPECT_TRUE(coordinator->isWaitingBeforeHiding());
    advance(milliseconds(30));
    // The controller ends the wait 30 ms in, long before the 1 s job or the 200 ms cap.
    coordinator->endBeforeHidingWait();
    runUntilIdle();
    EXPECT_TRUE(ended.has_value());
    EXPECT_FALSE(coordinator->isWaitingBeforeHiding());
    coordinator->endBeforeHidingWait();  // no wait open: nothing
}

TEST_F(CaptureMomentsTest, BeforeHidingPicturesTheNamedDrawnIconsThatNeedIt) {
    struct Case {
        std::string name;
        int major;
        Keys owners;
        bool keyed;     // the key of icon "a" is named too
        bool pictured;  // "a" was pictured 599 s and "b" 601 s before the request
        std::function<void(CaptureMomentsTest&, std::vector<MenuBarItem>& bar)> setUp;
        std::vector<KeyList> runs;  // by the names of the bar's icons, see below
        std::vector<bool> brief;
    };
    // The bar: Weather's "a" and "b", Notes' "n"; a case may add Weather's "new", drawn 0.5 s before the
    // request.
    const MenuBarItemKey a{"com.example.weather", "id:a"};
    const MenuBarItemKey b{"com.example.weather", "id:b"};
    const MenuBarItemKey fresh{"com.example.weather", "id:new"};
    // Used by cases that add no icon.
    const auto none = [](auto&, auto&) {};
    const std::vector<Case> cases = {
        {"owners only", 27, {"COM.EXAMPLE.WEATHER"}, false, false, none, {{a, b}}, {false}},
        {"an icon named by owner and by key goes in the keyed run",
         27,
         {"com.example.weather"},
         true,
         false,
         none,
         {{b}, {a}},
         {false, true}},
        {"owners and keys in one run on status windows",
         26,
         {"com.example.weather"},
         true,
         false,
         none,
         {{a, b}},
         {true}},
        {"pictured 599 s and 601 s ago", 27, {"com.example.weather"}, false, true, none, {{b}}, {false}},
        {"an icon first drawn 0.5 s ago waits on the bar window",
         27,
         {"com.example.weather"},
         false,
         false,
         [](auto& t, auto& bar) { bar.push_back(t.weatherIcon("new", 250)); },
         {{a, b}},
         {false}},
        {"an icon first drawn 0.5 s ago is pictured from status windows",
         26,
         {"com.example.weather"},
         false,
         false,
         [](auto& t, auto& bar) { bar.push_back(t.weatherIcon("new", 250)); },
         {{a, b, fresh}},
         {false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // `over` publishes the three icons first. A case may then add "new", so after 5 s "new" is
        // first seen in the second publish. Another 500 ms passes before the request, making "new"
        // 0.5 s old and the others 5.5 s old.
        std::vector<MenuBarItem> bar = {weatherIcon("a", 100), weatherIcon("b", 130), notesIcon("n", 200)};
        over(c.major, {bar[0], bar[1], bar[2]});
        c.setUp(*this, bar);
        advance(seconds(5));
        publish(bar);
        advance(milliseconds(500));
        // Stored after the advances, so the 599 s and 601 s ages hold at the moment of the
        // request.
        if (c.pictured) {
            storePicture(a, seconds(599));
            storePicture(b, seconds(601));
        }
        log.clear();
        std::optional<Instant> ended;
        // Held keys are passed by their description string, the same form `heldHiddenItemKeys`
        // returns.
        spawn(hide(this, c.owners, c.keyed ? Keys{a.description()} : Keys{}, &ended));
        runUntilIdle();
        // `jobTime` is 0, so every run has ended and the wait is over without any clock advance.
        EXPECT_TRUE(ended.has_value());
        ASSERT_EQ(jobs.size(), c.runs.size());
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            EXPECT_EQ(targetKeys(jobs[i]), c.runs[i]);
        }
        const std::vector<std::string> lines = captureLines();
        ASSERT_EQ(lines.size(), c.brief.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // A brief line is one without a " glyphs (" part. On 27 only the keyed run is brief,
            // while on 26 the single combined run is.
            EXPECT_EQ(lines[i].find(" glyphs (") == std::string::npos, c.brief[i]) << lines[i];
        }
        jobs.clear();
    }
}

TEST_F(CaptureMomentsTest, BeforeHidingReturnsAtOnceWithNothingDrawnToPictureOrNoNeedTo) {
    struct Case {
        std::string name;
        int major;
        bool drawn;
        bool started;
        bool allowed;
        Keys owners;
    };
    for (const Case& c : {Case{"undrawn owners", 27, false, true, true, {"com.example.weather"}},
                          Case{"below 26", 15, true, true, true, {"com.example.weather"}},
                          Case{"not started", 27, true, false, true, {"com.example.weather"}},
                          Case{"no permission", 27, true, true, false, {"com.example.weather"}},
                          Case{"nothing named", 27, true, true, true, {}}}) {
        SCOPED_TRACE(c.name);
        // With no x, the icon counts as not drawn, which is the "undrawn owners" case.
        over(c.major, {weatherIcon("a", c.drawn ? std::optional<double>(100) : std::nullopt)});
        if (!c.started) {
            coordinator->stop();
        }
        granted = c.allowed;
        log.clear();
        std::optional<Instant> ended;
        const Instant asked = now();
        spawn(hide(this, c.owners, {}, &ended));
        runUntilIdle();
        // Equal to the request instant: the call returned without waiting on the virtual clock at
        // all.
        EXPECT_EQ(ended, asked);
        EXPECT_FALSE(coordinator->isWaitingBeforeHiding());
        EXPECT_TRUE(jobs.empty());
        EXPECT_EQ(logLines("before hiding"), 0u);
        // Restores the permission so the next case's world starts allowed.
        granted = true;
    }
}

}  // namespace
}  // namespace ombrix

namespace ombrix {
namespace {

// A coordinator told no source pictures from its own version's, never from another version's.
TEST(CaptureSourceOfVersion, ACoordinatorWithoutASourceTakesItsVersionsOwn) {
    struct Case {
        int major;
        CaptureSource expected;
    };
    // 15 and 26 both use status windows, differing only in the flag, while 27 uses the bar window.
    for (const Case& c :
         {Case{15, CaptureSource::statusWindows(true)}, Case{26, CaptureSource::statusWindows(false)},
          Case{27, CaptureSource::menubarWindow()}}) {
        SCOPED_TRACE(c.major);
        // Built with empty services, so the source comes from the version alone.
        const auto coordinator = CaptureCoordinator::make(CaptureCoordinator::Services{},
                                                          OSVersionFlags(OSVersion{c.major, 0, 0}));
        EXPECT_EQ(coordinator->source(), c.expected);
    }
    CaptureCoordinator::Services told;
    // A source that is passed explicitly wins over the version's default, even on 15.
    told.captureSource = CaptureSource::menubarWindow();
    EXPECT_EQ(CaptureCoordinator::make(std::move(told), OSVersionFlags(OSVersion{15, 0, 0}))->source(),
              CaptureSource::menubarWindow());
}

}  // namespace
}  // namespace ombrix
