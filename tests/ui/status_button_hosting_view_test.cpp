// Views laid over one of the program's status item buttons on the simulated Mac: drawn over the button
// in the bar, and taking the button's presses only when asked.
#include <memory>

#include <gtest/gtest.h>

#include "platform/status_bar.h"
#include "sim/compositor.h"
#include "sim/sim_world.h"
#include "support/world_builder.h"
#include "ui/containers.h"
#include "ui/shape.h"
#include "ui/status_button_hosting_view.h"

namespace ombrix::ui {
namespace {
namespace status_button_hosting_view_test {

using testing::WorldBuilder;

class StatusButtonHostingViewTest : public testing::WorldTest {
protected:
    void SetUp() override {
        world = build(WorldBuilder().version(26, 1).display(1440, 900, 1));
        platform = world->platform();
        item = platform.statusBar->statusItem(30);
        item->setAutosaveName("OmbrixChevron");
        item->button()->setTitle("\u2016");
        item->button()->setAction([this] { ++buttonClicks; });
        runUntilIdle();
    }

    Rect itemFrame() const {
        for (const SimStatusItemView& view : world->screen().items) {
            if (view.isOwn) {
                return view.frame;
            }
        }
        return Rect::null();
    }

    // A red dot in the button's top-right corner that counts the clicks it gets.
    View badge() {
        return Shape::circle()
            .fill(render::Color{1, 0, 0, 1})
            .frame(8, 8)
            .onTapGesture([this] { ++badgeClicks; })
            .frame(FrameLimits{.maxWidth = kInfinity, .maxHeight = kInfinity}, Alignment::topTrailing());
    }

    std::shared_ptr<SimWorld> world;
    Platform platform;
    std::shared_ptr<StatusItem> item;
    Compositor compositor;
    int buttonClicks = 0;
    int badgeClicks = 0;
};

TEST_F(StatusButtonHostingViewTest, TheViewsShowOverTheButtonAndLeaveItItsClicks) {
    const Rect frame = itemFrame();
    ASSERT_FALSE(frame.isEmpty());
    const int dotX = static_cast<int>(frame.maxX()) - 4;
    const int dotY = static_cast<int>(frame.minY()) + 4;
    const Image before = compositor.drawScreen(world->screen());

    auto host = std::make_unique<StatusButtonHostingView>(badge(), item->button()->makeOverlay(),
                                                          StatusButtonHostingView::Options{});
    runUntilIdle();
    EXPECT_EQ(host->graph().size(), frame.size);
    const Image shown = compositor.drawScreen(world->screen());
    const Rgba8 dot = shown.pixel(dotX, dotY);
    EXPECT_GT(dot.r, 200);
    EXPECT_LT(dot.g, 60);
    EXPECT_NE(before.pixel(dotX, dotY), dot);

    // The button keeps its clicks, even on the dot.
    world->click(Point{static_cast<double>(dotX), static_cast<double>(dotY)});
    runUntilIdle();
    EXPECT_EQ(buttonClicks, 1);
    EXPECT_EQ(badgeClicks, 0);

    // Asked to, the views take the presses instead.
    host->setTakesPresses(true);
    world->click(Point{static_cast<double>(dotX), static_cast<double>(dotY)});
    runUntilIdle();
    EXPECT_EQ(buttonClicks, 1);
    EXPECT_EQ(badgeClicks, 1);

    // Gone, the views leave the bar as it was and the button its clicks.
    host.reset();
    runUntilIdle();
    EXPECT_EQ(compositor.drawScreen(world->screen()).pixel(dotX, dotY), before.pixel(dotX, dotY));
    world->click(Point{static_cast<double>(dotX), static_cast<double>(dotY)});
    runUntilIdle();
    EXPECT_EQ(buttonClicks, 2);
    EXPECT_EQ(badgeClicks, 1);
}

}  // namespace status_button_hosting_view_test
}  // namespace
}  // namespace ombrix::ui
