/*
 * Pins ClockAssistRules' pure decisions. judge takes the situation, a press, a release, the clock
 * frames and the time and returns a verdict: open a clock by index, or leave the click with a
 * reason. isCenterShown decides from window entries whether Notification Center's panel is up, and
 * window reads one window-list dictionary for a given pid. Each table sets its cases just on or
 * just past a bound.
 */
#include <gtest/gtest.h>

#include "opening/clock_assist_rules.h"
#include "platform/window_list.h"

namespace ombrix {
namespace {
namespace clock_assist_rules_test {

namespace Rules = ClockAssistRules;

// Spans x 1300 to 1420 and y 0 to 24. The edge cases show the left edge is inside and the right
// edge, x = 1420, is not.
const Rect kClockFrame(1300, 0, 120, 24);
const Duration kPressed = seconds(10);
// The smallest Duration step, used to go just past each limit.
const Duration kOneNanosecond{1};

// One call to judge, with the verdict it must return.
struct JudgeCase {
    const char* name;
    Rules::Situation situation;
    Rules::Press press;
    Rules::Release release;
    std::vector<Rect> clocks;
    Duration now;
    Rules::Verdict verdict;
};

// A plain click on the clock: pressed at 10 s, released 0.3 s later 2 points away, judged 0.1 s after.
JudgeCase plain(const char* name, Rules::Verdict verdict) {
    // The situation says icons are held, no replay runs and no run has ended.
    return {name,
            Rules::Situation{true, false, std::nullopt},
            Rules::Press{Point{1350, 12}, kPressed, false, false},
            Rules::Release{Point{1352, 12}, kPressed + milliseconds(300), false},
            {kClockFrame},
            kPressed + milliseconds(400),
            std::move(verdict)};
}

TEST(ClockAssistRulesTest, JudgesAClickAtEachBound) {
    std::vector<JudgeCase> cases;
    // The 0 is the index of the opened clock within clocks.
    cases.push_back(plain("a plain click", Rules::Verdict::open(0)));
    {
        // A panel already shown at the press gives centerWasShown instead of open.
        JudgeCase c = plain("Notification Center shown at the press", Rules::Verdict::centerWasShown(0));
        c.press.centerShown = true;
        cases.push_back(c);
    }
    {
        // A hold of exactly 1500 ms still counts as a click, so the limit is inclusive.
        JudgeCase c = plain("held exactly the limit", Rules::Verdict::open(0));
        c.release.time = kPressed + milliseconds(1500);
        c.now = c.release.time;
        cases.push_back(c);
    }
    {
        JudgeCase c = plain("held a nanosecond longer", Rules::Verdict::leave("not a click (held too long)"));
        c.release.time = kPressed + milliseconds(1500) + kOneNanosecond;
        c.now = c.release.time;
        cases.push_back(c);
    }
    {
        // A release stamped before its press is reported the same way as a hold that is too long.
        JudgeCase c =
            plain("released before the press", Rules::Verdict::leave("not a click (held too long)"));
        c.release.time = kPressed - kOneNanosecond;
        cases.push_back(c);
    }
    {
        // A move from (1350, 12) to (1354, 12) is 4 points and passes. The next case moves to
        // (1353, 15), a distance of 5 (a 3-4-5 triangle), and counts as a drag.
        JudgeCase c = plain("moved exactly 4 points", Rules::Verdict::open(0));
        c.release.point = Point{1354, 12};
        cases.push_back(c);
    }
    {
        JudgeCase c = plain("moved a little more", Rules::Verdict::leave("not a click (a drag)"));
        c.release.point = Point{1353, 15};
        cases.push_back(c);
    }
    {
        // The 600 ms allowed between the release and the judgement is inclusive.
        JudgeCase c = plain("judged exactly 0.6 s after the release", Rules::Verdict::open(0));
        c.now = c.release.time + milliseconds(600);
        cases.push_back(c);
    }
    {
        JudgeCase c = plain("judged a nanosecond later", Rules::Verdict::leave("too late after the click"));
        c.now = c.release.time + milliseconds(600) + kOneNanosecond;
        cases.push_back(c);
    }
    {
        // The release must come at least 400 ms after the last run ended: a 400 ms gap passes and
        // 390 ms is refused. A run that ended after the release does not block the click.
        JudgeCase c = plain("released 0.4 s after the last run", Rules::Verdict::open(0));
        c.situation.lastReplayEnded = c.release.time - milliseconds(400);
        cases.push_back(c);
    }
    {
        JudgeCase c =
            plain("released 0.39 s after the last run", Rules::Verdict::leave("a replay just ended"));
        c.situation.lastReplayEnded = c.release.time - milliseconds(390);
        cases.push_back(c);
    }
    {
        JudgeCase c = plain("a run that ended after the release", Rules::Verdict::open(0));
        c.situation.lastReplayEnded = c.release.time + kOneNanosecond;
        cases.push_back(c);
    }
    {
        // Holding nothing is reported ahead of a running replay.
        JudgeCase c = plain("nothing held while a replay runs", Rules::Verdict::leave("nothing is held"));
        c.situation = Rules::Situation{false, true, c.release.time};
        cases.push_back(c);
    }
    {
        JudgeCase c = plain("a replay runs", Rules::Verdict::leave("a replay runs"));
        c.situation.isReplaying = true;
        cases.push_back(c);
    }
    {
        JudgeCase c = plain("a modifier at the press", Rules::Verdict::leave("a modifier key was held"));
        c.press.hasModifiers = true;
        cases.push_back(c);
    }
    {
        JudgeCase c = plain("a modifier at the release", Rules::Verdict::leave("a modifier key was held"));
        c.release.hasModifiers = true;
        cases.push_back(c);
    }
    {
        JudgeCase c = plain("on the clock's left edge", Rules::Verdict::open(0));
        c.press.point = Point{1300, 0};
        c.release.point = Point{1300, 0};
        cases.push_back(c);
    }
    {
        JudgeCase c = plain("on the clock's right edge", Rules::Verdict::leave("not on the clock"));
        c.press.point = Point{1420, 12};
        c.release.point = Point{1420, 12};
        cases.push_back(c);
    }
    {
        // The press at (1418, 22) is on the clock and the move is only 3 points. The release at y
        // = 25 falls below the clock's 0 to 24 span, so the release must be on the clock as well.
        JudgeCase c =
            plain("released 3 points away outside the clock", Rules::Verdict::leave("not on the clock"));
        c.press.point = Point{1418, 22};
        c.release.point = Point{1418, 25};
        cases.push_back(c);
    }
    {
        // The verdict carries the index of the clock that was hit, here 1.
        JudgeCase c = plain("the second of two clocks", Rules::Verdict::open(1));
        c.clocks = {Rect(0, 900, 120, 24), kClockFrame};
        cases.push_back(c);
    }
    {
        JudgeCase c = plain("no clocks", Rules::Verdict::leave("not on the clock"));
        c.clocks.clear();
        cases.push_back(c);
    }
    {
        // everywhere() matches even a point far off any screen, so the click passes the place test
        // before any clock frame is known.
        JudgeCase c = plain("anywhere, before the clocks are read", Rules::Verdict::open(0));
        c.press.point = Point{-5000, 7000};
        c.release.point = Point{-5000, 7000};
        c.clocks = {Rules::everywhere()};
        cases.push_back(c);
    }
    for (const JudgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Rules::judge(c.situation, c.press, c.release, c.clocks, c.now), c.verdict);
    }
}

// The cases show a shown window needs a layer above 0 and a nonzero alpha. Its width and height
// must be at least 200 in size, a negative size counting by its magnitude, and its pid must match
// a known pid.
TEST(ClockAssistRulesTest, NotificationCenterIsShownByALargeRaisedVisibleWindowOfItsOwn) {
    constexpr pid_t kCenter = 404;
    struct Case {
        const char* name;
        Rules::Window window;
        std::optional<pid_t> pid;
        bool shown;
    };
    const Case cases[] = {
        {"200 x 200 at layer 1, half transparent", {kCenter, 1, 0.5, Rect(0, 0, 200, 200)}, kCenter, true},
        {"drawn with a negative size", {kCenter, 1, 1, Rect(400, 400, -200, -300)}, kCenter, true},
        {"at layer 0", {kCenter, 0, 1, Rect(0, 0, 400, 800)}, kCenter, false},
        {"fully transparent", {kCenter, 3, 0, Rect(0, 0, 400, 800)}, kCenter, false},
        {"a point too narrow", {kCenter, 3, 1, Rect(0, 0, 199, 800)}, kCenter, false},
        {"a point too short", {kCenter, 3, 1, Rect(0, 0, 400, 199)}, kCenter, false},
        {"another process's", {405, 3, 1, Rect(0, 0, 400, 800)}, kCenter, false},
        {"no process", {kCenter, 3, 1, Rect(0, 0, 400, 800)}, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Rules::isCenterShown({c.window}, c.pid), c.shown);
    }
    // An empty window list never shows the panel.
    EXPECT_FALSE(Rules::isCenterShown({}, kCenter));
}

// A missing or mistyped layer, alpha or bounds falls back to 0, 1 and an empty rect. Only a
// missing owner, another pid, or a pid that does not fit in 32 bits yields no window.
TEST(ClockAssistRulesTest, ReadsAWindowEntryLeniently) {
    const PropertyListDictionary bounds = dictionaryFromRect(Rect(10, 20, 300, 400));
    struct Case {
        const char* name;
        PropertyListDictionary entry;
        std::optional<Rules::Window> window;
    };
    const Case cases[] = {
        {"every key",
         {{"kCGWindowOwnerPID", int64_t{404}},
          {"kCGWindowLayer", int64_t{20}},
          {"kCGWindowAlpha", 0.5},
          {"kCGWindowBounds", bounds}},
         Rules::Window{404, 20, 0.5, Rect(10, 20, 300, 400)}},
        {"no alpha, layer or bounds",
         {{"kCGWindowOwnerPID", int64_t{404}}},
         Rules::Window{404, 0, 1, Rect()}},
        {"mistyped layer, alpha and bounds",
         {{"kCGWindowOwnerPID", int64_t{404}},
          {"kCGWindowLayer", "20"},
          {"kCGWindowAlpha", "0.5"},
          {"kCGWindowBounds", "wide"}},
         Rules::Window{404, 0, 1, Rect()}},
        {"another process's", {{"kCGWindowOwnerPID", int64_t{405}}}, std::nullopt},
        {"a pid beyond 32 bits", {{"kCGWindowOwnerPID", int64_t{404} + (int64_t{1} << 32)}}, std::nullopt},
        {"no owner", {{"kCGWindowLayer", int64_t{20}}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Rules::window(c.entry, 404), c.window);
    }
}

}  // namespace clock_assist_rules_test
}  // namespace
}  // namespace ombrix
