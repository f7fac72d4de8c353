/*
 * Drives a simulated world's menu bar through hiding and fading, and starts and stops the screen
 * saver. Each state is read back through copyWindowInfoList to see which layer-24 bar windows and
 * layer-25 status windows are listed and which are on screen. Distributed-notification observers
 * record each announcement. runUntilIdle follows every state change so that queued updates land
 * before the counts are read.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/window_list.h"
#include "sim/sim_world.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace sim_session_test {

using testing::WorldBuilder;

class SimSessionTest : public testing::WorldTest {
protected:
    // Parses the full window list into WindowInfo values. A list that is not an array yields no
    // entries, and an entry that is not a dictionary is read from an empty dictionary rather than
    // skipped.
    std::vector<WindowInfo> windows(SimWorld& world) {
        std::vector<WindowInfo> infos;
        const auto list = world.platform().windowList->copyWindowInfoList(WindowListOption::all, 0);
        for (const PropertyListValue& entry : list->asArray().value_or(PropertyListArray{})) {
            infos.push_back(WindowInfo::read(entry.asDictionary().value_or(PropertyListDictionary{})));
        }
        return infos;
    }
};

TEST_F(SimSessionTest, AHiddenMenuBarTakesTheBarAndEveryStatusWindowOffScreen) {
    auto world = build(WorldBuilder().version(15, 4));
    std::vector<std::string> heard;
    auto subscription = world->platform().distributedNotifications->observe(
        "AppleInterfaceMenuBarHidingChangedNotification",
        [&](const std::string& name) { heard.push_back(name); });
    // Counts the windows on one layer. With onScreenOnly set, a window whose isOnScreen is absent
    // counts as off screen.
    auto count = [&](int layer, bool onScreenOnly) {
        const auto infos = windows(*world);
        return std::count_if(infos.begin(), infos.end(), [&](const WindowInfo& w) {
            return w.layer == layer && (!onScreenOnly || w.isOnScreen.value_or(false));
        });
    };
    // Taken before hiding, so the check after hiding can show that the status windows leave the
    // screen but not the list.
    const auto statusWindows = count(25, false);
    ASSERT_GT(count(25, true), 0);
    ASSERT_EQ(count(24, false), 1);

    world->setMenuBarHidden(true);
    // The repeated identical call must not post a second notification, and heard.size() of 1 below
    // checks that.
    world->setMenuBarHidden(true);
    runUntilIdle();
    EXPECT_EQ(count(24, false), 0);
    EXPECT_EQ(count(25, true), 0);
    EXPECT_EQ(count(25, false), statusWindows) << "still listed";
    EXPECT_EQ(heard.size(), 1u) << "only a change is announced";

    world->setMenuBarHidden(false);
    runUntilIdle();
    EXPECT_EQ(count(24, false), 1);
    EXPECT_GT(count(25, true), 0);
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(SimSessionTest, AFadedMenuBarKeepsItsWindowAtAlphaOneHundredth) {
    auto world = build(WorldBuilder().version(15, 4));
    // value_or(1) makes a bar window that has no alpha read as fully opaque.
    auto barAlphas = [&] {
        std::vector<double> alphas;
        for (const WindowInfo& w : windows(*world)) {
            if (w.layer == 24) {
                alphas.push_back(w.alpha.value_or(1));
            }
        }
        return alphas;
    };
    world->setMenuBarFaded(true);
    runUntilIdle();
    EXPECT_EQ(barAlphas(), std::vector<double>{0.01});
    for (const WindowInfo& w : windows(*world)) {
        if (w.layer == 25) {
            EXPECT_FALSE(w.isOnScreen.value_or(false));
        }
    }
    world->setMenuBarFaded(false);
    runUntilIdle();
    EXPECT_EQ(barAlphas(), std::vector<double>{1});
}

TEST_F(SimSessionTest, TheScreenSaverEngineShowsAndThenStaysInactive) {
    auto world = build(WorldBuilder().version(15, 4));
    std::vector<std::string> heard;
    auto subscription = world->platform().distributedNotifications->observe(
        "com.apple.screensaver.didstop", [&](const std::string& name) { heard.push_back(name); });
    const auto pid = world->startScreenSaver();
    ASSERT_TRUE(pid);
    auto engine = world->platform().workspace->runningApplication(*pid);
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine->bundleIdentifier(), "com.apple.ScreenSaver.Engine");
    EXPECT_TRUE(engine->isActive());
    auto engineWindows = [&] {
        const auto infos = windows(*world);
        return std::count_if(infos.begin(), infos.end(),
                             [&](const WindowInfo& w) { return w.ownerPID == *pid; });
    };
    EXPECT_EQ(engineWindows(), 1);

    world->stopScreenSaver();
    runUntilIdle();
    EXPECT_EQ(engineWindows(), 0);
    EXPECT_FALSE(engine->isActive());
    EXPECT_FALSE(engine->isTerminated());
    EXPECT_EQ(heard.size(), 1u);
    // The same pid comes back because stopping only deactivated the engine and did not terminate
    // it.
    EXPECT_EQ(world->startScreenSaver(), pid) << "the running engine shows again";
}

}  // namespace sim_session_test
}  // namespace
}  // namespace ombrix
