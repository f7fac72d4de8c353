/*
 * Tests BarContext::current, which takes the program's own status items and the screen geometry
 * and reports the frames of the chevron and separator items plus the notch rectangles of displays
 * with a camera housing. The test registers the items one at a time and checks the frames against
 * the window list and the displays.
 */
#include "menubar/bar_context.h"

#include <gtest/gtest.h>

#include "menubar/own_status_items.h"
#include "menubar/program_context.h"
#include "menubar/screen_geometry.h"
#include "menubar/status_window.h"
#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace bar_context_test {

using testing::AppBuilder;
using testing::ItemBuilder;
using testing::WorldBuilder;

class BarContextTest : public testing::RuntimeTest {};

TEST_F(BarContextTest, OwnItemsAndNotches) {
    // The first display has a 185-point notch; the second, placed to its right and raised, has
    // none.
    auto world = WorldBuilder()
                     .display(1512, 982, 2, 185.0)
                     .display(1920, 1080, 2, std::nullopt, Point{1512, -98})
                     .app(AppBuilder("com.example.a", "A").item(ItemBuilder()))
                     .build(runtime().home());
    Platform p = world->platform();
    ScreenGeometry geometry(p.displays, p.screens, p.statusBar);
    OwnStatusItems own;

    // With no items registered there are no own frames.
    EXPECT_EQ(BarContext::current(own, geometry).ownFrames().size(), 0u);

    auto chevron = p.statusBar->statusItem(StatusItem::kVariableLength);
    chevron->button()->setTitle(">");
    auto divider = p.statusBar->statusItem(StatusItem::kVariableLength);
    divider->button()->setTitle("|");
    // Draining the run loop lets the new items get their windows before any frames are read.
    runUntilIdle();
    own.setSeparatorItem(divider);
    BarContext onlyDivider = BarContext::current(own, geometry);
    ASSERT_EQ(onlyDivider.ownFrames().size(), 1u);
    EXPECT_EQ(onlyDivider.ownFrames()[0], *onlyDivider.separator);

    own.setChevronItem(chevron);
    BarContext context = BarContext::current(own, geometry);
    ASSERT_TRUE(context.chevron);
    // ownFrames lists the chevron before the separator.
    EXPECT_EQ(context.ownFrames(), (std::vector<Rect>{*context.chevron, *context.separator}));
    // The frames are window-server coordinates: the chevron's window is one of the status windows.
    std::vector<StatusWindow> windows = StatusWindow::all(*p.windowList);
    auto drawn = StatusWindow::window(context.chevron, windows, geometry.displayBounds());
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->id, chevron->button()->windowNumber());
    // One notch: the second display has no camera housing.
    ASSERT_EQ(context.notches.size(), 1u);
    // The notch rectangle starts at the top of the display and has the configured width.
    EXPECT_EQ(context.notches[0].minY(), 0);
    EXPECT_NEAR(context.notches[0].width(), 185, 0.001);

    // A hidden chevron gives no frame.
    chevron->setVisible(false);
    // Drain so that the hidden state reaches the window list before the next read.
    runUntilIdle();
    EXPECT_FALSE(BarContext::current(own, geometry).chevron);
}

}  // namespace bar_context_test
}  // namespace
}  // namespace ombrix
