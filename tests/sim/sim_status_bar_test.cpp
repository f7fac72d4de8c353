#include <gtest/gtest.h>

#include "runtime/runtime.h"
#include "runtime/user_defaults.h"
#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace sim_status_bar_test {

using testing::AppBuilder;
using testing::WorldBuilder;

class SimStatusBarTest : public testing::WorldTest {};

TEST_F(SimStatusBarTest, OwnStatusItemsTakeTheirPlaceFromTheProgramsDefaults) {
    auto world = build(
        WorldBuilder().version(26, 1).display(1440, 900).app(AppBuilder("com.example.a", "A").items(3)));
    Platform platform = world->platform();
    const std::string key = "NSStatusItem Preferred Position OmbrixChevron";
    // The program writes its default place before it names the item, as the chevron does. A's items
    // sit 174, 206 and 238 pt from the right end (their right edges): 190 goes between the first two.
    platform.standardDefaults->set(key, 190.0);

    auto item = platform.statusBar->statusItem(StatusItem::kVariableLength);
    ASSERT_TRUE(item && item->button());
    // A new unnamed item goes to the left end and gets a stored place under its default name.
    EXPECT_TRUE(platform.standardDefaults->real("NSStatusItem Preferred Position Item-0").has_value());
    item->setAutosaveName("OmbrixChevron");
    item->button()->setTitle("\u2016");

    SimStatusItemView view;
    for (const auto& v : world->screen().items) {
        if (v.isOwn) {
            view = v;
        }
    }
    EXPECT_TRUE(view.isOnScreen);
    EXPECT_EQ(view.autosaveName, "OmbrixChevron");
    // Left of the inset, the clock's 136 pt, Control Center's 32 pt and A's first item.
    EXPECT_DOUBLE_EQ(view.frame.maxX(), 1440 - 6 - 136 - 32 - 32);

    // The button's window frame is in Cocoa coordinates.
    auto frame = item->button()->windowFrame();
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(*frame, flippedRect(view.frame, 900));
    EXPECT_EQ(item->button()->windowNumber(), view.windowNumber);

    // A length change keeps the right edge.
    item->setLength(100);
    EXPECT_DOUBLE_EQ(item->button()->windowFrame()->maxX(), frame->maxX());
    EXPECT_DOUBLE_EQ(item->button()->windowFrame()->width(), 116);

    item->setVisible(false);
    EXPECT_FALSE(item->button()->windowFrame().has_value());
    platform.statusBar->removeStatusItem(item);
    EXPECT_EQ(item->button(), nullptr);
}

TEST_F(SimStatusBarTest, EachProcessOfTheProgramNamesItsUnnamedItemsFromItemZero) {
    auto world = build(WorldBuilder().version(26, 1).display(1440, 900));
    const std::string first = "NSStatusItem Preferred Position Item-0";
    const std::string third = "NSStatusItem Preferred Position Item-2";
    Platform platform = world->platform();
    ASSERT_TRUE(platform.statusBar->statusItem(StatusItem::kVariableLength));
    ASSERT_TRUE(platform.statusBar->statusItem(StatusItem::kVariableLength));
    platform.standardDefaults->remove(first);

    platform.application->terminate();
    runUntilIdle();
    ASSERT_TRUE(world->ownProcessEnded());
    ASSERT_TRUE(world->relaunchOwnProcess());
    // Relaunched week after week, the program must not leave a new default behind each time.
    platform = world->platform();
    ASSERT_TRUE(platform.statusBar->statusItem(StatusItem::kVariableLength));
    EXPECT_TRUE(platform.standardDefaults->real(first).has_value());
    EXPECT_FALSE(platform.standardDefaults->real(third).has_value());
}

TEST_F(SimStatusBarTest, ARunningAppsIconsAppearOneByOneAtTheLeftEndOfTheBar) {
    auto world =
        build(WorldBuilder().version(27).display(1440, 900).app(AppBuilder("com.example.a", "A").items(1)));
    const pid_t a = *world->pidOf("com.example.a");
    const auto drawnOfA = [&] {
        std::vector<Rect> frames;
        for (const SimStatusItemView& view : world->screen().items) {
            if (view.ownerPID == a && view.isOnScreen) {
                frames.push_back(view.frame);
            }
        }
        return frames;
    };
    ASSERT_EQ(drawnOfA().size(), 1u);
    const double leftEnd = drawnOfA()[0].minX();
    for (int added = 1; added <= 2; ++added) {
        SimItemSpec spec;
        spec.autosaveName = "Later-" + std::to_string(added);
        spec.title = "L";
        ASSERT_TRUE(world->addStatusItem(a, spec).has_value());
        const std::vector<Rect> frames = drawnOfA();
        ASSERT_EQ(frames.size(), static_cast<std::size_t>(added + 1));
        // The newest icon takes the bar's left end; those before it stay where they were.
        double leftmost = frames[0].minX();
        for (const Rect& frame : frames) {
            leftmost = std::min(leftmost, frame.minX());
        }
        EXPECT_LT(leftmost, leftEnd);
    }
    EXPECT_FALSE(world->addStatusItem(99999, SimItemSpec()).has_value());
}

TEST_F(SimStatusBarTest, ScreenRecordingCanBeGrantedAndRevokedWhileTheProgramRunsAndSleepMovesTheWallClock) {
    auto world = build(WorldBuilder().version(27).display(1440, 900));
    Platform platform = world->platform();
    EXPECT_TRUE(platform.permissions->preflightScreenCaptureAccess());
    world->setScreenCaptureAllowed(false);
    EXPECT_FALSE(platform.permissions->preflightScreenCaptureAccess());
    world->setScreenCaptureAllowed(true);
    EXPECT_TRUE(platform.permissions->preflightScreenCaptureAccess());

    const Date wall = Runtime::current().clock().date();
    const Instant continuous = now();
    world->sleepAndWake(std::chrono::hours(7));
    EXPECT_EQ(Runtime::current().clock().date() - wall, std::chrono::hours(7));
    EXPECT_EQ(now() - continuous, std::chrono::hours(7));
}

}  // namespace sim_status_bar_test
}  // namespace
}  // namespace ombrix
