// The landing checks after a peek beside the chevron: the note for the press's log line, the steady
// window and where a click is aimed.
#include <gtest/gtest.h>

#include "opener_fixture.h"
#include "support/log_capture.h"

namespace ombrix {
namespace {
namespace opener_reads_landing_test {

using testing::AppBuilder;
using testing::WorldBuilder;

using testing::kApp;
// A window number that the checks report as not in the bar. The notes expected below say so.
constexpr uint32_t kNoSuchWindow = 99999;

// The world has one app with one item, at version 26. Each test reads that item's landing through
// the fixture's opener reads.
class LandingTest : public testing::ItemOpenerTest {
protected:
    void SetUp() override {
        make(WorldBuilder().version(26).app(AppBuilder("com.example.a", "A").pid(kApp).items(1)));
    }

    // Narrows the view's windowNumber to the uint32_t that PeekLanding::windowID holds.
    uint32_t window() const { return static_cast<uint32_t>(view(kApp)->windowNumber); }
    // Builds a landing at the item's current frame, stamped `ago` before now. The checks therefore
    // start as if the peek landed that long ago, and their notes count ms from that stamp.
    PeekLanding landing(std::optional<uint32_t> window, Duration ago) const {
        PeekLanding landing;
        landing.frame = view(kApp)->frame;
        landing.windowID = window;
        landing.at = now() - ago;
        return landing;
    }
    // The note and how long after the call it came.
    std::pair<std::optional<std::string>, Duration> note(const PeekLanding& landing) {
        // The duration is measured from here, so a note reached at the first poll reports zero.
        const Instant start = now();
        auto running = run(reads()->landingNote(item(kApp, 0), landing));
        // Runs whatever is ready at once. The 2 s advance then lets every poll and deadline fire,
        // and the EXPECT fails if the check is still pending.
        runUntilIdle();
        advance(seconds(2));
        EXPECT_TRUE(running.finished());
        // Both the note and its time are read only once finished. A check still pending yields
        // nullopt and a zero duration rather than dereferencing an empty result.
        return {running.finished() ? *running : std::nullopt,
                running.finished() ? **running.finishedAt - start : Duration{}};
    }
};

TEST_F(LandingTest, NotesWhatTheChecksFound) {
    struct Case {
        const char* name;
        std::optional<uint32_t> window;
        Duration ago;
        Point offset;
        std::string note;
        Duration after;
    };
    // Polls come every 30 ms. A frame that agrees on the first read gives its age, 200 ms, with no
    // wait. A missing window is read once more a poll later, so 200 + 30 = 230. A landing 990 ms
    // old is past the deadline only at the next poll, 1020. One 1200 ms old is past it at once.
    const Case cases[] = {
        {"agreeing at the first poll",
         window(),
         milliseconds(200),
         {},
         "; its app's frame agreed 200 ms after the landing",
         {}},
        {"a window missing twice in a row",
         kNoSuchWindow,
         milliseconds(200),
         {},
         "; its window is not in the bar 230 ms after the landing, pressing all the same",
         milliseconds(30)},
        {"disagreeing past the deadline: at the next poll", window(), milliseconds(990), Point{300, 0},
         "; its app's frame did not agree 1020 ms after the landing, pressing all the same",
         milliseconds(30)},
        {"missing past the deadline: at once",
         kNoSuchWindow,
         milliseconds(1200),
         {},
         "; its window is not in the bar 1200 ms after the landing, pressing all the same",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case sets its own offset. The zero Point in the last case undoes the 300-point
        // shift of the case before it.
        world->setReportedFrameOffset(view(kApp)->id, c.offset);
        const auto [text, after] = note(landing(c.window, c.ago));
        EXPECT_EQ(text, c.note);
        EXPECT_EQ(after, c.after);
    }
}

// With no window ID the note is the empty string, not nullopt. No time passes and neither the
// window list nor any message is read.
TEST_F(LandingTest, WithoutAWindowIdTheNoteIsEmptyAndNothingIsRead) {
    const auto [text, after] = note(landing(std::nullopt, milliseconds(100)));
    EXPECT_EQ(text, "");
    EXPECT_EQ(after, Duration{0});
    EXPECT_EQ(counter->windowListReads(), 0u);
    EXPECT_EQ(messages(), 0u);
}

TEST_F(LandingTest, ACancelledCheckGivesNoNote) {
    // The 300-point shift makes the frame disagree, so the check is still polling when it is
    // cancelled 40 ms in.
    world->setReportedFrameOffset(view(kApp)->id, Point{300, 0});
    auto running = run(reads()->landingNote(item(kApp, 0), landing(window(), milliseconds(0))));
    runUntilIdle();
    advance(milliseconds(40));
    running.handle.cancel();
    runUntilIdle();
    ASSERT_TRUE(running.finished());
    // Cancelling finishes the task with no note rather than leaving it pending.
    EXPECT_EQ(*running, std::nullopt);
}

TEST_F(LandingTest, AWindowThatKeepsMovingIsNeverSteady) {
    const SimItemID id = view(kApp)->id;
    double length = 24;
    // The repeating timer grows the item by one point every poll, so no two reads match within the
    // 400 ms limit. `length` is captured by reference, so each tick reads the last value.
    TimerHandle moving = Runtime::current().mainLoop().scheduleRepeating(
        OpenerReads::kPoll, [&] { world->setItemLength(id, length += 1); });
    const std::optional<Rect> steady = await(reads()->waitForSteadyWindow(window(), milliseconds(400)));
    EXPECT_FALSE(steady);
    moving.cancel();
    // Once the timer is cancelled the same wait returns the item's current frame.
    EXPECT_EQ(await(reads()->waitForSteadyWindow(window(), milliseconds(400))), view(kApp)->frame);
}

TEST_F(LandingTest, AClickIsAimedAtTheSteadyWindowElseAtTheItemsSettledFrame) {
    testing::LogCapture log(true);
    const Rect frame = view(kApp)->frame;
    // A steady window gives its own frame and logs nothing.
    EXPECT_EQ(await(reads()->clickFrame(window(), item(kApp, 0), "A")), frame);
    EXPECT_TRUE(log.entries("open").empty());

    world->setReportedFrameOffset(view(kApp)->id, Point{0.25, 0});
    // With no window ID the click goes to the item's reported frame, shifted 0.25 here, without a
    // log line.
    EXPECT_EQ(await(reads()->clickFrame(std::nullopt, item(kApp, 0), "A")), frame.offsetBy(0.25, 0));
    EXPECT_TRUE(log.entries("open").empty());

    // A missing window also falls back to the item's frame, but writes one "open" line saying why.
    EXPECT_EQ(await(reads()->clickFrame(kNoSuchWindow, item(kApp, 0), "A")), frame.offsetBy(0.25, 0));
    ASSERT_EQ(log.entries("open").size(), 1u);
    EXPECT_EQ(log.entries("open")[0].message,
              "open A: the window the peek moved is not steady in the bar; aiming at its app's frame");
}

}  // namespace opener_reads_landing_test
}  // namespace
}  // namespace ombrix
