// Narrowing the divider and reading the menu bar owner's menus, on a simulated Mac.
#include <gtest/gtest.h>

#include "separator/separator_mechanism.h"
#include "separator_world.h"

namespace ombrix {
namespace {

using testing::AppBuilder;
using testing::WorldBuilder;

class SeparatorNarrowingFunctionsTest : public testing::SeparatorWorldTest {
protected:
    Instant now() { return Runtime::current().clock().now(); }
    std::optional<Instant> narrow(double length, uint64_t generation) {
        auto done = finish(mechanism->narrow(mechanism->state().bar, length, generation));
        return done ? done->first : std::nullopt;
    }
};

TEST_F(SeparatorNarrowingFunctionsTest, NarrowingCountsAsExpandedAndKeepsAnEarlierExpansionsInstant) {
    build();
    SeparatorBar& bar = install();
    ASSERT_TRUE(bar.isPlaced());
    const uint64_t generation = mechanism->beginApply()->generation;
    const Instant first = now();
    ASSERT_EQ(narrow(300, generation), first);
    EXPECT_TRUE(mechanism->state().isExpanded);
    EXPECT_EQ(mechanism->state().expandedAt, first);
    EXPECT_TRUE(mechanism->state().activity.has_value());
    EXPECT_EQ(world->openActivities().size(), 1u);
    EXPECT_EQ(bar.item()->length(), 300);
    EXPECT_EQ(program->ownChange().last(), first);

    advance(seconds(1));
    ASSERT_EQ(narrow(280, generation), now());
    EXPECT_EQ(mechanism->state().expandedAt, first);
    EXPECT_EQ(bar.item()->length(), 280);
    EXPECT_EQ(world->openActivities().size(), 1u);
}

TEST_F(SeparatorNarrowingFunctionsTest, NarrowingAfterAReleaseOrANewerApplyChangesNothing) {
    build();
    SeparatorBar& bar = install();
    const double length = bar.item()->length();
    const uint64_t generation = mechanism->beginApply()->generation;
    mechanism->beginApply();
    EXPECT_EQ(narrow(300, generation), std::nullopt);
    EXPECT_FALSE(mechanism->state().isExpanded);
    EXPECT_EQ(bar.item()->length(), length);

    mechanism->release(ReleaseReason::user);
    runUntilIdle();
    const double released = bar.item()->length();
    EXPECT_EQ(narrow(300, mechanism->state().generation), std::nullopt);  // the stop is latched
    EXPECT_FALSE(mechanism->state().isExpanded);
    EXPECT_EQ(bar.item()->length(), released);
}

TEST_F(SeparatorNarrowingFunctionsTest, NarrowingADividerNotYetPlacedChangesOnlyTheState) {
    build();
    world->setWindowListFault(SimWindowListFault::noList);
    SeparatorBar& bar = install();
    ASSERT_FALSE(bar.isPlaced());
    const double length = bar.item()->length();
    const uint64_t generation = mechanism->beginApply()->generation;
    EXPECT_EQ(narrow(300, generation), now());
    EXPECT_TRUE(mechanism->state().isExpanded);
    EXPECT_EQ(bar.item()->length(), length);
}

TEST_F(SeparatorNarrowingFunctionsTest, TheOwnersMenusAreOneFrameOrNone) {
    build(WorldBuilder()
              .version(15, 4)
              .display(1440, 900)
              .app(AppBuilder("com.example.inkpad", "Inkpad").regular({"File", "Edit", "View"}))
              .app(AppBuilder("com.example.slow", "Slow").regular({"File"}).latency(seconds(0.2)))
              .app(AppBuilder("com.example.agent", "Agent").agent())
              .front("Inkpad"));
    const SeparatorMechanism::MenuBarOwner owner = mechanism->menuBarOwnerAndNotches();
    ASSERT_TRUE(owner.owner);
    EXPECT_EQ(SeparatorMechanism::ownerIdentity(*owner.owner).bundleID, "com.example.inkpad");
    EXPECT_TRUE(owner.notches.empty());

    // The menus' union: from the Apple menu to the last menu, one bar high.
    double left = 1e9;
    double right = -1e9;
    for (const SimMenuTitleView& menu : world->screen().menus) {
        left = std::min(left, menu.frame.minX());
        right = std::max(right, menu.frame.maxX());
    }
    const std::optional<Rect> menus = mechanism->readMenuBarOwnerMenus(*world->pidOf("Inkpad"));
    ASSERT_TRUE(menus);
    EXPECT_DOUBLE_EQ(menus->minX(), left);
    EXPECT_DOUBLE_EQ(menus->maxX(), right);
    EXPECT_GT(menus->height(), 0);

    // An app that answers after the 0.1 s timeout, and one without a menu bar, give none.
    EXPECT_EQ(mechanism->readMenuBarOwnerMenus(*world->pidOf("Slow")), std::nullopt);
    EXPECT_EQ(mechanism->readMenuBarOwnerMenus(*world->pidOf("Agent")), std::nullopt);
}

TEST_F(SeparatorNarrowingFunctionsTest, TheNotchesComeWithTheOwner) {
    build(WorldBuilder().version(15, 4).display(1512, 982, 2, 185));
    const SeparatorMechanism::MenuBarOwner owner = mechanism->menuBarOwnerAndNotches();
    ASSERT_EQ(owner.notches.size(), 1u);
    EXPECT_NEAR(owner.notches[0].width(), 185, 1);
}

TEST_F(SeparatorNarrowingFunctionsTest, AnOwnerWithoutABundleIdentifierIsAQuestionMark) {
    build(WorldBuilder()
              .version(15, 4)
              .app(AppBuilder("unused", "Bare").noBundleIdentifier().regular({"File"}))
              .front("Bare"));
    const SeparatorMechanism::MenuBarOwner owner = mechanism->menuBarOwnerAndNotches();
    ASSERT_TRUE(owner.owner);
    const SeparatorMechanism::OwnerIdentity identity = SeparatorMechanism::ownerIdentity(*owner.owner);
    EXPECT_EQ(identity.bundleID, "?");
    EXPECT_EQ(identity.pid, *world->pidOf("Bare"));
}

}  // namespace
}  // namespace ombrix
