// The editor's popover at a row's pencil: opening and closing by every path, where the keyboard goes
// back afterwards, the reopen guard on the virtual clock, the anchors, the image chooser, the Edit
// shortcuts, and the rectangles and scroll the hand-off reads.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "menubar/os_version_flags.h"
#include "personalise/app_editor_popover.h"
#include "personalise/app_editor_view.h"
#include "platform/window.h"
#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"
#include "ui/button.h"
#include "ui/containers.h"
#include "ui/hosting_view.h"
#include "ui/platform_symbol_source.h"
#include "ui/primitives.h"

#include "editor_popover_fixture.h"

namespace ombrix {
namespace {
namespace app_editor_popover_test {

using testing::kEscape;
using testing::kKeyC;
using testing::kKeyK;
using testing::kWindowFrame;
using AppEditorPopoverTest = testing::EditorPopoverFixture;

// Opening A puts A's stored label into both the live name and the name the field had on focus. It
// also installs the key monitor and makes the popover's content window key at the editor's own
// width. The popover is semitransient.
TEST_F(AppEditorPopoverTest, OpensBelowThePencilKeyWithTheStoredNameAndItsOwnSize) {
    preferences->setEditorLabel("Forecast", "com.example.a");
    open("com.example.a");
    ASSERT_TRUE(popover->isOpen("com.example.a"));
    EXPECT_FALSE(popover->isOpen("com.example.b"));
    EXPECT_EQ(popover->state().openOwnerID(), "com.example.a");
    EXPECT_EQ(popover->editor()->name(), "Forecast");
    EXPECT_EQ(popover->editor()->nameAtFocus(), "Forecast");
    EXPECT_TRUE(popover->hasKeyMonitor());
    const std::shared_ptr<Window> content = popover->popover()->contentWindow();
    EXPECT_TRUE(content->isKeyWindow());
    EXPECT_DOUBLE_EQ(content->frame().width(), AppEditorView::kWidth);
    // anchorRects is empty for an owner with no registered anchor; this test needs the row's
    // pencil to be drawn.
    const std::optional<AppEditorPopover::AnchorRects> rects = popover->anchorRects("com.example.a");
    ASSERT_TRUE(rects);
    // Below the pencil: the popover's top under the anchor's bottom, on the screen.
    EXPECT_LE(content->frame().maxY(), kWindowFrame.minY() + rects->anchor.minY());
    EXPECT_EQ(popover->popover()->behavior(), PopoverBehavior::semitransient);
}

// The loop runs five ways of closing. Each run starts from the same two rows with Settings key and
// records the focus-return request before opening. A close by key must produce the next request
// for A, derived from that earlier value. A close by mouse or by the row vanishing must leave the
// earlier value untouched.
TEST_F(AppEditorPopoverTest, EachWayOfClosingStoresTheNameAndReturnsFocusOnlyWhenAKeyClosedIt) {
    const struct {
        const char* name;
        std::function<void(AppEditorPopoverTest&)> close;
        bool focusReturned;
    } cases[] = {
        {"Escape in the editor", [](AppEditorPopoverTest& t) { t.world->keyDown(kEscape); }, true},
        {"the pencil's toggle by keyboard",
         [](AppEditorPopoverTest& t) { t.popover->toggle("com.example.a", "A", {}, t.outside); }, true},
        {"a click elsewhere in Settings",
         [](AppEditorPopoverTest& t) { t.world->click(t.onScreen("Elsewhere")); }, false},
        {"a close made during a key-down",
         [](AppEditorPopoverTest& t) {
             // Making Settings key takes the keyboard from the popover's content window. The K
             // press therefore lands in Settings, and the close happens inside that key-down,
             // which still counts as a keyboard close.
             t.window->makeKeyAndOrderFront();
             t.settle();
             t.world->keyDown(kKeyK);
         },
         true},
        {"the row's view leaving its window",
         [](AppEditorPopoverTest& t) {
             // The new root has no A row, so A's anchor view leaves the window and the popover has
             // nothing to stand on.
             t.hosting->setRoot(t.rows({{"B", "com.example.b"}}));
         },
         false},
    };
    for (const auto& c : cases) {
        // The rows are rebuilt on every pass because the last case removes A's row.
        hosting->setRoot(rows({{"A", "com.example.a"}, {"B", "com.example.b"}}));
        window->makeKeyAndOrderFront();
        runUntilIdle();
        const std::optional<PencilRequest> before = focusReturn();
        open("com.example.a");
        ASSERT_TRUE(popover->isOpen("com.example.a")) << c.name;
        // Escape puts back the name the field had on the way in; the others store what was typed.
        const std::string typed = std::string("Rain ") + c.name;
        popover->editor()->setName(typed);
        const std::optional<std::string> expected =
            std::string_view(c.name) == "Escape in the editor" ? storedLabel("com.example.a") : typed;
        c.close(*this);
        runUntilIdle();
        EXPECT_FALSE(popover->isOpen("com.example.a")) << c.name;
        EXPECT_EQ(popover->state().openOwnerID(), std::nullopt) << c.name;
        EXPECT_FALSE(popover->hasKeyMonitor()) << c.name;
        EXPECT_EQ(storedLabel("com.example.a"), expected) << c.name;
        if (c.focusReturned) {
            EXPECT_EQ(focusReturn(), PencilRequest::next(before, "com.example.a")) << c.name;
        } else {
            EXPECT_EQ(focusReturn(), before) << c.name;
        }
        // One second clears the reopen guard, which the next test shows ending at 0.4 s. Without
        // this, the next case's open would be swallowed.
        advance(seconds(1));
    }
}

// A mouse click on the open editor's own pencil closes it on the press. The reopen guard then
// swallows the toggle the same click fires on release, and no focus return is made because the
// mouse closed it.
TEST_F(AppEditorPopoverTest, AClickOnTheOpenEditorsPencilClosesItAndTheToggleAfterDoesNothing) {
    world->click(onScreen("A"));
    runUntilIdle();
    ASSERT_TRUE(popover->isOpen("com.example.a"));
    // The press closes the popover on its way down; the pencil's action on release is the same click.
    world->click(onScreen("A"));
    runUntilIdle();
    EXPECT_FALSE(popover->isOpen("com.example.a"));
    EXPECT_EQ(focusReturn(), std::nullopt);

    const struct {
        Duration after;
        bool opens;
    } cases[] = {{milliseconds(390), false}, {milliseconds(10), true}};
    for (const auto& c : cases) {
        advance(c.after);
        popover->toggle("com.example.a", "A", {}, outside);
        runUntilIdle();
        EXPECT_EQ(popover->isOpen("com.example.a"), c.opens) << (c.opens ? "at 0.4 s" : "at 0.39 s");
    }
    // The guard is the closed app's only.
    popover->close(false);
    popover->toggle("com.example.b", "B", {}, outside);
    runUntilIdle();
    EXPECT_TRUE(popover->isOpen("com.example.b"));
}

TEST_F(AppEditorPopoverTest, OpeningAnotherAppStoresTheFirstNameAndReturnsNoFocus) {
    open("com.example.a");
    popover->editor()->setName("Rain");
    open("com.example.b");
    EXPECT_EQ(storedLabel("com.example.a"), "Rain");
    EXPECT_TRUE(popover->isOpen("com.example.b"));
    EXPECT_EQ(focusReturn(), std::nullopt);
}

// Each keyboard close of A yields a request with the next serial: 1, 2, 3. It is checked straight
// after the toggle, with no run loop pass. Advancing by exactly kReopenGuard lets the following
// toggle open.
TEST_F(AppEditorPopoverTest, FocusReturnsForOneAppCarryRisingSerials) {
    for (int64_t serial = 1; serial <= 3; ++serial) {
        popover->toggle("com.example.a", "A", {}, outside);
        runUntilIdle();
        ASSERT_TRUE(popover->isOpen("com.example.a"));
        popover->toggle("com.example.a", "A", {}, outside);
        EXPECT_EQ(focusReturn(), (PencilRequest{"com.example.a", serial}));
        advance(AppEditorPopover::kReopenGuard);
    }
}

// A missing pencil covers two cases: an owner with no drawn row, or the Settings window ordered
// out. Either gives one beep and no popover. With hasEnvironment false the open gives no beep at
// all. Beeps are counted as the difference across the open call.
TEST_F(AppEditorPopoverTest, WithoutAPencilOnScreenOpenBeepsOnceAndWithoutTheProgramNothingHappens) {
    const struct {
        const char* name;
        std::string owner;
        bool hasEnvironment;
        bool windowShown;
        int beeps;
    } cases[] = {
        {"a row not drawn", "com.example.ghost", true, true, 1},
        {"the window closed", "com.example.a", true, false, 1},
        {"no object graph", "com.example.a", false, true, 0},
    };
    for (const auto& c : cases) {
        outside->hasEnvironment = c.hasEnvironment;
        if (c.windowShown) {
            window->makeKeyAndOrderFront();
        } else {
            window->orderOut();
        }
        runUntilIdle();
        const int beeps = world->beepCount();
        open(c.owner);
        EXPECT_EQ(world->beepCount() - beeps, c.beeps) << c.name;
        EXPECT_FALSE(popover->isOpen(c.owner)) << c.name;
        EXPECT_EQ(popover->state().openOwnerID(), std::nullopt) << c.name;
    }
}

// Two rows register anchors for one owner, and the later one is used. Anchor rectangles run upward
// from the window's bottom while view frames run down from its top, hence height minus midY. The
// allowed slack is one point.
TEST_F(AppEditorPopoverTest, TheLaterOfTwoAnchorsForOneAppWinsAndStaysWhenTheEarlierLeaves) {
    hosting->setRoot(rows({{"First", "com.example.a"}}));
    runUntilIdle();
    hosting->setRoot(rows({{"First", "com.example.a"}, {"Second", "com.example.a"}}));
    runUntilIdle();
    const std::optional<ui::ViewNode> second = hosting->graph().root().findText("Second");
    ASSERT_TRUE(second);
    ASSERT_TRUE(popover->anchorRects("com.example.a"));
    EXPECT_NEAR(popover->anchorRects("com.example.a")->anchor.midY(),
                kWindowFrame.height() - second->frame().midY(), 1);
    // The earlier leaves: the row that stays keeps the registration.
    hosting->setRoot(rows({{"Second", "com.example.a"}}));
    runUntilIdle();
    const std::optional<ui::ViewNode> stays = hosting->graph().root().findText("Second");
    ASSERT_TRUE(stays);
    ASSERT_TRUE(popover->anchorRects("com.example.a"));
    EXPECT_NEAR(popover->anchorRects("com.example.a")->anchor.midY(),
                kWindowFrame.height() - stays->frame().midY(), 1);
}

// other is only an owner token for a chooser the store runs on behalf of someone else. The
// popover's close cancels the chooser only in the case where the editor started it. cancelChooser
// afterwards clears any chooser still running before the next case.
TEST_F(AppEditorPopoverTest, ClosingCancelsTheImageChooserOnlyWhenThisEditorOpenedIt) {
    const struct {
        const char* name;
        bool editorsOwn;
        bool stillChoosing;
    } cases[] = {{"the editor's chooser", true, false}, {"another's chooser", false, true}};
    for (const auto& c : cases) {
        open("com.example.a");
        const auto other = std::make_shared<int>(0);
        if (c.editorsOwn) {
            popover->editor()->chooseImage();
        } else {
            store->chooseImage(other, [](std::string) {});
        }
        runUntilIdle();
        ASSERT_TRUE(store->isChoosing()) << c.name;
        popover->close(false);
        runUntilIdle();
        EXPECT_EQ(store->isChoosing(), c.stillChoosing) << c.name;
        store->cancelChooser();
        runUntilIdle();
    }
}

// Command-C while the popover's window is key reaches the key monitor and is recorded as "c". Once
// Settings is key, the same press is not recorded, so the list still holds a single "c".
TEST_F(AppEditorPopoverTest, TheEditShortcutsGoThroughTheKeyMonitorOnlyInThePopoversWindow) {
    open("com.example.a");
    world->keyDown(kKeyC, ModifierFlag::command);
    runUntilIdle();
    EXPECT_EQ(outside->editKeys, std::vector<std::string>{"c"});
    window->makeKeyAndOrderFront();
    runUntilIdle();
    world->keyDown(kKeyC, ModifierFlag::command);
    runUntilIdle();
    EXPECT_EQ(outside->editKeys, std::vector<std::string>{"c"});
}

// The safety link closes the popover without a focus return and asks once for the safety page.
TEST_F(AppEditorPopoverTest, TheEditorsSafetyLinkClosesWithoutFocusAndShowsSafety) {
    open("com.example.a");
    popover->editor()->openSafety();
    runUntilIdle();
    EXPECT_FALSE(popover->isOpen("com.example.a"));
    EXPECT_EQ(outside->safetyShown, 1);
    EXPECT_EQ(focusReturn(), std::nullopt);
}

// Rows in a scroll view 200 points high, each 40 high: the rectangles the hand-off compares, and the
// scroll that brings a row to the middle, stopped at either end.
TEST_F(AppEditorPopoverTest, AnAnchorScrollsToTheMiddleOfItsScrollViewAsFarAsTheContentGoes) {
    // Twenty rows 40 points high make 800 points of content under a 200-point viewport. Each row
    // gets its own anchor owner, "row0" to "row19".
    std::vector<ui::View> children;
    for (int index = 0; index < 20; ++index) {
        children.push_back(
            ui::color(ui::ShapeStyle::clear())
                .frame(100, 40)
                .background(ui::representable(AppEditorAnchor(popover, "row" + std::to_string(index)))));
    }
    hosting->setRoot(ui::scrollView(ui::Axes::vertical,
                                    ui::vstack(ui::HorizontalAlignment::leading, 0, std::move(children)))
                         .frame(200, 200, ui::Alignment::topLeading())
                         .frame(kWindowFrame.width(), kWindowFrame.height(), ui::Alignment::topLeading()));
    runUntilIdle();
    // The viewport, window points: the top 200 points of the window.
    const Rect viewport(0, kWindowFrame.height() - 200, 200, 200);
    // Centring puts a row's top 80 points below the viewport's top, since 100 − 20 = 80. For row10
    // (top 400) the offset is 320. Row0 cannot scroll above 0, so it stays at 0. Row19 (top 760)
    // stops at the largest offset, 800 − 200 = 600, which leaves it at 160. Row5 comes after row19
    // to show scrolling back up: offset 120, top 80.
    const struct {
        std::string owner;
        // The anchor's top, from the viewport's top, after the scroll.
        double top;
    } cases[] = {
        {"row0", 0},
        {"row10", 80},
        {"row19", 160},
        {"row5", 80},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(popover->scrollAnchorToMiddle(c.owner)) << c.owner;
        runUntilIdle();
        const std::optional<AppEditorPopover::AnchorRects> rects = popover->anchorRects(c.owner);
        ASSERT_TRUE(rects) << c.owner;
        EXPECT_EQ(rects->visible, viewport) << c.owner;
        // Both values run upward, so viewport maxY minus anchor maxY is the anchor top's distance
        // below the viewport top.
        EXPECT_DOUBLE_EQ(viewport.maxY() - rects->anchor.maxY(), c.top) << c.owner;
    }
    // An owner with no anchor cannot be scrolled and has no rectangles.
    EXPECT_FALSE(popover->scrollAnchorToMiddle("com.example.missing"));
    EXPECT_FALSE(popover->anchorRects("com.example.missing"));
}

}  // namespace app_editor_popover_test
}  // namespace
}  // namespace ombrix
