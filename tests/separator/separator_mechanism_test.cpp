#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include "runtime/task.h"
#include "separator_world.h"
#include "support/log_capture.h"

namespace ombrix {
namespace {

using testing::AppBuilder;
using testing::LogCapture;
using testing::WorldBuilder;

class SeparatorMechanismTest : public testing::SeparatorWorldTest {
protected:
    SeparatorMechanismTest() { build(); }

    // A new generation, as an apply's start takes one.
    uint64_t begin() { return mechanism->beginApply()->generation; }
};

TEST_F(SeparatorMechanismTest, InstallsTheDividerOnceAndPlacesItWithoutWaiting) {
    EXPECT_EQ(mechanism->availabilityProblem(), "the separator status item was not created");
    SeparatorBar& bar = install();
    EXPECT_EQ(mechanism->availabilityProblem(), std::nullopt);
    EXPECT_TRUE(bar.isPlaced());
    EXPECT_EQ(bar.item()->length(), 0);
    EXPECT_EQ(program->ownChange().last(), now());

    const auto item = bar.item();
    mechanism->install();
    runUntilIdle();
    EXPECT_EQ(mechanism->state().bar->item(), item);
    EXPECT_EQ(program->ownStatusItems().separatorItem(), item);
}

TEST_F(SeparatorMechanismTest, StaysUnavailableWhenTheStatusItemCannotBeMade) {
    world->sendSignal(world->ownPID(), SIGTERM);
    runUntilIdle();
    ASSERT_TRUE(world->ownProcessEnded());
    LogCapture log(true);
    mechanism->install();
    runUntilIdle();
    EXPECT_EQ(mechanism->availabilityProblem(), "the separator status item was not created");
    EXPECT_EQ(mechanism->state().bar, nullptr);
    EXPECT_TRUE(log.logged("the separator status item could not be created"));
}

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
        build();
        world->setWindowListFault(SimWindowListFault::noList);
        const Instant installedAt = now();
        SeparatorBar& bar = install();
        advance(c.readableAt);
        world->setWindowListFault(SimWindowListFault::none);
        EXPECT_FALSE(bar.isPlaced());
        advance(c.placedAt - c.readableAt - milliseconds(1));
        EXPECT_FALSE(bar.isPlaced()) << toSeconds(c.placedAt) << " s";
        advance(milliseconds(1));
        EXPECT_TRUE(bar.isPlaced()) << toSeconds(c.placedAt) << " s";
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
    EXPECT_FALSE(SeparatorMechanism::isBarPlaced(std::nullopt, {cases[0].window}, displays));
    // The first display the window lies on at its top decides; a later one is not asked.
    const std::vector<Rect> twoAtTheTop{{0, 0, 1440, 900}, {0, 0, 2000, 900}};
    EXPECT_TRUE(SeparatorMechanism::isBarPlaced(divider, {cases[0].window}, twoAtTheTop));
}

TEST_F(SeparatorMechanismTest, ExpandAndCollapseHoldThePowerActivityWhileExpanded) {
    SeparatorBar& bar = install();
    const uint64_t generation = begin();
    EXPECT_TRUE(mechanism->isEngaged()) << "an apply in flight is engaged before anything changes";

    const auto expandedAt = mechanism->expand(generation, bar);
    ASSERT_TRUE(expandedAt);
    EXPECT_EQ(*expandedAt, now());
    EXPECT_EQ(bar.item()->length(), 10000);
    ASSERT_EQ(world->openActivities().size(), 1u);
    EXPECT_EQ(world->openActivities()[0].reason, "Ombrix is hiding menu bar items");
    EXPECT_EQ(world->openActivities()[0].options, 0xEFFFFFu);
    mechanism->expand(generation, bar);
    EXPECT_EQ(world->openActivities().size(), 1u) << "at most one activity";

    EXPECT_TRUE(mechanism->collapse(generation, bar));
    EXPECT_EQ(bar.item()->length(), 0);
    EXPECT_TRUE(world->openActivities().empty());
    EXPECT_FALSE(mechanism->isExpanded());
}

TEST_F(SeparatorMechanismTest, AStaleOrStoppedStepChangesNothing) {
    SeparatorBar& bar = install();
    const uint64_t stale = begin();
    const uint64_t current = begin();
    EXPECT_FALSE(mechanism->isCurrent(stale));
    EXPECT_EQ(mechanism->expand(stale, bar), std::nullopt);
    EXPECT_EQ(bar.item()->length(), 0);

    ASSERT_TRUE(mechanism->expand(current, bar));
    mechanism->release(ReleaseReason::user);
    runUntilIdle();
    EXPECT_FALSE(mechanism->isCurrent(mechanism->state().generation)) << "the latch makes nothing current";
    EXPECT_EQ(mechanism->expand(mechanism->state().generation, bar), std::nullopt);
    EXPECT_EQ(mechanism->collapse(mechanism->state().generation, bar), std::nullopt);
    EXPECT_EQ(mechanism->beginApply(), std::nullopt);

    const auto outcome = finish(mechanism->apply(HidingTarget{}));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->first.kind, ApplyOutcome::Kind::failed);
    EXPECT_EQ(outcome->first.error->kind, RestrictionError::Kind::stoppedByUser);
    EXPECT_EQ(bar.item()->length(), StatusItem::kVariableLength) << "the divider shows the mark, unchanged";
}

TEST_F(SeparatorMechanismTest, HoldsOnlyWhileExpandedWithTheSameKeysInAnyCase) {
    SeparatorBar& bar = install();
    HidingTarget held;
    held.hiddenBundleIDs = {"com.example.Weather"};
    held.hiddenUnitIDs = {"system:Battery"};
    const uint64_t generation = begin();
    mechanism->withState([&](SeparatorMechanism::State& state) { state.held = held; });
    EXPECT_FALSE(mechanism->holds(held)) << "collapsed";

    mechanism->expand(generation, bar);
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

TEST_F(SeparatorMechanismTest, NotesBarChangesForTheNextApply) {
    install();
    LogCapture log(true);
    const Date date = runtime().clock().date();
    mechanism->barMayHaveChanged(BarChange::layout);
    EXPECT_EQ(mechanism->state().sessionReturnedAt, std::nullopt);
    EXPECT_TRUE(log.logged("the bar may have changed (layout): an apply that waits reads it afresh"));
    advance(seconds(1));
    mechanism->barMayHaveChanged(BarChange::session);
    EXPECT_EQ(mechanism->state().sessionReturnedAt, date + seconds(1));
    EXPECT_EQ(mechanism->state().barChangedAt, now());

    EXPECT_TRUE(mechanism->beginApply()->barChanged) << "no read since";
    mechanism->withState([&](SeparatorMechanism::State& state) { state.lastReadAt = now(); });
    EXPECT_TRUE(mechanism->beginApply()->barChanged) << "a change at the read's instant still counts";
    mechanism->withState([&](SeparatorMechanism::State& state) { state.lastReadAt = now() + seconds(1); });
    EXPECT_FALSE(mechanism->beginApply()->barChanged);
}

TEST_F(SeparatorMechanismTest, TellsWhetherTheChevronIsDrawnRightOfTheDivider) {
    install();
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
    EXPECT_TRUE(mechanism->state().unitMoves.empty()) << "no default, no unit, not hidden, no item";

    for (int i = 0; i < 33; ++i) {
        mechanism->recordUnitMove("sound-key", layout, hidden);
        advance(seconds(1));
    }
    const auto moves = mechanism->state().unitMoves;
    ASSERT_EQ(moves.size(), 32u);
    EXPECT_EQ(moves.front().at, runtime().clock().date() - seconds(32)) << "the oldest went";
    EXPECT_EQ(moves.back().unitID, "system:sound");
    EXPECT_EQ(moves.back().toggleBefore, "18");

    // The hiding controller takes them through the moves the divider hands out, once.
    SystemItemMoves* handed = mechanism->systemItemMoves();
    ASSERT_TRUE(handed);
    EXPECT_EQ(handed->takeUnitMoves(), moves);
    EXPECT_TRUE(handed->takeUnitMoves().empty());
}

TEST_F(SeparatorMechanismTest, ForgettingThePinsForgetsTheCandidatesAndTheUnreachableSubjects) {
    mechanism->withState([&](SeparatorMechanism::State& state) {
        state.pinned = {"com.example.pinned"};
        state.pinCandidates = {{"com.example.candidate", now()}};
        state.unreachable = {SeparatorMove::Subject::chevron()};
        state.unreachableFor = SeparatorMechanism::Reach{{"com.example.weather"}, {Rect{0, 0, 1440, 900}}};
    });
    SystemItemMoves* handed = mechanism->systemItemMoves();
    ASSERT_TRUE(handed);
    EXPECT_EQ(handed->pinnedKeys(), std::set<std::string>{"com.example.pinned"});
    handed->forgetPins();
    const auto state = mechanism->state();
    EXPECT_TRUE(state.pinned.empty());
    EXPECT_TRUE(state.pinCandidates.empty());
    EXPECT_TRUE(state.unreachable.empty());
    EXPECT_FALSE(state.unreachableFor);
}

TEST_F(SeparatorMechanismTest, WaitsHalfASecondAfterTheOwnChange) {
    const Instant start = now();
    EXPECT_EQ(finish(mechanism->waitAfterOwnChange()), start) << "no stamp yet";

    program->ownChange().note();
    advance(seconds(0.2));
    EXPECT_EQ(finish(mechanism->waitAfterOwnChange(), seconds(1)), start + seconds(0.5));
}

TEST_F(SeparatorMechanismTest, FindsTheOwnWindowsInTheBar) {
    SeparatorBar& bar = install();
    const auto windows = StatusWindow::all(*platform.windowList);
    const auto displays = platform.displays;
    const std::vector<Rect> bars = environment().geometry->displayBounds();
    EXPECT_EQ(SeparatorMechanism::ownWindowsInBar(BarLayoutRead{}, windows, bars), std::nullopt);
    EXPECT_EQ(SeparatorMechanism::ownWindowsInBar(ownRead(), windows, bars), true);

    BarLayoutRead gone = ownRead();
    gone.chevronWindowID = 999999;
    gone.separatorWindowID.reset();
    EXPECT_EQ(SeparatorMechanism::ownWindowsInBar(gone, windows, bars), false);

    // Expanded, the divider is off screen, but the chevron still counts.
    mechanism->expand(begin(), bar);
    EXPECT_EQ(SeparatorMechanism::ownWindowsInBar(ownRead(), StatusWindow::all(*platform.windowList), bars),
              true);
}

}  // namespace
}  // namespace ombrix
