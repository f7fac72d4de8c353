// The apply's narrowing or brief collapse before its ⌘-drags, on a simulated Mac.
#include <gtest/gtest.h>

#include "apply_phase_world.h"

namespace ombrix {
namespace {

using testing::AppBuilder;
using testing::ItemBuilder;
using testing::WorldBuilder;

class SeparatorNarrowingTest : public testing::ApplyPhaseWorldTest {
protected:
    // The person drags an icon just left of the divider.
    void dragLeftOfDivider(const std::string& autosaveName) {
        const Rect divider = item("OmbrixSeparator").frame;
        world->commandDrag(item(autosaveName).frame.center(), Point{divider.minX() - 6, 10});
        world->movePointer(kHome);
        advance(seconds(2));
        world->clearQuartzRecords();
    }
    bool collapsedWithoutNarrowing() const {
        return !log.contains("collapsing, not narrowing") && !log.contains("did not narrow");
    }
};

TEST_F(SeparatorNarrowingTest, NarrowingDropsTheIconOnTheDividerWithoutShowingAnyHiddenOne) {
    start();
    SeparatorMechanism::ApplyRun run = makeRun({"com.example.b"});
    ASSERT_EQ(run.moves.size(), 1u);
    runPhase(mechanism->narrowOrCollapse(run));
    EXPECT_TRUE(run.narrowed);
    EXPECT_TRUE(run.report.narrowSettle.has_value());
    EXPECT_FALSE(run.report.collapseSettle.has_value());
    EXPECT_EQ(run.report.dragged, 1);
    EXPECT_EQ(commandPresses(), 1);
    // Dropped onto the divider's left half, it lands left of the divider (beyond the edge once the
    // divider expands); A's icons stay.
    EXPECT_LT(item("b1").frame.midX(), item("OmbrixSeparator").frame.minX());
    EXPECT_TRUE(item("a1").isOnScreen);
    EXPECT_FALSE(mechanism->state().narrowingOff.has_value());
}

struct RefusalCase {
    const char* name;
    bool notch;
    bool quietNotes;
    bool frontWithoutBundleID;
    bool noWorkspace;
    const char* line;
};

class SeparatorNarrowingRefusalTest : public SeparatorNarrowingTest,
                                      public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(SeparatorNarrowingRefusalTest, ARefusedNarrowingNamesTheMenuBarOwnerThenCollapsesBriefly) {
    const RefusalCase& c = GetParam();
    WorldBuilder builder = defaultWorld();
    if (c.notch) {
        builder.display(1512, 982, 2, 185);
    }
    if (c.frontWithoutBundleID) {
        builder.app(AppBuilder("unused", "Bare").noBundleIdentifier().regular({"File"})).front("Bare");
    }
    if (c.noWorkspace) {
        start(builder, [](SeparatorMechanism::Environment& env) { env.workspace = nullptr; });
    } else {
        start(builder);
    }
    SeparatorMechanism::ApplyRun run = makeRun({"com.example.b"}, QuietRule::requested, c.quietNotes);
    runPhase(mechanism->narrowOrCollapse(run));
    EXPECT_TRUE(log.contains(c.line)) << log.text();
    EXPECT_FALSE(run.narrowed);
    EXPECT_TRUE(run.report.collapseSettle.has_value());
    EXPECT_EQ(run.report.dragged, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Owners, SeparatorNarrowingRefusalTest,
    ::testing::Values(
        RefusalCase{"notch", true, false, false, false,
                    "collapsing, not narrowing: the display has a notch (menu bar owner com.apple.finder)"},
        RefusalCase{"quietNotes", true, true, false, false,
                    "collapsing, not narrowing: the display has a notch (menu bar owner withheld)"},
        RefusalCase{"noBundleIdentifier", true, false, true, false,
                    "collapsing, not narrowing: the display has a notch (menu bar owner ?)"},
        RefusalCase{"noOwner", false, false, false, true,
                    "collapsing, not narrowing: the menus could not be read (menu bar owner none)"}),
    [](const ::testing::TestParamInfo<RefusalCase>& param) { return std::string(param.param.name); });

TEST_F(SeparatorNarrowingTest, SomeMovesRuleOutNarrowingWithoutALogLine) {
    // An icon that must show lies on the hidden side.
    start();
    dragLeftOfDivider("b1");
    SeparatorMechanism::ApplyRun run = makeRun({"com.example.a"});
    runPhase(mechanism->narrowOrCollapse(run));
    EXPECT_TRUE(collapsedWithoutNarrowing()) << log.text();
    EXPECT_TRUE(run.report.collapseSettle.has_value());
    EXPECT_FALSE(run.narrowed);
}

TEST_F(SeparatorNarrowingTest, ANarrowingThatShowedHiddenIconsTurnsNarrowingOffForTheProcess) {
    // A display left of the main one, a little lower: the icons beyond the main display's left edge
    // show on its top.
    start(WorldBuilder(defaultWorld()).display(1920, 1080, 2, std::nullopt, Point{-1920, 20}));
    dragLeftOfDivider("a2");
    SeparatorMechanism::ApplyRun run = makeRun({"com.example.a"});
    const std::optional<ApplyOutcome> outcome = runPhase(mechanism->narrowOrCollapse(run));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(*outcome, ApplyOutcome::postponed());
    EXPECT_EQ(mechanism->state().narrowingOff, "the narrowed separator showed hidden icons");
    EXPECT_TRUE(
        log.contains("hiding without showing is off until Ombrix starts again: the narrowed separator showed "
                     "hidden icons"));
    EXPECT_EQ(run.report.interrupted, "the narrowed separator showed hidden icons");
    // Nothing was hidden before: the divider collapses and holds nothing.
    EXPECT_FALSE(mechanism->state().isExpanded);
    EXPECT_FALSE(mechanism->state().held.has_value());
    EXPECT_EQ(mechanism->state().postponed, (SeparatorMechanism::Postponed{{"com.example.a"}, true}));
    EXPECT_EQ(commandPresses(), 0);

    // The next apply collapses briefly without trying.
    log.clear();
    SeparatorMechanism::ApplyRun next = makeRun({"com.example.a"});
    runPhase(mechanism->narrowOrCollapse(next));
    EXPECT_TRUE(collapsedWithoutNarrowing()) << log.text();
    EXPECT_TRUE(next.report.collapseSettle.has_value());
    EXPECT_EQ(next.report.dragged, 1) << log.text() << next.report.interrupted.value_or("");
}

TEST_F(SeparatorNarrowingTest, ADividerThatDoesNotReachItsLengthCollapsesInstead) {
    start();
    world->setResizeSettleDelay(seconds(5));
    SeparatorMechanism::ApplyRun run = makeRun({"com.example.b"});
    runPhase(mechanism->narrowOrCollapse(run));
    EXPECT_TRUE(log.contains("the separator did not narrow (not after ")) << log.text();
    EXPECT_TRUE(log.contains(" ms): collapsing instead"));
    EXPECT_FALSE(run.narrowed);
    EXPECT_FALSE(run.report.narrowSettle.has_value());
    EXPECT_TRUE(run.report.collapseSettle.has_value());
}

struct DirectCase {
    const char* name;
    Duration sinceLastMove;
    const char* replan;
    bool unsettled;
};

class SeparatorAfterDirectMovesTest : public SeparatorNarrowingTest,
                                      public ::testing::WithParamInterface<DirectCase> {};

TEST_P(SeparatorAfterDirectMovesTest, TheBarMustHaveCaughtUpBeforeNarrowing) {
    const DirectCase& c = GetParam();
    start();
    SeparatorMechanism::ApplyRun run = makeRun({"com.example.b"});
    SeparatorMechanism::DirectMoveHandOff handOff;
    handOff.refresh.layout = run.layout;
    handOff.lastMovedAt = Runtime::current().clock().now();
    handOff.movedCount = 1;
    advance(c.sinceLastMove);
    handOff.readAt = Runtime::current().clock().now();
    runPhase(mechanism->narrowOrCollapseAfterDirectMoves(run, handOff));
    EXPECT_EQ(run.report.directReplan, c.replan) << log.text();
    EXPECT_EQ(log.contains("collapsing, not narrowing: the bar had not settled after direct moves"),
              c.unsettled);
    EXPECT_EQ(run.narrowed, !c.unsettled);
}

INSTANTIATE_TEST_SUITE_P(
    FirstReads, SeparatorAfterDirectMovesTest,
    ::testing::Values(
        // Re-read every 20 ms until the moves are 300 ms old.
        DirectCase{"soon", milliseconds(50),
                   "after direct moves: first read planned 1, after 300 ms planned 1, not after 300 ms",
                   true},
        // Too late to be the bar catching up: no re-read, and narrowing is still tried.
        DirectCase{"late", milliseconds(350),
                   "after direct moves: first read planned 1, after 350 ms planned 1, not after 300 ms",
                   false}),
    [](const ::testing::TestParamInfo<DirectCase>& param) { return std::string(param.param.name); });

TEST_F(SeparatorNarrowingTest, ANewerApplyFirstLeavesTheDividerAlone) {
    start();
    SeparatorMechanism::ApplyRun run = makeRun({"com.example.b"});
    const double length = mechanism->state().bar->item()->length();
    mechanism->beginApply();
    EXPECT_EQ(runPhase(mechanism->narrowOrCollapse(run)), ApplyOutcome::superseded());
    EXPECT_EQ(mechanism->state().bar->item()->length(), length);
    EXPECT_FALSE(mechanism->state().isExpanded);
    EXPECT_EQ(commandPresses(), 0);
}

}  // namespace
}  // namespace ombrix
