// The shell's handlers of the panel and Notification Center shortcuts, in the launched program.
#include <gtest/gtest.h>

#include "app/app_delegate.h"
#include "app/app_environment.h"
#include "app/app_process.h"
#include "app/ombrix_main.h"
#include "menubar/program_context.h"
#include "opening/clock_assist.h"
#include "panel/panel_coordinator.h"
#include "shortcuts/notification_center_shortcut_controller.h"
#include "shortcuts/panel_shortcut_controller.h"
#include "shortcuts/shortcut_controllers.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace shortcut_handlers_test {

using CloseReason = OverflowPanelController::CloseReason;

// Launches the whole program on a simulated world running the given major system version.
class ShortcutHandlersTest : public testing::RuntimeTest {
protected:
    std::shared_ptr<AppDelegate> launch(int major) {
        world = testing::WorldBuilder().version(major).build(runtime().home());
        std::shared_ptr<AppDelegate> delegate = OmbrixMain::start(world->platform());
        // The object graph appears only once the program's own application launches and the loop
        // turns; without this step the handlers find no environment, as test 542 shows.
        world->launchOwnApplication();
        runUntilIdle();
        return delegate;
    }

    std::shared_ptr<SimWorld> world;
};

TEST_F(ShortcutHandlersTest, ThePanelShortcutOpensByKeyboardAndClosesTheOpenPanel) {
    std::shared_ptr<AppDelegate> delegate = launch(26);
    PanelCoordinator& panel = *delegate->process()->environment->panel();
    std::vector<bool> shows;
    // The immediate executor records each show during the toggle call itself, so the check after
    // it needs no turn of the run loop.
    Subscription watch = panel.controller().addShowObserver(
        [&](bool byKeyboard) { shows.push_back(byKeyboard); }, Executor::immediate());

    delegate->togglePanel();
    EXPECT_TRUE(panel.controller().isOpen());
    EXPECT_EQ(shows, std::vector<bool>{true});

    // The second toggle closes the open panel with the programmatic reason; the phase may still be
    // closing, so the check only rules out open.
    delegate->togglePanel();
    EXPECT_NE(panel.controller().phase(), OverflowPanelController::Phase::open);
    ASSERT_TRUE(panel.lastClose());
    EXPECT_EQ(panel.lastClose()->reason, CloseReason::programmatic);

    // A panel still closing counts as closed.
    delegate->togglePanel();
    // An escape close leaves the panel in the closing phase. The next toggle treats that as closed
    // and opens the panel again.
    panel.controller().close(CloseReason::escape);
    ASSERT_EQ(panel.controller().phase(), OverflowPanelController::Phase::closing);
    delegate->togglePanel();
    EXPECT_TRUE(panel.controller().isOpen());
}

TEST_F(ShortcutHandlersTest, TheLaunchRegistersThePanelShortcutEverywhereAndNotificationCenterFrom27) {
    // The panel shortcut is ready on every version tried, while the Notification Center handler is
    // expected only when the major version is 27 or above.
    for (int major : {15, 26, 27}) {
        SCOPED_TRACE(major);
        std::shared_ptr<AppDelegate> delegate = launch(major);
        ASSERT_TRUE(delegate->process()->shortcuts);
        const ShortcutControllers& shortcuts = *delegate->process()->shortcuts;
        ASSERT_TRUE(shortcuts.panel());
        EXPECT_TRUE(shortcuts.panel()->hasHandler());
        EXPECT_EQ(shortcuts.panel()->status(),
                  PanelShortcutController::Status::of(PanelShortcutController::Status::Kind::ready));
        EXPECT_EQ(shortcuts.notificationCenter()->hasHandler(), major >= 27);
    }
}

// The program is started but its own application is never launched, so both toggles do nothing and
// the environment stays empty.
TEST_F(ShortcutHandlersTest, WithoutTheObjectGraphTheHandlersDoNothing) {
    world = testing::WorldBuilder().version(27).build(runtime().home());
    std::shared_ptr<AppDelegate> delegate = OmbrixMain::start(world->platform());
    delegate->togglePanel();
    delegate->toggleNotificationCenter();
    runUntilIdle();
    EXPECT_FALSE(delegate->process()->environment);
}

TEST_F(ShortcutHandlersTest, TheNotificationCenterShortcutRunsTheClockAssistOnceAtATimeFrom27) {
    std::shared_ptr<AppDelegate> below = launch(26);
    // Below version 27 the shortcut starts no clock replay.
    below->toggleNotificationCenter();
    EXPECT_FALSE(below->process()->environment->clock()->isReplaying());

    std::shared_ptr<AppDelegate> delegate = launch(27);
    ClockAssist& clock = *delegate->process()->environment->clock();
    // While a replay is already running, a toggle neither ends it nor marks it ended.
    clock.setReplaying(true);
    delegate->toggleNotificationCenter();
    runUntilIdle();
    EXPECT_TRUE(clock.isReplaying());
    EXPECT_FALSE(clock.lastReplayEnded());

    clock.setReplaying(false);
    // A fresh toggle starts a replay that ends, and is marked as ended, within five seconds on the
    // virtual clock.
    delegate->toggleNotificationCenter();
    EXPECT_TRUE(clock.isReplaying());
    advance(seconds(5));
    EXPECT_FALSE(clock.isReplaying());
    EXPECT_TRUE(clock.lastReplayEnded());
}

}  // namespace shortcut_handlers_test
}  // namespace
}  // namespace ombrix
