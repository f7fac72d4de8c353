// The apply's narrowing or brief collapse before its ⌘-drags, on a simulated Mac.
#include <gtest/gtest.h>

#include "apply_phase_world.h"

namespace ombrix {
namespace {
namespace separator_narrowing_test {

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
    const std::optional<ApplyOutcome> outcome = applyHiding({"com.example.b"});
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, ApplyOutcome::Kind::applied) << applyLine();
    EXPECT_TRUE(narrowed()) << applyLine();
    EXPECT_FALSE(collapsedBriefly()) << applyLine();
    EXPECT_EQ(movesPiece(), "1 moves planned, 1 dragged, 0 unreachable, 0 not landed") << applyLine();
    EXPECT_EQ(commandPresses(), 1);
    // Dropped onto the divider's left half, it lands left of the divider (beyond the edge once the
    // divider expands); A's icons stay.
    EXPECT_LT(item("b1").frame.midX(), item("OmbrixSeparator").frame.minX());
    EXPECT_TRUE(item("a1").isOnScreen);
    EXPECT_EQ(diagnosticLine("Hiding without showing: "), "Hiding without showing: on");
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
    ASSERT_TRUE(applyHiding({"com.example.b"}, QuietRule::requested, c.quietNotes));
    EXPECT_TRUE(log.contains(c.line)) << log.text();
    EXPECT_FALSE(narrowed()) << applyLine();
    EXPECT_TRUE(collapsedBriefly()) << applyLine();
    EXPECT_EQ(movesPiece(), "1 moves planned, 1 dragged, 0 unreachable, 0 not landed") << applyLine();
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
    ASSERT_TRUE(applyHiding({"com.example.a"}));
    EXPECT_TRUE(collapsedWithoutNarrowing()) << log.text();
    EXPECT_TRUE(collapsedBriefly()) << applyLine();
    EXPECT_FALSE(narrowed()) << applyLine();
}

TEST_F(SeparatorNarrowingTest, ANarrowingThatShowedHiddenIconsTurnsNarrowingOffForTheProcess) {
    // A display left of the main one, a little lower: the icons beyond the main display's left edge
    // show on its top.
    start(WorldBuilder(defaultWorld()).display(1920, 1080, 2, std::nullopt, Point{-1920, 20}));
    dragLeftOfDivider("a2");
    const std::optional<ApplyOutcome> outcome = applyHiding({"com.example.a"});
    ASSERT_TRUE(outcome);
    EXPECT_EQ(*outcome, ApplyOutcome::postponed());
    EXPECT_EQ(diagnosticLine("Hiding without showing: "),
              "Hiding without showing: off, the narrowed separator showed hidden icons");
    EXPECT_TRUE(
        log.contains("hiding without showing is off until Ombrix starts again: the narrowed separator showed "
                     "hidden icons"));
    EXPECT_EQ(interrupted(), "the narrowed separator showed hidden icons") << applyLine();
    // Nothing was hidden before: the divider collapses and holds nothing.
    EXPECT_TRUE(dividerLine().starts_with("Separator: collapsed, placed, holding nothing")) << dividerLine();
    EXPECT_EQ(mechanism->memory().postponed(), (SeparatorMechanism::Postponed{{"com.example.a"}, true}));
    EXPECT_EQ(commandPresses(), 0);

    // A release keeps narrowing off, and the next apply collapses briefly without trying.
    mechanism->release(ReleaseReason::probe);
    runUntilIdle();
    EXPECT_EQ(diagnosticLine("Hiding without showing: "),
              "Hiding without showing: off, the narrowed separator showed hidden icons")
        << "a release keeps narrowing off";
    log.clear();
    ASSERT_TRUE(applyHiding({"com.example.a"}));
    EXPECT_TRUE(collapsedWithoutNarrowing()) << log.text();
    EXPECT_TRUE(collapsedBriefly()) << applyLine();
    EXPECT_EQ(movesPiece(), "1 moves planned, 1 dragged, 0 unreachable, 0 not landed") << applyLine();
}

TEST_F(SeparatorNarrowingTest, ADividerThatDoesNotReachItsLengthCollapsesInstead) {
    start();
    // The bar takes 5 s to redraw after the divider's length changes; the placing is past that already.
    world->setResizeSettleDelay(seconds(5));
    advance(seconds(5));
    ASSERT_TRUE(applyHiding({"com.example.b"}));
    EXPECT_TRUE(log.contains("the separator did not narrow (not after ")) << log.text();
    EXPECT_TRUE(log.contains(" ms): collapsing instead"));
    EXPECT_FALSE(narrowed()) << applyLine();
    EXPECT_TRUE(collapsedBriefly()) << applyLine();
}

struct DirectCase {
    const char* name;
    Duration landing;  // how long B's icon takes to land after its direct move
    bool unsettled;
};

class SeparatorAfterDirectMovesTest : public SeparatorNarrowingTest,
                                      public ::testing::WithParamInterface<DirectCase> {};

TEST_P(SeparatorAfterDirectMovesTest, TheBarMustHaveCaughtUpBeforeNarrowing) {
    const DirectCase& c = GetParam();
    start();
    ASSERT_EQ(applyHiding({"com.example.a"})->kind, ApplyOutcome::Kind::applied) << applyLine();
    advance(seconds(2));
    if (c.landing > Duration(0)) {
        world->setDirectMoveLanding(SimDirectMoveLanding::late, c.landing);
    }
    // As B's icon moves directly, macOS draws a hidden icon of A beside Control Center: the bar after
    // the moves is not the one the direct moves left.
    const SimItemID a1 = *world->findItem(*world->pidOf("A"), "a1");
    world->setAfterPost([&, pinned = false](const SimQuartzRecord& record) mutable {
        if (!pinned && record.isPost() && record.event.type == HIDEventType::leftMouseUp) {
            pinned = true;
            world->setItemPinned(a1, true);
        }
    });
    log.clear();
    ASSERT_TRUE(applyHiding({"com.example.a", "com.example.b"}));
    world->setAfterPost(nullptr);
    EXPECT_NE(applyLine().find(" dragged (1 directly)"), std::string::npos) << applyLine();
    const std::optional<std::string> replan = applyPiece("after direct moves: ");
    ASSERT_TRUE(replan) << applyLine();
    if (c.unsettled) {
        // Re-read every 20 ms until the moves are 300 ms old.
        EXPECT_EQ(replan,
                  "after direct moves: first read planned 1, after 300 ms planned 1, not after 300 ms");
    } else {
        // The icon landed late, so the first read came past the 300 ms a bar takes to catch up: no
        // re-read, and narrowing is still tried.
        const std::string head = "after direct moves: first read planned 1, after ";
        const std::string tail = " ms planned 1, not after 300 ms";
        ASSERT_TRUE(replan->starts_with(head) && replan->ends_with(tail)) << *replan;
        EXPECT_GT(std::stoi(replan->substr(head.size(), replan->size() - head.size() - tail.size())), 300)
            << *replan;
    }
    EXPECT_EQ(log.contains("collapsing, not narrowing: the bar had not settled after direct moves"),
              c.unsettled);
    EXPECT_EQ(narrowed(), !c.unsettled) << applyLine();
}

INSTANTIATE_TEST_SUITE_P(FirstReads, SeparatorAfterDirectMovesTest,
                         ::testing::Values(DirectCase{"soon", Duration(0), true},
                                           DirectCase{"late", milliseconds(350), false}),
                         [](const ::testing::TestParamInfo<DirectCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace separator_narrowing_test
}  // namespace
}  // namespace ombrix
