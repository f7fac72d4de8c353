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

// Where a popover hangs when its preferred edge would put it partly off the screen (1440 x 900, the menu
// bar's 24 points on top; Cocoa points from the bottom-left). It never covers its anchor.
TEST_F(SimPopoverTest, APopoverThatWouldLeaveTheScreenFlipsOrSlidesOntoItBesideItsAnchor) {
    const Rect visible = platform.screens->screens().front().visibleFrame;
    ASSERT_EQ(visible, Rect(0, 0, 1440, kPopoverScreenHeight - 24));
    const struct {
        const char* name;
        Point pencil;  // the 20 x 20 anchor rectangle's bottom-left on the screen
        Size size;
        RectEdge edge;
        Rect expected;
        bool onScreen = true;
    } cases[] = {
        {"room below: under the pencil", {400, 500}, {120, 80}, RectEdge::minY, Rect(350, 418, 120, 80)},
        {"near the bottom: above it", {400, 40}, {120, 80}, RectEdge::minY, Rect(350, 62, 120, 80)},
        {"near the menu bar: below it", {400, 850}, {120, 80}, RectEdge::maxY, Rect(350, 768, 120, 80)},
        {"at the right edge: slid left", {1420, 500}, {120, 80}, RectEdge::minY, Rect(1320, 418, 120, 80)},
        {"at the left edge: slid right", {0, 500}, {120, 80}, RectEdge::minY, Rect(0, 418, 120, 80)},
        {"beside it, at the right: left", {1400, 500}, {120, 80}, RectEdge::maxX, Rect(1278, 470, 120, 80)},
        // Room on neither side: beside it on the side with more room, slid onto the screen.
        {"too tall for either side", {400, 400}, {120, 600}, RectEdge::minY, Rect(422, 110, 120, 600)},
        {"too tall, and near the right", {1300, 400}, {120, 600}, RectEdge::minY, Rect(1178, 110, 120, 600)},
        {"too tall and a screen's height", {400, 400}, {120, 870}, RectEdge::minY, Rect(422, 0, 120, 870)},
        // Room on no edge: where the room comes nearest, off its anchor and past the screen's far side.
        {"fits nowhere", {400, 400}, {1100, 870}, RectEdge::minY, Rect(422, 0, 1100, 870), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto whole = platform.windows->makeWindow(visible, WindowStyleMask::borderless);
        whole->orderFront();
        auto shown = platform.windows->makePopover();
        shown->setContentSize(c.size);
        const Rect pencil(c.pencil.x, c.pencil.y, 20, 20);
        shown->show(pencil, whole, c.edge);
        const Rect frame = shown->contentWindow()->frame();
        EXPECT_EQ(frame, c.expected);
        EXPECT_FALSE(frame.intersects(pencil));
        EXPECT_EQ(frame.minX() >= visible.minX() && frame.maxX() <= visible.maxX() &&
                      frame.minY() >= visible.minY() && frame.maxY() <= visible.maxY(),
                  c.onScreen);
        shown->close();
        whole->orderOut();
    }
}

TEST_F(SimPopoverTest, APopoverThatGrowsPastTheScreenWhileShownIsPlacedAnewOffItsAnchor) {
    // The pencil 150 points above the screen's bottom: 80 points fit below it, 200 do not, and 800 fit
    // neither below nor above.
    auto whole = platform.windows->makeWindow(Rect(0, 0, 1440, 800), WindowStyleMask::borderless);
    whole->orderFront();
    popover->show(Rect(400, 150, 20, 20), whole, RectEdge::minY);
    EXPECT_EQ(popover->contentWindow()->frame(), Rect(350, 68, 120, 80));
    popover->setContentSize(Size{120, 200});
    EXPECT_EQ(popover->contentWindow()->frame(), Rect(350, 172, 120, 200));
    popover->setContentSize(Size{120, 800});
    EXPECT_EQ(popover->contentWindow()->frame(), Rect(422, 0, 120, 800)) << "beside it";
    popover->setContentSize(Size{120, 100});
    EXPECT_EQ(popover->contentWindow()->frame(), Rect(350, 48, 120, 100)) << "below again once it fits";
}

TEST_F(SimPopoverTest, APopoverFollowsItsAnchorRectangleAsItMovesInItsWindow) {
    showBelowPencil(PopoverBehavior::semitransient);
    // The pencil 30 points lower in its window: the popover stays 2 points under it.
    popover->setPositioningRect(Rect(0, 150, 20, 20));
    EXPECT_EQ(popover->contentWindow()->frame(), Rect(50, kPopoverScreenHeight - 152 - 80, 120, 80));
}

}  // namespace sim_popover_test
}  // namespace
}  // namespace ombrix
