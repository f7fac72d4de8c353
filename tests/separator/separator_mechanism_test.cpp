/*
 * Tests the separator mechanism against the simulated world. It covers installing the divider
 * status item and retesting the window list until it is placed, and expanding and collapsing
 * around a power activity. It also covers superseded and latched applies, matching a held target,
 * noting bar changes and finding the program's own icons. Each fixture test starts from build().
 * startApply spawns an apply, runs the loop until idle, and returns a shared slot that fills when
 * the apply ends, while applyNow and finish return an outcome in one call. The static checks
 * isBarPlaced and ownWindowsInBar are run on hand-made frames and window lists.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include "runtime/task.h"
#include "separator_world.h"
#include "support/log_capture.h"

namespace ombrix {
namespace {
namespace separator_mechanism_test {

using testing::AppBuilder;
using testing::LogCapture;
using testing::WorldBuilder;

class SeparatorMechanismTest : public testing::SeparatorWorldTest {
protected:
    SeparatorMechanismTest() { build(); }

    // Starts an apply and lets it run up to its first wait; the slot holds its outcome once it ends.
    std::shared_ptr<std::optional<ApplyOutcome>> startApply(HidingTarget target) {
        // The slot is shared so the callback can fill it after this function returns; it stays
        // empty while the apply is waiting.
        auto outcome = std::make_shared<std::optional<ApplyOutcome>>();
        spawn(mechanism->apply(std::move(target)),
              [outcome](ApplyOutcome value) { *outcome = std::move(value); });
        runUntilIdle();
        return outcome;
    }

    // Counts the program's own items that carry the divider's autosave name, so an install that
    // made a second item would show as 2.
    int dividersOnScreen() const {
        int count = 0;
        for (const SimStatusItemView& view : world->screen().items) {
            count += view.isOwn && view.autosaveName == SeparatorBar::kAutosaveName ? 1 : 0;
        }
        return count;
    }
};

// Before install the mechanism reports that no item exists. After it, the divider is placed at
// once with length 0 and the own-change stamp set to now, and a second install reuses the same
// item.
TEST_F(SeparatorMechanismTest, InstallsTheDividerOnceAndPlacesItWithoutWaiting) {
    EXPECT_EQ(mechanism->availabilityProblem(), "the separator status item was not created");
    const auto item = installDivider();
    ASSERT_TRUE(item);
    EXPECT_EQ(mechanism->availabilityProblem(), std::nullopt);
    EXPECT_TRUE(isPlaced()) << dividerLine();
    EXPECT_EQ(item->length(), 0);
    EXPECT_EQ(program->ownChange().last(), now());

    // Installing again must neither replace the item nor add a second one to the screen.
    mechanism->install();
    runUntilIdle();
    EXPECT_EQ(divider(), item);
    EXPECT_EQ(dividersOnScreen(), 1);
}

TEST_F(SeparatorMechanismTest, StaysUnavailableWhenTheStatusItemCannotBeMade) {
    // Ending the program's own process first leaves the world unable to make a status item, so
    // install fails and logs that.
    world->sendSignal(world->ownPID(), SIGTERM);
    runUntilIdle();
    ASSERT_TRUE(world->ownProcessEnded());
    LogCapture log(true);
    mechanism->install();
    runUntilIdle();
    EXPECT_EQ(mechanism->availabilityProblem(), "the separator status item was not created");
    EXPECT_EQ(divider(), nullptr);
    EXPECT_TRUE(dividerLine().starts_with("Separator: collapsed, not created")) << dividerLine();
    EXPECT_TRUE(log.logged("the separator status item could not be created"));
}

// The place is retested at growing gaps: 0.1, 0.2, 0.4, 0.8, 1.6 and 3.2 s, then 5 s each. So the
// tests fall at 0.1, 0.3, 0.7, 1.5, 3.1, 6.3, 11.3 and 16.3 s after install. A list readable at
// 7.0 s is first seen at 11.3 s.
TEST_F(SeparatorMechanismTest, KeepsTestingForThePlaceAtGrowingIntervals) {
    // The window list cannot be read until the given time; the divider is placed at the next test.
    struct Case {
        Duration readableAt;
        Duration placedAt;
    };
    const Case cases[] = {
        {seconds(0.05), seconds(0.1)}, {seconds(0.25), seconds(0.3)},  {seconds(0.6), seconds(0.7)},
        {seconds(1.2), seconds(1.5)},  {seconds(3.0), seconds(3.1)},   {seconds(6.0), seconds(6.3)},
        {seconds(7.0), seconds(11.3)}, {seconds(12.0), seconds(16.3)},
    };
    for (const Case& c : cases) {
        // Each case builds a fresh world so its retest schedule starts from its own install.
        build();
        world->setWindowListFault(SimWindowListFault::noList);
        const Instant installedAt = now();
        installDivider();
        advance(c.readableAt);
        world->setWindowListFault(SimWindowListFault::none);
        EXPECT_FALSE(isPlaced());
        // One millisecond before the expected test it is still not placed; one millisecond later
        // it is, and the own-change stamp moves to that instant.
        advance(c.placedAt - c.readableAt - milliseconds(1));
        EXPECT_FALSE(isPlaced()) << toSeconds(c.placedAt) << " s";
        advance(milliseconds(1));
        EXPECT_TRUE(isPlaced()) << toSeconds(c.placedAt) << " s";
        EXPECT_EQ(program->ownChange().last(), installedAt + c.placedAt);
    }
}

TEST(SeparatorPlacedTest, FindsTheDividersWindowWithinTwoPointsAtTheDisplaysTop) {
    const Rect divider{1000, 0, 30, 24};
    const std::vector<Rect> displays{{0, 0, 1440, 900}};
    struct Case {
        const char* name;
        StatusWindow window;
        bool placed;
    };
    const Case cases[] = {
        {"exact", {1, 1, {1000, 0, 30, 24}, true}, true},
        {"2 points off in x", {1, 1, {1002, 0, 30, 24}, true}, true},
        {"2 points off in width", {1, 1, {1000, 0, 28, 24}, true}, true},
        {"2.5 points off in x", {1, 1, {997.5, 0, 30, 24}, true}, false},
        {"2.5 points off in width", {1, 1, {1000, 0, 32.5, 24}, true}, false},
        {"top 3 points below the display's", {1, 1, {1000, 3, 30, 24}, true}, false},
        {"off screen", {1, 1, {1000, 0, 30, 24}, false}, false},
        {"too tall", {1, 1, {1000, 0, 30, 51}, true}, false},
        {"no height", {1, 1, {1000, 0, 30, 0}, true}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SeparatorMechanism::isBarPlaced(divider, {c.window}, displays), c.placed) << c.name;
    }
    // Without a divider frame the answer is not placed, whatever the windows.
    EXPECT_FALSE(SeparatorMechanism::isBarPlaced(std::nullopt, {cases[0].window}, displays));
    // The first display the window lies on at its top decides; a later one is not asked.
    const std::vector<Rect> twoAtTheTop{{0, 0, 1440, 900}, {0, 0, 2000, 900}};
    EXPECT_TRUE(SeparatorMechanism::isBarPlaced(divider, {cases[0].window}, twoAtTheTop));
}

// While expanded, the divider's length is 10000 and one power activity stays open. A second apply
// keeps that single activity. A timed release collapses the divider to length 0 and closes the
// activity.
TEST_F(SeparatorMechanismTest, ExpandAndCollapseHoldThePowerActivityWhileExpanded) {
    const auto item = installDivider();
    const auto outcome = startApply(hidingAbsentApp());
    // After running until idle the apply is still waiting, yet it already counts as engaged.
    ASSERT_FALSE(*outcome);
    EXPECT_TRUE(mechanism->isEngaged()) << "an apply in flight is engaged before anything changes";
    EXPECT_EQ(item->length(), 0);

    advance(seconds(5));
    ASSERT_TRUE(*outcome);
    EXPECT_EQ((*outcome)->kind, ApplyOutcome::Kind::applied);
    EXPECT_EQ(item->length(), 10000);
    EXPECT_TRUE(isExpanded()) << dividerLine();
    ASSERT_EQ(world->openActivities().size(), 1u);
    EXPECT_EQ(world->openActivities()[0].reason, "Ombrix is hiding menu bar items");
    EXPECT_EQ(world->openActivities()[0].options, 0xEFFFFFu);
    ASSERT_TRUE(applyNow(hidingAbsentApp()));
    EXPECT_EQ(item->length(), 10000);
    EXPECT_EQ(world->openActivities().size(), 1u) << "at most one activity";

    mechanism->release(ReleaseReason::ttl);
    runUntilIdle();
    EXPECT_EQ(item->length(), 0);
    EXPECT_TRUE(world->openActivities().empty());
    EXPECT_FALSE(mechanism->isExpanded());
    EXPECT_FALSE(isExpanded()) << dividerLine();
}

// Starting a second apply while the first waits supersedes the first. A user release then latches,
// so no generation is current and later applies fail as stopped by the user without engaging.
TEST_F(SeparatorMechanismTest, AStaleOrStoppedStepChangesNothing) {
    const auto item = installDivider();
    // The older apply waits; the newer one takes its place before it changes anything.
    const auto stale = startApply(hidingAbsentApp());
    const auto current = startApply(hidingAbsentApp());
    advance(seconds(5));
    ASSERT_TRUE(*stale && *current);
    EXPECT_EQ((*stale)->kind, ApplyOutcome::Kind::superseded);
    EXPECT_EQ((*current)->kind, ApplyOutcome::Kind::applied);
    EXPECT_EQ(item->length(), 10000);
    EXPECT_EQ(world->openActivities().size(), 1u);

    mechanism->release(ReleaseReason::user);
    runUntilIdle();
    // Generations 0 to 7 cover the ones both applies could have used, and none counts as current
    // under the latch.
    for (uint64_t generation = 0; generation < 8; ++generation) {
        EXPECT_FALSE(mechanism->isCurrent(generation)) << "the latch makes nothing current";
    }
    const auto refused = applyNow(hidingAbsentApp());
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind, ApplyOutcome::Kind::failed);
    EXPECT_EQ(refused->error->kind, RestrictionError::Kind::stoppedByUser);
    EXPECT_FALSE(mechanism->isEngaged()) << "a latched apply does not begin";

    // An empty target is refused the same way, so the latch does not depend on what is asked.
    const auto outcome = finish(mechanism->apply(HidingTarget{}));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->first.kind, ApplyOutcome::Kind::failed);
    EXPECT_EQ(outcome->first.error->kind, RestrictionError::Kind::stoppedByUser);
    // After a user release the item shows at variable length instead of the 0 left by a timed
    // release, and the refused applies do not change it.
    EXPECT_EQ(item->length(), StatusItem::kVariableLength) << "the divider shows the mark, unchanged";
}

// holds is false while collapsed. Once expanded, it compares the union of bundle and unit keys
// without regard to case, ignoring other target fields and which set a key sits in. One key more
// or fewer breaks the match.
TEST_F(SeparatorMechanismTest, HoldsOnlyWhileExpandedWithTheSameKeysInAnyCase) {
    installDivider();
    HidingTarget held;
    held.hiddenBundleIDs = {"com.example.Weather"};
    held.hiddenUnitIDs = {"system:Battery"};
    EXPECT_FALSE(mechanism->holds(held)) << "collapsed";

    ASSERT_TRUE(applyNow(held));
    ASSERT_TRUE(isExpanded()) << dividerLine();
    struct Case {
        const char* name;
        std::set<std::string> bundles;
        std::set<std::string> units;
        bool quietNotes;
        bool holds;
    };
    const Case cases[] = {
        {"the same", {"com.example.Weather"}, {"system:Battery"}, false, true},
        {"other case", {"COM.EXAMPLE.WEATHER"}, {"system:battery"}, false, true},
        {"other fields", {"com.example.Weather"}, {"system:Battery"}, true, true},
        {"keys moved between the sets", {"com.example.Weather", "system:Battery"}, {}, false, true},
        {"one more key", {"com.example.Weather", "com.example.Mail"}, {"system:Battery"}, false, false},
        {"one key fewer", {"com.example.Weather"}, {}, false, false},
    };
    for (const Case& c : cases) {
        HidingTarget target;
        target.hiddenBundleIDs = c.bundles;
        target.hiddenUnitIDs = c.units;
        target.quietNotes = c.quietNotes;
        EXPECT_EQ(mechanism->holds(target), c.holds) << c.name;
    }
}

// The line search returns an empty string when no line starts with the prefix, so a missing line
// fails the comparisons instead of crashing.
TEST_F(SeparatorMechanismTest, NotesBarChangesForTheNextApply) {
    installDivider();
    const auto lastRead = [&] {
        for (const std::string& line : mechanism->diagnosticLines()) {
            if (line.starts_with("Last full read: ")) {
                return line;
            }
        }
        return std::string();
    };
    // The screen saver's engine stays running, inactive: without a return of the session on record it
    // counts as showing.
    world->startScreenSaver();
    world->stopScreenSaver();
    advance(seconds(1));
    LogCapture log(true);
    // A layout change only logs and marks the bar as changed; the full-read line stays at never
    // until an apply reads.
    mechanism->barMayHaveChanged(BarChange::layout);
    EXPECT_TRUE(log.logged("the bar may have changed (layout): an apply that waits reads it afresh"));
    EXPECT_EQ(lastRead(), "Last full read: never");
    const auto waited = applyNow(hidingAbsentApp());
    ASSERT_TRUE(waited);
    EXPECT_EQ(waited->kind, ApplyOutcome::Kind::postponed) << "a layout change is no return of the session";
    // The apply read the bar at once, at the instant of the change.
    EXPECT_TRUE(lastRead().ends_with(", the bar changed since")) << "a change at the read's instant counts";

    advance(seconds(1));
    mechanism->barMayHaveChanged(BarChange::session);
    EXPECT_TRUE(lastRead().ends_with(", the bar changed since")) << lastRead();
    // The extra millisecond puts the apply's read after the session change, so the change no
    // longer counts against that read and the mark clears.
    advance(milliseconds(1));
    const auto applied = applyNow(hidingAbsentApp());
    ASSERT_TRUE(applied);
    EXPECT_EQ(applied->kind, ApplyOutcome::Kind::applied) << "the engine ran since before the return";
    EXPECT_EQ(lastRead().find("the bar changed since"), std::string::npos) << lastRead();
}

// ownIconProblem answers drawn while the chevron sits right of the divider. It reports a problem
// once the chevron is dragged 6 points left of the divider's left edge, and missing once the
// chevron is hidden.
TEST_F(SeparatorMechanismTest, TellsWhetherTheChevronIsDrawnRightOfTheDivider) {
    installDivider();
    EXPECT_EQ(finish(mechanism->ownIconProblem())->first, OwnIconAnswer::drawn());

    // The person ⌘-drags the chevron left of the divider.
    const Rect chevronFrame = *OwnStatusItems::buttonWindowFrame(chevron, *environment().geometry);
    const Rect dividerFrame = *OwnStatusItems::buttonWindowFrame(program->ownStatusItems().separatorItem(),
                                                                 *environment().geometry);
    world->commandDrag(chevronFrame.center(), Point{dividerFrame.minX() - 6, dividerFrame.midY()});
    runUntilIdle();
    EXPECT_EQ(finish(mechanism->ownIconProblem())->first,
              OwnIconAnswer::problem("our chevron is on the hidden side"));

    chevron->setVisible(false);
    EXPECT_EQ(finish(mechanism->ownIconProblem())->first, OwnIconAnswer::missing());
}

// A move is kept only for a layout item owned by a hidden system unit with a stored domain
// default. The Sound default of 18 makes sound-key the only key that can be recorded. The Wi-Fi
// key lacks a default, the app is no unit, the third call's hidden set lacks sound and the last
// key has no item.
TEST_F(SeparatorMechanismTest, RecordsTheNewestSystemItemMovesOfHiddenUnits) {
    world->setDomainValue("com.apple.controlcenter", "Sound", 18, true);
    SeparatorLayout layout;
    const std::vector<std::pair<std::string, std::string>> owners{
        {"sound-key", "system:sound"}, {"wifi-key", "system:wifi"}, {"app-key", "com.example.weather"}};
    for (const auto& [key, owner] : owners) {
        SeparatorLayout::Item item;
        item.key = key;
        item.bundleID = owner;
        layout.items.push_back(item);
    }
    const std::set<std::string> hidden{"system:sound", "system:wifi", "com.example.weather"};

    mechanism->recordUnitMove("wifi-key", layout, hidden);
    mechanism->recordUnitMove("app-key", layout, hidden);
    mechanism->recordUnitMove("sound-key", layout, {"system:wifi"});
    mechanism->recordUnitMove("missing-key", layout, hidden);
    // The hiding controller takes them through the moves the divider hands out, once.
    SystemItemMoves* handed = mechanism->systemItemMoves();
    ASSERT_TRUE(handed);
    EXPECT_TRUE(handed->takeUnitMoves().empty()) << "no default, no unit, not hidden, no item";

    // Thirty-three moves a second apart against a cap of 32 drop the first one. The front is the
    // second move, 32 s before the clock's date, and a take leaves the list empty.
    for (int i = 0; i < 33; ++i) {
        mechanism->recordUnitMove("sound-key", layout, hidden);
        advance(seconds(1));
    }
    const auto moves = handed->takeUnitMoves();
    ASSERT_EQ(moves.size(), 32u);
    EXPECT_EQ(moves.front().at, runtime().clock().date() - seconds(32)) << "the oldest went";
    EXPECT_EQ(moves.back().unitID, "system:sound");
    EXPECT_EQ(moves.back().toggleBefore, "18");
    EXPECT_TRUE(handed->takeUnitMoves().empty());
}

// With no own-change stamp the first read happens at once. After a stamp, an apply begun 0.2 s
// later reads only 0.5 s after the stamp.
TEST_F(SeparatorMechanismTest, AnApplyReadsTheBarHalfASecondAfterTheOwnChange) {
    std::vector<Instant> reads;
    rebuildMechanism([&](SeparatorMechanism::Environment& env) {
        env.readBarLayout = [read = env.readBarLayout, &reads, this](BarContext context) {
            reads.push_back(now());
            return read(std::move(context));
        };
    });
    installDivider();
    // Clearing the stamp makes the first apply read with nothing to wait for.
    program->ownChange().clear();
    const Instant start = now();
    const auto first = startApply(hidingAbsentApp());
    EXPECT_EQ(reads, std::vector<Instant>{start}) << "no stamp yet";
    advance(seconds(5));
    ASSERT_TRUE(*first);

    mechanism->release(ReleaseReason::ttl);
    runUntilIdle();
    reads.clear();
    program->ownChange().note();
    const Instant stamped = now();
    advance(seconds(0.2));
    const auto second = startApply(hidingAbsentApp());
    advance(seconds(1));
    ASSERT_FALSE(reads.empty());
    EXPECT_EQ(reads.front(), stamped + seconds(0.5));
}

TEST_F(SeparatorMechanismTest, FindsTheOwnWindowsInTheBar) {
    installDivider();
    const auto windows = StatusWindow::all(*platform.windowList);
    const auto displays = platform.displays;
    const std::vector<Rect> bars = environment().geometry->displayBounds();
    // A read with no window IDs gives no answer. The own read finds its windows. A chevron ID
    // absent from the list with no divider ID gives false.
    EXPECT_EQ(SeparatorMechanism::ownWindowsInBar(BarLayoutRead{}, windows, bars), std::nullopt);
    EXPECT_EQ(SeparatorMechanism::ownWindowsInBar(ownRead(), windows, bars), true);

    BarLayoutRead gone = ownRead();
    gone.chevronWindowID = 999999;
    gone.separatorWindowID.reset();
    EXPECT_EQ(SeparatorMechanism::ownWindowsInBar(gone, windows, bars), false);

    // Expanded, the divider is off screen, but the chevron still counts.
    ASSERT_TRUE(applyNow(hidingAbsentApp()));
    ASSERT_TRUE(isExpanded()) << dividerLine();
    EXPECT_EQ(SeparatorMechanism::ownWindowsInBar(ownRead(), StatusWindow::all(*platform.windowList), bars),
              true);
}

}  // namespace separator_mechanism_test
}  // namespace
}  // namespace ombrix
