/*
 * Checks the pure rules a revealer applies to its bar reads. These cover how drawn items become
 * numbered keys, how a watch decides an icon or the chevron was pushed into « », and which verdict
 * a showing gets. They also cover when a frame has room, what holds a showing's end, how wind-down
 * reasons merge and when pictures are stale. Each test drives one rule with a table of plain-value
 * cases and a trace label per case. Limits are the defaults.
 */
#include <gtest/gtest.h>

#include "notifications/reveal_rules.h"

namespace ombrix {
namespace {
namespace reveal_rules_test {

const NotificationLimits kRevealLimits{};

// A bar item of the given pid and base at x, 24 pt tall on the bar's top row.
BarRead::Item barItem(pid_t pid, const std::string& base, double x = 0, double width = 22) {
    return BarRead::Item{pid, base, Rect(x, 0, width, 24)};
}

TEST(RevealRulesTest, VisibleKeysNumberEqualBasesInBarOrder) {
    const BarRead read{{barItem(10, "A"), barItem(20, "B"), barItem(30, "A")}, true, false, true};
    // Items sharing a base are numbered in bar order: A at pid 10 is A#0 and A at pid 30 is A#1.
    // Excluding pid 10 renumbers, so the remaining A becomes A#0.
    EXPECT_EQ(read.visibleKeys({}), (std::set<std::string>{"A#0", "B#0", "A#1"}));
    EXPECT_EQ(read.visibleKeys({10}), (std::set<std::string>{"B#0", "A#0"}));
    EXPECT_EQ(read.pids(), (std::set<pid_t>{10, 20, 30}));
    EXPECT_EQ(read.frames({30, 10}), (std::vector<Rect>{Rect(0, 0, 22, 24), Rect(0, 0, 22, 24)}));
    EXPECT_EQ(BarRead::pidBase(512), "pid 512");
}

// One read of a showing: the keys it names (none when it names no items), whether « » and the chevron show.
struct Read {
    // nullopt: the read names no items, so only the chevron count moves.
    std::optional<std::set<std::string>> keys;
    bool overflow = true;
    bool chevron = true;
};

TEST(RevealRulesTest, WatchCountsMissingKeysOnlyWhileTheOverflowButtonShows) {
    const std::set<std::string> withoutB{"A#0"};
    const struct {
        const char* name;
        std::vector<Read> reads;
        std::set<std::string> displaced;
        int chevronMissing;
    } cases[] = {
        {"missing twice", {{withoutB}, {withoutB}}, {}, 0},
        {"missing three times in a row", {{withoutB}, {withoutB}, {withoutB}}, {"B#0"}, 0},
        {"a read without « » resets the count",
         {{withoutB}, {withoutB}, {withoutB, false}, {withoutB}},
         {},
         0},
        {"a read naming no items changes only the chevron count",
         {{withoutB}, {withoutB}, {std::nullopt, true, false}, {withoutB}},
         {"B#0"},
         0},
        {"displaced keys never leave",
         {{withoutB}, {withoutB}, {withoutB}, {std::set<std::string>{"A#0", "B#0"}}},
         {"B#0"},
         0},
        {"the chevron count grows and resets", {{withoutB, true, false}, {std::nullopt, true, false}}, {}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each watch starts knowing A#0 and B#0 were visible; withoutB is a read lacking B#0. A
        // key is displaced after three reads in a row miss it while « » shows. A read without « »
        // restarts that count, while a read naming no items leaves it alone. chevronMissing counts
        // reads in a row without the chevron, and a read with it resets the count to 0, as in the
        // fourth case.
        RevealWatch watch;
        watch.visibleBefore = {"A#0", "B#0"};
        for (const Read& read : c.reads)
            watch.observe(read.keys, read.overflow, read.chevron);
        EXPECT_EQ(watch.displaced, c.displaced);
        EXPECT_EQ(watch.chevronMissing, c.chevronMissing);
    }
}

TEST(RevealRulesTest, VerdictTakesTheFirstMatchInOrder) {
    const Rect notch(600, 0, 200, 32);
    // The notch spans x 600 to 800. A hidden bar outranks a chevron count of 5 and a displaced
    // icon. The chevron counts as pushed from 3 missed reads, and only if it was drawn before. A
    // frame is behind the notch when its middle lies in it, left edge included and right excluded:
    // 589 + 11 = 600 is behind, while 789 + 11 = 800 is shown. Under 6 pt wide is squashed, judged
    // by the widest frame outside the notch.
    const struct {
        const char* name;
        std::vector<Rect> frames;
        bool barShown = true;
        bool chevronDrawnBefore = true;
        int chevronMissing = 0;
        bool displaced = false;
        RevealVerdict expected;
    } cases[] = {
        {"bar not shown", {Rect(100, 0, 22, 24)}, false, true, 5, true, RevealVerdict::barHidden},
        {"chevron missing from 3 reads",
         {Rect(100, 0, 22, 24)},
         true,
         true,
         3,
         false,
         RevealVerdict::chevronPushed},
        {"chevron missing from 2 reads", {Rect(100, 0, 22, 24)}, true, true, 2, false, RevealVerdict::shown},
        {"chevron not drawn before", {Rect(100, 0, 22, 24)}, true, false, 3, false, RevealVerdict::shown},
        {"nothing drawn", {}, true, true, 0, false, RevealVerdict::notDrawn},
        {"every frame under the notch",
         {Rect(650, 0, 22, 24)},
         true,
         true,
         0,
         false,
         RevealVerdict::behindNotch},
        {"middle exactly at the notch's right edge",
         {Rect(789, 0, 22, 24)},
         true,
         true,
         0,
         false,
         RevealVerdict::shown},
        {"middle exactly at the notch's left edge",
         {Rect(589, 0, 22, 24)},
         true,
         true,
         0,
         false,
         RevealVerdict::behindNotch},
        {"5.9 pt wide", {Rect(100, 0, 5.9, 24)}, true, true, 0, false, RevealVerdict::squashed},
        {"6 pt wide", {Rect(100, 0, 6, 24)}, true, true, 0, false, RevealVerdict::shown},
        {"the widest outside the notch counts",
         {Rect(650, 0, 30, 24), Rect(100, 0, 5, 24)},
         true,
         true,
         0,
         false,
         RevealVerdict::squashed},
        {"a visible icon pushed", {Rect(100, 0, 22, 24)}, true, true, 0, true, RevealVerdict::iconPushed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RevealWatch watch;
        watch.visibleBefore = {"A#0"};
        watch.chevronDrawnBefore = c.chevronDrawnBefore;
        watch.chevronMissing = c.chevronMissing;
        if (c.displaced)
            watch.displaced = {"A#0"};
        EXPECT_EQ(watch.verdict(c.frames, {notch}, c.barShown), c.expected);
    }
    EXPECT_STREQ(text(RevealVerdict::chevronPushed), "our chevron pushed into « »");
    EXPECT_STREQ(text(RevealVerdict::shown), "");
}

TEST(RevealRulesTest, RoomNeedsRealFramesInsideTheDisplayAndClearOfTheNotch) {
    // A frame has room when it lies wholly inside the display and off the notch. At x 1418 a 22 pt
    // frame ends at 1440 and fits; at 1419 it ends at 1441 and does not. A null frame or a null
    // display never has room.
    const Rect display(0, 0, 1440, 900);
    const std::vector<Rect> notches{Rect(620, 0, 200, 32)};
    EXPECT_TRUE(hasRoom(Rect(100, 0, 22, 24), display, notches));
    EXPECT_TRUE(hasRoom(Rect(1418, 0, 22, 24), display, notches));
    EXPECT_FALSE(hasRoom(Rect(1419, 0, 22, 24), display, notches));
    EXPECT_FALSE(hasRoom(Rect(700, 0, 22, 24), display, notches));
    EXPECT_FALSE(hasRoom(Rect::null(), display, notches));
    EXPECT_FALSE(hasRoom(Rect(100, 0, 22, 24), Rect::null(), notches));
}

TEST(RevealRulesTest, HoldRuleWeighsMenuPanelAndPointerInOrder) {
    using H = EndHold;
    const std::optional<H::Kind> none;
    // An app menu holds under 600 s and an indirect one under 60 s, even when urgent, while
    // urgency drops the panel and pointer holds. The panel holds at 119 s but not at 130 s, where
    // only a button down still holds, as the pointer. A near pointer holds at 5 s, but at 15 s
    // only when another hold was 3 s before. Another app's menu holds as the pointer.
    const struct {
        const char* name;
        HoldInputs inputs;
        double t;
        std::optional<H::Kind> expected;
    } cases[] = {
        {"app menu at 599 s", {.hasAppMenu = true}, 599, H::appMenu},
        {"app menu at 600 s, nothing else", {.hasAppMenu = true}, 600, none},
        {"indirect menu at 59 s", {.hasAppMenu = true, .menuIsIndirect = true}, 59, H::appMenu},
        {"indirect menu at 60 s", {.hasAppMenu = true, .menuIsIndirect = true}, 60, none},
        {"app menu past its limit, urgent, pointer near",
         {.hasAppMenu = true, .pointerNear = true, .isUrgent = true},
         600,
         none},
        {"urgent with the panel open", {.panelOpen = true, .isUrgent = true}, 1, none},
        {"urgent with the app's menu open", {.hasAppMenu = true, .isUrgent = true}, 10, H::appMenu},
        {"panel open at 119 s", {.panelOpen = true}, 119, H::panel},
        {"panel open at 130 s with a button down", {.panelOpen = true, .buttonDown = true}, 130, H::pointer},
        {"panel open at 130 s", {.panelOpen = true}, 130, none},
        {"a button down, panel closed", {.buttonDown = true}, 500, H::pointer},
        {"pointer near at 5 s", {.pointerNear = true}, 5, H::pointer},
        {"pointer near at 15 s, another hold 3 s ago",
         {.pointerNear = true, .sinceOtherHold = 3},
         15,
         H::pointer},
        {"pointer near at 15 s, no other hold", {.pointerNear = true}, 15, none},
        {"another menu at 9 s", {.otherMenu = true}, 9, H::pointer},
        {"nothing", {}, 0, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(H::holding(c.inputs, c.t, kRevealLimits), c.expected);
    }
    // Only the exact reason text maps to a kind.
    EXPECT_EQ(H::fromText("the panel is open"), H::panel);
    EXPECT_EQ(H::fromText("the panel"), none);
}

TEST(RevealRulesTest, AnUrgentWindDownReplacesAQuietOneOnly) {
    const RevealWindDown quiet{"paused", false};
    const RevealWindDown urgent{"a display is mirrored", true};
    // Only an urgent wind-down replaces a quiet one; between two of the same urgency, the first
    // stays.
    EXPECT_EQ(RevealWindDown::merged(std::nullopt, quiet), quiet);
    EXPECT_EQ(RevealWindDown::merged(quiet, urgent), urgent);
    EXPECT_EQ(RevealWindDown::merged(urgent, RevealWindDown{"other", true}), urgent);
    EXPECT_EQ(RevealWindDown::merged(quiet, RevealWindDown{"other", false}), quiet);
}

TEST(RevealRulesTest, StalenessComparesPicturesWithTheBadgeChange) {
    const Date change = Date::fromTimeIntervalSince1970(1000);
    const Date before = Date::fromTimeIntervalSince1970(900);
    const std::optional<Date> never;
    // A badge change makes pictures stale when any icon was pictured before it, or never pictured,
    // unless that same change was already tried. A picture taken at the change time counts as
    // fresh, and a try of an older change does not count.
    const struct {
        const char* name;
        std::optional<Date> changedAt;
        std::vector<std::optional<Date>> captured;
        std::optional<Date> lastTried;
        bool expected;
    } cases[] = {
        {"no change", never, {before}, never, false},
        {"pictured before a change never tried", change, {before}, never, true},
        {"the same change tried once", change, {before}, change, false},
        {"an icon never pictured", change, {change, never}, never, true},
        {"every picture at or after the change", change, {change, change + seconds(1)}, never, false},
        {"an older change tried", change, {before}, before, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isStale(c.changedAt, c.captured, c.lastTried), c.expected);
    }
}

}  // namespace reveal_rules_test
}  // namespace
}  // namespace ombrix
