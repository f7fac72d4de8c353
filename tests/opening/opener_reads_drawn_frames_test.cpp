// What the menu bar agent draws for an item's app on macOS 27, and the opener's rules about frames.
#include <gtest/gtest.h>

#include "opener_fixture.h"

namespace ombrix {
namespace {
namespace opener_reads_drawn_frames_test {

using testing::AppBuilder;
using testing::kApp;
using testing::WorldBuilder;

// Both pids differ from kApp; kOther has one item and kItemApp has the two items being opened.
constexpr pid_t kOther = 502;
constexpr pid_t kItemApp = 503;

TEST(FrameRulesTest, ChoosesOneOfAnAppsDrawnFrames) {
    const Rect at300(300, 0, 20, 24);
    const Rect at100(100, 0, 20, 24);
    const Rect at200(200, 0, 20, 24);
    const std::vector<Rect> three = {at300, at100, at200};
    struct Case {
        const char* name;
        std::vector<Rect> frames;
        std::optional<Rect> near;
        int64_t index;
        std::optional<Rect> chosen;
    };
    // Frames are indexed from the left: with 300, 100 and 200, index 1 gives the frame at 200.
    // Indexes are clamped, so 5 gives the last and -1 the first. A reference rectangle overrides
    // the index: at 190 the nearest is the frame at 200. In a tie, both at distance 100, the frame
    // given first wins.
    const Case cases[] = {
        {"none", {}, std::nullopt, 0, std::nullopt},
        {"the only one, whatever the index", {at300}, std::nullopt, 7, at300},
        {"by index from the left", three, std::nullopt, 1, at200},
        {"an index past the end is the last", three, std::nullopt, 5, at300},
        {"a negative index is the first", three, std::nullopt, -1, at100},
        {"nearest the reference", three, Rect(190, 0, 30, 24), 0, at200},
        {"a tie keeps the first given", {at300, at100}, Rect(200, 0, 20, 24), 1, at300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chooseDrawnFrame(c.frames, c.near, c.index), c.chosen);
    }
}

TEST(FrameRulesTest, NearlyEqualFramesDifferByLessThanHalfAPointOnEveryEdge) {
    const Rect frame(100, 0, 20, 24);
    // Offsets of 0.4 pass, while 0.5 on x or 0.6 on width fail, so the bound is strictly below
    // half a point.
    EXPECT_TRUE(framesNearlyEqual(frame, frame.offsetBy(0.4, -0.4)));
    EXPECT_FALSE(framesNearlyEqual(frame, frame.offsetBy(0.5, 0)));
    EXPECT_FALSE(framesNearlyEqual(frame, Rect(100, 0, 20.6, 24)));
}

class DrawnFramesTest : public testing::ItemOpenerTest {
protected:
    void makeWorld() {
        make(WorldBuilder()
                 .version(27)
                 .app(AppBuilder("com.example.a", "A").pid(kApp).items(1))
                 .app(AppBuilder("com.example.b", "B").pid(kOther).items(1))
                 .app(AppBuilder("com.example.c", "C").pid(kItemApp).items(2)));
    }
    void setDrawn(pid_t pid, bool drawn) {
        // Walks the pid's items until view returns none; "drawn" means the item is not kept out of
        // the bar.
        for (int64_t i = 0; view(pid, i); ++i) {
            world->setItemKeptOutOfBar(view(pid, i)->id, !drawn);
        }
    }
    void drawAt(pid_t pid, Duration after) {
        // The timer handles stay in timers_ for the fixture's lifetime.
        timers_.push_back(
            Runtime::current().mainLoop().schedule(after, [this, pid] { setDrawn(pid, true); }));
    }

private:
    std::vector<TimerHandle> timers_;
};

TEST_F(DrawnFramesTest, WaitsUntilTheAppIsDrawn) {
    makeWorld();
    const std::vector<Rect> frames = {view(kItemApp, 0)->frame, view(kItemApp, 1)->frame};
    std::optional<OpenerReads::FoundFrames> found =
        await(reads()->waitUntilDrawn(item(kItemApp, 0), seconds(1)));
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->atOnce);
    EXPECT_EQ(found->waited, Duration{0});
    // Frames are compared as sets of minX values, so their order is not checked.
    EXPECT_EQ(std::set<double>({found->frames[0].minX(), found->frames[1].minX()}),
              std::set<double>({frames[0].minX(), frames[1].minX()}));

    setDrawn(kItemApp, false);
    drawAt(kItemApp, milliseconds(50));
    found = await(reads()->waitUntilDrawn(item(kItemApp, 0), seconds(1)));
    ASSERT_TRUE(found);
    EXPECT_FALSE(found->atOnce);
    // Drawing happens at 50 ms but the reported wait is 60 ms, since the wait is counted up to the
    // read that first sees the drawn frames.
    EXPECT_EQ(found->waited, milliseconds(60));

    setDrawn(kItemApp, false);
    // If the app is never drawn within the limit, the result is no frames.
    EXPECT_FALSE(await(reads()->waitUntilDrawn(item(kItemApp, 0), milliseconds(500))));
}

TEST_F(DrawnFramesTest, AWatchCountsOnlyHiddenAppsDrawnAfterItsFirstRead) {
    struct Case {
        const char* name;
        bool itemDrawn;
        std::optional<Duration> otherDrawnAt;  // none: never
        bool trusted;
        bool framesFound;
        bool othersDrew;
        Duration ends;
    };
    // The kApp item is drawn from the start and is not counted. kOther drawn at 1400 ms sets
    // othersDrew and stretches the end from 1500 ms to 2430 ms. Without accessibility trust, reads
    // fail, so kOther drawn at 100 ms never counts and the watch ends at 1500 ms.
    const Case cases[] = {
        {"the item drawn at once", true, std::nullopt, true, true, false, Duration{0}},
        {"another drawn from the start does not count", false, std::nullopt, true, false, false,
         milliseconds(1500)},
        {"another drawn late keeps it watching 1 s more", false, milliseconds(1400), true, false, true,
         milliseconds(2430)},
        {"failed reads are polls without the item", false, milliseconds(100), false, false, false,
         milliseconds(1500)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeWorld();
        setDrawn(kItemApp, c.itemDrawn);
        setDrawn(kOther, false);
        if (c.otherDrawnAt) {
            drawAt(kOther, *c.otherDrawnAt);
        }
        world->setAccessibilityTrusted(c.trusted);
        const Instant start = now();
        auto running = run(reads()->watchDrawing(item(kItemApp, 0), {kApp, kOther}));
        runUntilIdle();
        // Four seconds is past every expected end, so each watch has finished before the
        // assertions run.
        advance(seconds(4));
        ASSERT_TRUE(running.finished());
        EXPECT_EQ((*running).frames.has_value(), c.framesFound);
        EXPECT_EQ((*running).atOnce, c.framesFound);
        EXPECT_EQ((*running).othersDrew, c.othersDrew);
        EXPECT_EQ(**running.finishedAt - start, c.ends);
    }
}

TEST_F(DrawnFramesTest, AClickAimsAtTheOneCandidateOrTheOneHoldingTheLiveFrame) {
    makeWorld();
    const Rect first = view(kItemApp, 0)->frame;
    const Rect second = view(kItemApp, 1)->frame;
    world->movePointer(Point{10, 300});
    // A single candidate is returned as-is. With two, the one matching item 0's live reported
    // frame is chosen, and if that frame can't be read, there is no target.
    EXPECT_EQ(await(reads()->frameToClick({second}, item(kItemApp, 0))), second);
    EXPECT_EQ(await(reads()->frameToClick({second, first}, item(kItemApp, 0))), first);
    world->setReportedFrameUnreadable(view(kItemApp, 0)->id, true);
    EXPECT_EQ(await(reads()->frameToClick({second, first}, item(kItemApp, 0))), std::nullopt);
}

TEST_F(DrawnFramesTest, AStableClickFrameNeedsTwoPollsAndSomethingDrawn) {
    makeWorld();
    world->movePointer(Point{10, 300});
    const Instant start = now();
    auto running = run(reads()->stableClickFrame(item(kApp, 0)));
    runUntilIdle();
    advance(seconds(1));
    ASSERT_TRUE(running.finished());
    EXPECT_EQ(*running, view(kApp)->frame);
    // A drawn item settles after two polls, here 30 ms later.
    EXPECT_EQ(**running.finishedAt - start, milliseconds(30));

    setDrawn(kApp, false);
    const Instant again = now();
    auto undrawn = run(reads()->stableClickFrame(item(kApp, 0)));
    runUntilIdle();
    ASSERT_TRUE(undrawn.finished());
    EXPECT_EQ(*undrawn, std::nullopt);
    // An undrawn item gives no frame at once, without waiting.
    EXPECT_EQ(**undrawn.finishedAt, again);
}

class ReachableBarTest : public testing::ItemOpenerTest {};

TEST_F(ReachableBarTest, AnIconInTheCameraHousingsGapIsOutOfReach) {
    make(WorldBuilder()
             .version(26)
             .display(1512, 982, 2, 200)
             .display(1920, 1080, 1, std::nullopt, Point{1512, 0}));
    const std::vector<MenuPlacement::Display> screens = displays();
    ASSERT_EQ(screens.size(), 2u);
    const Rect builtIn = screens[0].frame;
    const Rect external = screens[1].frame;
    // A 20-point icon centred on the notched built-in display falls in the gap and is out of
    // reach. Moving it 300 points left makes it reachable, but 40 points down puts it outside the
    // bar. The same icon centred on the external display, which has no notch, is reachable.
    const Rect inGap(builtIn.midX() - 10, builtIn.minY(), 20, 24);
    EXPECT_FALSE(reads()->isInReachableBar(inGap));
    EXPECT_TRUE(reads()->isInReachableBar(inGap.offsetBy(-300, 0)));
    EXPECT_FALSE(reads()->isInReachableBar(inGap.offsetBy(-300, 40)));
    EXPECT_TRUE(reads()->isInReachableBar(
        Rect(external.midX() - 10, external.minY(), inGap.width(), inGap.height())));
}

}  // namespace opener_reads_drawn_frames_test
}  // namespace
}  // namespace ombrix
