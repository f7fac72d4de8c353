// The divider's later neighbours: the divider made at launch reads the panel and the menu sessions
// through the program's forwarder, "closed" and "no menu" until the environment attaches them.
#include "app/divider_neighbours.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/app_process.h"
#include "menubar/menu_session_monitor.h"
#include "menubar/os_version_flags.h"
#include "menubar/program_context.h"
#include "panel/panel_coordinator.h"
#include "separator/separator_mechanism.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {

class DividerNeighboursTest : public testing::RuntimeTest {};

TEST_F(DividerNeighboursTest, TheDividerReadsItsLaterNeighboursOnceAttachedAndWhileTheyLive) {
    const std::shared_ptr<SimWorld> world = testing::WorldBuilder().version(26, 1).build(runtime().home());
    const Platform platform = world->platform();
    auto context = std::make_shared<ProgramContext>();
    const auto divider = std::dynamic_pointer_cast<SeparatorMechanism>(
        AppProcess::makeSharedMechanism(platform, OSVersionFlags::of(*platform.operatingSystem), context));
    ASSERT_TRUE(divider);
    DividerNeighbours& neighbours = context->record<DividerNeighbours>();
    const auto sample = [&] { return divider->mainSample(); };

    // Made before the panel and the monitor: nothing is open.
    auto sessions = std::make_shared<MenuSessionMonitor>(
        MenuSessionMonitor::Environment{platform.distributedNotifications, platform.menus});
    sessions->start();
    auto panel = PanelCoordinator::make(
        context, PanelCoordinator::Services::of(platform, OSVersionFlags::of(*platform.operatingSystem)));
    panel->open(nullptr, false);
    sessions->handleMenuTracking(MenuSessionMonitor::TrackingKind::begin, now());
    EXPECT_FALSE(sample().activity.isPanelOpen);
    EXPECT_EQ(sample().foreignMenuBegan, std::nullopt);

    // Attached, their answers reach the divider, which nobody set again.
    const Instant began = now();
    neighbours.attachPanel(panel);
    neighbours.attachMenuSessions(sessions);
    EXPECT_TRUE(sample().activity.isPanelOpen);
    EXPECT_EQ(sample().foreignMenuBegan, began);
    EXPECT_FALSE(sample().activity.isMenuOpen) << "another app's menu is not one of ours";

    // Gone, they answer nothing any more.
    panel.reset();
    sessions.reset();
    EXPECT_FALSE(sample().activity.isPanelOpen);
    EXPECT_EQ(sample().foreignMenuBegan, std::nullopt);
}

}  // namespace
}  // namespace ombrix
