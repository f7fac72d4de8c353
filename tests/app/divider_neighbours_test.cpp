// The divider's later neighbours: the divider made at launch reads the panel and the menu sessions
// through the program's forwarder, "closed" and "no menu" until the environment sets them.
#include "app/divider_neighbours.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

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
namespace divider_neighbours_test {

class DividerNeighboursTest : public testing::RuntimeTest {};

TEST_F(DividerNeighboursTest, TheDividerReadsItsLaterNeighboursOnceSetAndWhileTheyLive) {
    const std::shared_ptr<SimWorld> world =
        testing::WorldBuilder()
            .version(26, 1)
            .app(testing::AppBuilder("com.example.weather", "Weather")
                     .item(testing::ItemBuilder().autosaveName("weather")))
            .app(testing::AppBuilder("com.example.notes", "Notes")
                     .item(testing::ItemBuilder().autosaveName("notes")))
            .build(runtime().home());
    world->movePointer(Point{700, 500});
    const Platform platform = world->platform();
    auto context = std::make_shared<ProgramContext>();
    const SharedMechanism shared =
        AppProcess::makeSharedMechanism(platform, OSVersionFlags::of(*platform.operatingSystem), context);
    const std::shared_ptr<HidingMechanism>& divider = shared.mechanism;
    ASSERT_TRUE(std::dynamic_pointer_cast<SeparatorMechanism>(divider));
    ASSERT_TRUE(shared.dividerNeighbours);
    DividerNeighbours& neighbours = *shared.dividerNeighbours;
    // The program's chevron, which the divider's reads look for in the bar.
    const std::shared_ptr<StatusItem> chevron = platform.statusBar->statusItem(24);
    chevron->setAutosaveName("OmbrixChevron");
    context->ownStatusItems().setChevronItem(chevron);
    divider->install();
    advance(std::chrono::seconds(2));
    // An apply that moves icons is put off while the bar is busy, and a neighbour's answer is one of
    // the things that make it busy: the reason it was put off, or none when it was not.
    const auto postponedFor = [&](const std::string& hidden) -> std::optional<std::string> {
        HidingTarget target;
        target.hiddenBundleIDs = {hidden};
        auto outcome = std::make_shared<std::optional<ApplyOutcome>>();
        spawn(divider->apply(target), [outcome](ApplyOutcome value) { *outcome = value; });
        advance(std::chrono::seconds(3));
        divider->release(ReleaseReason::probe);
        runUntilIdle();
        EXPECT_TRUE(outcome->has_value());
        if (!*outcome || (*outcome)->kind != ApplyOutcome::Kind::postponed) {
            return std::nullopt;
        }
        const std::string line = divider->diagnosticLines().at(4);  // "Last apply: postponed (...), ..."
        const size_t open = line.find('(');
        return line.substr(open + 1, line.find(')') - open - 1);
    };

    // Made before the panel and the monitor: nothing is open.
    auto sessions = std::make_shared<MenuSessionMonitor>(
        MenuSessionMonitor::Environment{platform.distributedNotifications, platform.menus},
        MenuSessionMonitor::WindowServices(OSVersionFlags::of(*platform.operatingSystem)));
    sessions->start();
    auto panel = PanelCoordinator::make(
        context, PanelCoordinator::Services::of(platform, OSVersionFlags::of(*platform.operatingSystem)));
    panel->open(nullptr, false);
    sessions->handleMenuTracking(MenuSessionMonitor::TrackingKind::begin, now());
    EXPECT_FALSE(neighbours.isPanelOpen());
    EXPECT_EQ(neighbours.foreignMenuBegan(now() - std::chrono::seconds(1)), std::nullopt);
    EXPECT_EQ(postponedFor("com.example.weather"), std::nullopt);

    // Set, their answers reach the divider, which nobody set again.
    neighbours.set(panel, sessions);
    panel->open(nullptr, false);  // open while the next apply samples the bar
    EXPECT_TRUE(neighbours.isPanelOpen());
    EXPECT_EQ(postponedFor("com.example.notes"), "the panel is open");
    const Instant began = now();
    sessions->handleMenuTracking(MenuSessionMonitor::TrackingKind::begin, began);
    EXPECT_EQ(neighbours.foreignMenuBegan(began - std::chrono::seconds(1)), began);
    EXPECT_FALSE(neighbours.isOwnMenuTracking()) << "another app's menu is not one of ours";
    EXPECT_EQ(postponedFor("com.example.notes"), "a menu is open");

    // Gone, they answer nothing any more.
    panel.reset();
    sessions.reset();
    EXPECT_FALSE(neighbours.isPanelOpen());
    EXPECT_EQ(neighbours.foreignMenuBegan(began - std::chrono::seconds(1)), std::nullopt);
    EXPECT_EQ(postponedFor("com.example.notes"), std::nullopt);
}

}  // namespace divider_neighbours_test
}  // namespace
}  // namespace ombrix
