// Where a pressed icon's menu opened, and Escape for a misplaced one, on the virtual clock.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "opener_fixture.h"

namespace ombrix {
namespace {
namespace item_opener_placement_test {

using testing::ItemOpenerTest;
using testing::kApp;
using Kind = StrategyResult::Kind;

// Formats a rect the way the opener's reasons and log lines do, rounded to whole points with a
// multiplication sign between width and height. For example, Rect(-300, 24, 120, 54) gives "(-300,
// 24, 120×54)".
std::string text(const Rect& r) {
    return fmt::format("({:.0f}, {:.0f}, {:.0f}\u00d7{:.0f})", r.minX(), r.minY(), r.width(), r.height());
}

// Runs one press per table row against the menu placement check and compares the outcome, the
// attempt's marks, the Escapes posted and the time taken.
class PlacementTest : public ItemOpenerTest {
protected:
    // A table row: how the menu opens, what the check answers and what it did.
    struct Case {
        std::string name;
        SimMenuBehaviour behaviour;
        // When set, copied into the attempt's peekFrame, so the placement is also judged against
        // the peeked icon.
        std::optional<Rect> peek;
        std::string label = testing::kAppID;
        // The text after "opened 0 ms after AXPress, but " in the failed result; the rows' menus
        // open with no delay.
        std::optional<std::string> reason;  // none: opened
        bool hiddenZone = false;
        bool awayFromPeek = false;
        bool escaped = false;
        // A substring looked for in the log, only when non-empty.
        std::string logged;
        // The most the press may take; rows whose misplacement is caught at once tighten it to 100
        // ms.
        Duration within = milliseconds(700);
    };

    void check(const Case& c) {
        SCOPED_TRACE(c.name);
        // Escape first closes any menu left from the previous row, so it cannot be taken as this
        // row's evidence. Records and log are then cleared so escapes() and logged() see this row
        // alone.
        world->keyDown(SimKeyCode::escape);
        runUntilIdle();
        world->clearQuartzRecords();
        log.clear();
        world->setMenuBehaviour(itemID(), c.behaviour);
        auto a = attempt(c.label);
        a.peekFrame = c.peek;
        const Instant start = now();
        const StrategyResult result = press(a);
        if (c.reason) {
            EXPECT_EQ(result.kind, Kind::failed);
            EXPECT_EQ(result.reason, "opened 0 ms after AXPress, but " + *c.reason);
        } else {
            EXPECT_EQ(result.kind, Kind::opened) << result.reason;
        }
        EXPECT_EQ(a.openedInHiddenZone, c.hiddenZone);
        EXPECT_EQ(a.openedAwayFromPeek, c.awayFromPeek);
        // A closed menu shows as exactly an Escape key down, then key up, posted to the app's pid.
        // Rows without a close expect no Escape at all.
        const std::vector<std::pair<pid_t, bool>> expected =
            c.escaped ? std::vector<std::pair<pid_t, bool>>{{kApp, true}, {kApp, false}}
                      : std::vector<std::pair<pid_t, bool>>{};
        EXPECT_EQ(escapes(), expected);
        if (c.escaped) {
            EXPECT_TRUE(menus().empty());
        }
        if (!c.logged.empty()) {
            EXPECT_TRUE(log.logged(c.logged));
        }
        EXPECT_LE(now() - start, c.within);
    }
};

// Rows on macOS 26, where a menu left of the display at the bar's edge counts as beside the hidden
// icons.
TEST_F(PlacementTest, BelowMacOS27) {
    makePressing(26);
    const Rect item = itemFrame();
    const double bar = displays().front().bar.maxY();
    // Frames are placed relative to the icon and the bar's bottom edge. `below` is 52 points under
    // it and `far` is 100; `under` touches the bar at the icon's x; `left` is 300 points left of
    // the icon and `right` 60 points past its right edge.
    const Rect beside(-300, bar, 120, 54);
    const Rect ordinaryBeside(-400, bar, 300, 200);
    const Rect below(item.minX(), bar + 52, 120, 54);
    const Rect far(item.minX(), bar + 100, 120, 54);
    const Rect under(item.minX(), bar, 120, 54);
    const Rect left(item.minX() - 300, bar, 120, 54);
    const Rect right(item.maxX() + 60, bar, 120, 54);
    std::vector<std::pair<Duration, Rect>> drifting;
    // Twelve moves 50 ms apart, starting at 25 ms, each one point lower than the last, from 60 to
    // 71 points below the bar. The row expects the gap of 69 from the move at 475 ms (k = 9), not
    // the one at 525 ms.
    for (int k = 0; k < 12; ++k) {
        drifting.emplace_back(milliseconds(25 + 50 * k), Rect(item.minX(), bar + 60 + k, 120, 54));
    }
    // An ordinary layer-0 window beside the hidden icons still fails but gets no Escape, and
    // elsewhere it passes. A menu that moves under the icon by 80 ms passes. One that closes by
    // itself after 30 ms fails without an Escape. A quiet label leaves the frame and the app
    // unnamed.
    const Case cases[] = {
        {.name = "at the icon"},
        {.name = "beside the hidden icons",
         .behaviour = {.frame = beside},
         .reason = "it opened off the screen, beside the hidden icons, at " + text(beside),
         .hiddenZone = true,
         .escaped = true,
         .logged = "open com.example.a: it opened off the screen, beside the hidden icons, at " +
                   text(beside) + "; Escape sent to 501, closed",
         .within = milliseconds(100)},
        {.name = "an ordinary window beside the hidden icons",
         .behaviour = {.frame = ordinaryBeside, .layer = 0},
         .reason = "it opened off the screen, beside the hidden icons, at " + text(ordinaryBeside),
         .hiddenZone = true,
         .logged = "; no Escape for an ordinary window"},
        {.name = "an ordinary window anywhere else",
         .behaviour = {.frame = Rect(300, 300, 300, 200), .layer = 0}},
        {.name = "standing still below the bar",
         .behaviour = {.frame = below},
         .reason = "it is misplaced (awayFromBar(gap: 52.0), at " + text(below) + ")",
         .escaped = true,
         .within = milliseconds(100)},
        {.name = "moving under the icon",
         .behaviour = {.frame = far,
                       .moves = {{milliseconds(30), Rect(item.minX(), bar + 40, 120, 54)},
                                 {milliseconds(80), under}}}},
        {.name = "closing by itself",
         .behaviour = {.frame = far, .closesAfter = milliseconds(30)},
         .reason = "it opened at " + text(far) + ", not under a menu bar, and closed by itself"},
        {.name = "moving until the deadline",
         .behaviour = {.frame = far, .moves = drifting},
         .reason = "it is misplaced (awayFromBar(gap: 69.0), at " + text(drifting[9].second) + ")",
         .escaped = true},
        {.name = "away from the peeked icon",
         .behaviour = {.frame = left},
         .peek = item,
         .reason = "it is misplaced (awayFromItem, at " + text(left) + ")",
         .awayFromPeek = true,
         .escaped = true},
        {.name = "reaching toward the peeked icon", .behaviour = {.frame = right}, .peek = item},
        {.name = "a quiet open",
         .behaviour = {.frame = below},
         .label = OpenerPresses::kQuietLabel,
         .reason = "it is misplaced (awayFromBar(gap: 52.0), at (not named))",
         .escaped = true,
         .logged =
             "open a shown app: it is misplaced (awayFromBar(gap: 52.0), at (not named)); Escape sent to "
             "the app, closed"},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

// On macOS 27 the same frame is judged offDisplay. Unlike the immediate beside-the-hidden-icons
// verdict, the check waits at least 500 ms before giving it.
TEST_F(PlacementTest, OnMacOS27NothingIsBesideTheHiddenIconsAndOffDisplayWaitsForTheDeadline) {
    makePressing(27);
    const Rect beside(-300, displays().front().bar.maxY(), 120, 54);
    const Instant start = now();
    check({.name = "left of every display",
           .behaviour = {.frame = beside},
           .reason = "it is misplaced (offDisplay, at " + text(beside) + ")",
           .escaped = true});
    EXPECT_GE(now() - start, milliseconds(500));
}

TEST_F(PlacementTest, SpotlightIsNeverMisplacedAfterTheHiddenZone) {
    makePressing(26);
    // Makes the app a system owner, so its window is judged as a system item's menu.
    systemOwners = {testing::kAppID};
    const SimWindowNumber window = world->placeWindow(kApp, 101, Rect(500, 300, 600, 60));
    MenuSessionMonitor::Evidence evidence;
    evidence.windowIDs = {window};
    evidence.ownerPIDs = {kApp};
    evidence.frame = Rect(500, 300, 600, 60);
    auto a = attempt(OpenerPresses::kSystemItemLabel);
    a.item.axIdentifier = "spotlight";
    // The 600×60 window at y = 300 is 276 points below the bar's edge at 24. The identifier
    // "spotlight" exempts it, while "wifi" gets awayFromBar(gap: 276.0) with the frame unnamed.
    EXPECT_EQ(await(presses()->checkPlacement(evidence, a)), std::nullopt);
    a.item.axIdentifier = "wifi";
    EXPECT_EQ(await(presses()->checkPlacement(evidence, a)),
              "it is misplaced (awayFromBar(gap: 276.0), at (not named))");
}

// Begin-only evidence has no frame to judge, so nothing is misplaced and no Escape is posted.
TEST_F(PlacementTest, EvidenceWithoutAFrameIsNeverMisplaced) {
    makePressing(26);
    MenuSessionMonitor::Evidence evidence;
    evidence.openedByBegin = true;
    auto a = attempt();
    EXPECT_EQ(await(presses()->checkPlacement(evidence, a)), std::nullopt);
    EXPECT_TRUE(escapes().empty());
}

// The gap is printed with one decimal whether whole, fractional or negative; the other verdicts
// print only their names.
TEST(VerdictTextTest, NamesTheCaseAndTheGapWithADecimal) {
    using Verdict = MenuPlacement::Verdict;
    EXPECT_EQ(OpenerPresses::verdictText(Verdict::awayFromBar(52)), "awayFromBar(gap: 52.0)");
    EXPECT_EQ(OpenerPresses::verdictText(Verdict::awayFromBar(-30.5)), "awayFromBar(gap: -30.5)");
    EXPECT_EQ(OpenerPresses::verdictText(Verdict::offDisplay()), "offDisplay");
    EXPECT_EQ(OpenerPresses::verdictText(Verdict::awayFromItem()), "awayFromItem");
}

}  // namespace item_opener_placement_test
}  // namespace
}  // namespace ombrix
