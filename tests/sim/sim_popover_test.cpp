// Popovers on the simulated Mac: where they hang, and when they close on their own.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/popover.h"
#include "platform/windows.h"
#include "sim/sim_world.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace sim_popover_test {

using testing::WorldBuilder;

constexpr double kPopoverScreenHeight = 900;

class PopoverRecorder : public PopoverDelegate {
public:
    explicit PopoverRecorder(std::vector<std::string>& log) : log_(log) {}
    bool popoverShouldClose(Popover&) override {
        log_.push_back("should close");
        return allowsClose;
    }
    void popoverWillClose(Popover&) override { log_.push_back("will close"); }
    void popoverDidClose(Popover&) override { log_.push_back("did close"); }
    bool allowsClose = true;

private:
    std::vector<std::string>& log_;
};

class SimPopoverTest : public testing::WorldTest {
protected:
    void SetUp() override {
        world = build(WorldBuilder().version(26, 1).display(1440, kPopoverScreenHeight));
        platform = world->platform();
        // The anchor: a 300 x 200 window whose top-left is at (100, 100) on the screen.
        anchor = platform.windows->makeWindow(Rect(100, kPopoverScreenHeight - 300, 300, 200),
                                              WindowStyleMask::titled);
        anchor->orderFront();
        other = platform.windows->makeWindow(Rect(800, kPopoverScreenHeight - 300, 200, 200),
                                             WindowStyleMask::titled);
        other->orderFront();
        popover = platform.windows->makePopover();
        popover->setContentSize(Size{120, 80});
        delegate = std::make_shared<PopoverRecorder>(log);
        popover->setDelegate(delegate);
    }

    void showBelowPencil(PopoverBehavior behavior) {
        popover->setBehavior(behavior);
        // A 20 x 20 pencil at the anchor's top-left corner: (0, 180) from the window's bottom-left.
        popover->show(Rect(0, 180, 20, 20), anchor, RectEdge::minY);
        runUntilIdle();
    }

    std::shared_ptr<SimWorld> world;
    Platform platform;
    std::shared_ptr<Window> anchor;
    std::shared_ptr<Window> other;
    std::shared_ptr<Popover> popover;
    std::vector<std::string> log;
    std::shared_ptr<PopoverRecorder> delegate;
};

TEST_F(SimPopoverTest, APopoverHangsBelowItsAnchorAboveItsWindowAndMovesWithIt) {
    showBelowPencil(PopoverBehavior::semitransient);
    ASSERT_TRUE(popover->isShown());
    auto window = popover->contentWindow();
    // Centred under the pencil (x 100...120, bottom at y 120 on the screen), past the arrow's gap.
    EXPECT_EQ(window->frame(), Rect(50, kPopoverScreenHeight - 122 - 80, 120, 80));
    EXPECT_EQ(window->level(), anchor->level() + 1);
    EXPECT_TRUE(window->isKeyWindow());

    anchor->setFrame(Rect(200, kPopoverScreenHeight - 300, 300, 200));
    EXPECT_EQ(window->frame().minX(), 150);
    anchor->orderOut();
    EXPECT_FALSE(popover->isShown());
}

TEST_F(SimPopoverTest, ASemitransientPopoverClosesAtAPressInItsAnchorsWindowOnly) {
    showBelowPencil(PopoverBehavior::semitransient);
    world->click(Point{900, 200});  // another window: an open panel, say
    runUntilIdle();
    EXPECT_TRUE(popover->isShown());
    world->click(Point{300, 250});  // the anchor's window
    runUntilIdle();
    EXPECT_FALSE(popover->isShown());
    EXPECT_EQ(log, (std::vector<std::string>{"should close", "will close", "did close"}));
}

TEST_F(SimPopoverTest, ATransientPopoverClosesAtAPressInAnyOtherWindow) {
    showBelowPencil(PopoverBehavior::transient);
    world->click(Point{110, 160});  // inside the popover itself: it stays
    runUntilIdle();
    EXPECT_TRUE(popover->isShown());
    world->click(Point{900, 200});
    runUntilIdle();
    EXPECT_FALSE(popover->isShown());
}

TEST_F(SimPopoverTest, TheDelegateCanKeepItOpenAndCloseSkipsTheDelegate) {
    showBelowPencil(PopoverBehavior::semitransient);
    delegate->allowsClose = false;
    popover->performClose();
    EXPECT_TRUE(popover->isShown());
    EXPECT_EQ(log, (std::vector<std::string>{"should close"}));
    popover->close();
    EXPECT_FALSE(popover->isShown());
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(SimPopoverTest, ClosingGivesTheKeyboardBackToItsAnchorsWindowOnlyWhenItHadIt) {
    showBelowPencil(PopoverBehavior::semitransient);
    popover->close();
    EXPECT_TRUE(anchor->isKeyWindow());

    showBelowPencil(PopoverBehavior::semitransient);
    other->makeKeyAndOrderFront();
    popover->performClose();
    EXPECT_TRUE(other->isKeyWindow());
    EXPECT_FALSE(anchor->isKeyWindow());
}

}  // namespace sim_popover_test
}  // namespace
}  // namespace ombrix
