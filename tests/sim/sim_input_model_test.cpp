/*
 * Checks how the simulated world turns pointer and keyboard input into status bar behaviour.
 * Command-drags reorder another app's items and rewrite each moved item's preferred position in
 * that app's defaults. Clicks open an item's menu as a pop-up window and run the program's own
 * item's action. The pointer is held on the displays. The fixture builds one app, A, with three
 * items named by autosave name; its helpers read a fresh screen snapshot on every call, so they
 * show the state after the latest input. Tests that need another home or system version rebuild
 * the world first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>

#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace sim_input_model_test {

using testing::AppBuilder;
using testing::ItemBuilder;
using testing::WorldBuilder;

// The full defaults key is this prefix plus an item's autosave name, for example "NSStatusItem
// Preferred Position left"; the trailing space belongs to the prefix.
const std::string kPositionKey = "NSStatusItem Preferred Position ";

class SimInputModelTest : public testing::RuntimeTest {
protected:
    // Each test starts from a world in the runtime's home; a test that needs defaults of its own
    // calls buildWorld again with another home.
    void SetUp() override { buildWorld(runtime().home()); }

    void buildWorld(const std::filesystem::path& home) {
        // Version 15.4 and one app with three items; only "right" has a menu, which the click test
        // opens.
        world = WorldBuilder()
                    .version(15, 4)
                    .app(AppBuilder("com.example.a", "A")
                             .item(ItemBuilder().autosaveName("right").menu({"Open", "Quit"}))
                             .item(ItemBuilder().autosaveName("middle"))
                             .item(ItemBuilder().autosaveName("left")))
                    .build(home);
        // Dereferenced without a check, since A was just built into this world.
        a = *world->pidOf("A");
    }

    // A name with no matching item records a non-fatal failure and returns a default view, so the
    // test still reaches its later checks.
    SimStatusItemView item(const std::string& name) const {
        for (const auto& v : world->screen().items) {
            if (v.autosaveName == name) {
                return v;
            }
        }
        ADD_FAILURE() << name;
        return {};
    }

    // Keeps only A's items, in the order screen().items lists them, which these tests compare as
    // left to right; the system's items are left out.
    std::vector<std::string> orderLeftToRight() const {
        std::vector<std::string> names;
        for (const auto& v : world->screen().items) {
            if (v.ownerPID == a) {
                names.push_back(v.autosaveName);
            }
        }
        return names;
    }

    std::shared_ptr<SimWorld> world;
    pid_t a = 0;
};

TEST_F(SimInputModelTest, CommandDragMovesAnItemAndRewritesItsPreferredPosition) {
    // Taken before the drag, so the drop point is measured from where "right" stood before "left"
    // moved.
    Rect right = item("right").frame;
    double stored = *world->domainValue("com.example.a", kPositionKey + "left")->asReal();
    // Dropped 6 pt right of the rightmost item's right edge: it lands right of it.
    world->commandDrag(item("left").frame.center(), Point{right.maxX() + 6, 10});
    EXPECT_EQ(orderLeftToRight(), (std::vector<std::string>{"middle", "right", "left"}));
    double rewritten = *world->domainValue("com.example.a", kPositionKey + "left")->asReal();
    // The drop writes a new value to the item's defaults key.
    EXPECT_NE(rewritten, stored);
    // The item's view reports the same value that was written to defaults.
    EXPECT_EQ(item("left").preferredPosition, rewritten);

    // 6 pt left of an item's left edge lands left of it.
    world->commandDrag(item("left").frame.center(), Point{item("middle").frame.minX() - 6, 10});
    EXPECT_EQ(orderLeftToRight(), (std::vector<std::string>{"left", "middle", "right"}));
}

TEST_F(SimInputModelTest, ThePersonsCommandPressMovesAndReleaseIsACommandDrag) {
    Rect right = item("right").frame;
    // Command stays held from the press through the release and is cleared afterwards, so later
    // input in the test carries no modifier.
    world->setModifierFlags(SimModifier::command);
    world->movePointer(item("left").frame.center());
    world->mouseDown();
    // pressedButtons counts held buttons: 1 while the press lasts, 0 after the release.
    EXPECT_EQ(world->screen().pressedButtons, 1u);
    // The pointer moves in two steps; the drop lands where it is at mouseUp, 6 pt right of the
    // right edge "right" had before the move, as in the first test.
    world->movePointer(Point{right.maxX() - 20, 12});
    world->movePointer(Point{right.maxX() + 6, 12});
    world->mouseUp();
    world->setModifierFlags(0);
    EXPECT_EQ(orderLeftToRight(), (std::vector<std::string>{"middle", "right", "left"}));
    EXPECT_EQ(world->screen().pressedButtons, 0u);
}

TEST_F(SimInputModelTest, CommandClicksAndTheSystemItemsMoveNothing) {
    std::vector<std::string> order = orderLeftToRight();
    // A Command-click that moves under 4 pt.
    Point c = item("left").frame.center();
    // A 3 pt move is under the 4 pt given above, so it counts as a Command-click and the order
    // stays as captured.
    world->commandDrag(c, Point{c.x + 3, c.y});
    EXPECT_EQ(orderLeftToRight(), order);

    pid_t cc = *world->pidOf("com.apple.controlcenter");
    SimScreenState before = world->screen();
    // Stays a default Rect if no Clock item owned by control center is found.
    Rect clock;
    for (const auto& v : before.items) {
        if (v.ownerPID == cc && v.autosaveName == "Clock") {
            clock = v.frame;
        }
    }
    // Dragged far left of every item, yet the system's clock stays last in the list with its old
    // frame, and A's order is unchanged.
    world->commandDrag(clock.center(), Point{100, 10});
    EXPECT_EQ(world->screen().items.back().frame, clock);
    EXPECT_EQ(orderLeftToRight(), order);
}

TEST_F(SimInputModelTest, AnOverlayTakingPressesGetsTheCommandPressAndMayGiveItToTheButton) {
    struct Case {
        const char* name;
        bool passesOn;
        bool answersWhileHeld;  // the main loop runs between the press and the release
    };
    // Every pairing of keeping or passing on the press with answering before or after the release.
    const Case cases[] = {
        {"kept, answered after the release", false, false},
        {"kept, answered while held", false, true},
        {"given back, answered after the release", true, false},
        {"given back, answered while held", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A home of its own: the program keeps its item's place in its defaults.
        buildWorld(runtime().home() / c.name);
        // The program's own item, 20 wide; its place is kept in the defaults of the home this case
        // just built.
        auto own = world->platform().statusBar->statusItem(20);
        int actions = 0;
        // A Command press must never run the button's action, so the count stays 0 in every case.
        own->button()->setAction([&] { ++actions; });
        std::shared_ptr<StatusBarButtonOverlay> overlay = own->button()->makeOverlay();
        // With presses taken, the overlay sees the Command press before the button does.
        overlay->setTakesPresses(true);
        std::vector<Event> events;
        // The handler reaches the overlay through a raw pointer; the overlay stays alive for the
        // whole case through the shared_ptr held above.
        overlay->setEventHandler([&, raw = overlay.get()](const Event& event) {
            events.push_back(event);
            if (c.passesOn && event.type == EventType::leftMouseDown) {
                raw->passCommandPressToButton();
            }
        });
        // Lets the own item be placed before its frame is read.
        runUntilIdle();
        auto ownFrame = [&] {
            for (const SimStatusItemView& v : world->screen().items) {
                if (v.isOwn) {
                    return v.frame;
                }
            }
            return Rect();
        };
        // The own item starts left of "right", so a drop past right's right edge is a real move.
        ASSERT_LT(ownFrame().maxX(), item("right").frame.minX());

        world->setModifierFlags(SimModifier::command);
        world->movePointer(ownFrame().center());
        world->mouseDown();
        // Running the loop here delivers the press to the handler before the release happens.
        if (c.answersWhileHeld) {
            runUntilIdle();
        }
        world->movePointer(Point{item("right").frame.maxX() + 6, 10});
        world->mouseUp();
        world->setModifierFlags(0);
        runUntilIdle();

        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events[0].type, EventType::leftMouseDown);
        EXPECT_TRUE(events[0].modifierFlags & ModifierFlag::command);
        // Given back, the press is the button's: it moves the item and its release ends the drag.
        EXPECT_EQ(events.size(), c.passesOn ? 1u : 2u);
        // The item ends right of "right" only when the press went to the button.
        EXPECT_EQ(ownFrame().minX() > item("right").frame.minX(), c.passesOn);
        EXPECT_EQ(actions, 0);
    }
}

TEST_F(SimInputModelTest, AClickOpensTheItemsMenuAsAPopUpWindowAndEscapeClosesIt) {
    std::vector<std::string> tracking;
    // Both observers add to one list in arrival order, and each Subscription keeps its observer
    // registered while it lives.
    Subscription begin = world->platform().distributedNotifications->observe(
        "com.apple.HIToolbox.beginMenuTrackingNotification",
        [&](const std::string& n) { tracking.push_back(n); });
    Subscription end = world->platform().distributedNotifications->observe(
        "com.apple.HIToolbox.endMenuTrackingNotification",
        [&](const std::string& n) { tracking.push_back(n); });

    Rect frame = item("right").frame;
    world->click(frame.center());
    // On-screen windows; with a menu open the first one is that menu.
    auto windows = *world->platform().windowList->copyWindowInfo(WindowListOption::onScreenOnly);
    ASSERT_FALSE(windows.empty());
    const WindowInfo& menu = windows.front();
    // 101 is the layer the menu windows sit on, the same one the next test counts.
    EXPECT_EQ(menu.layer, 101);
    EXPECT_EQ(menu.ownerPID, a);
    // alpha is optional; above 0.01 means the window is drawn visible.
    EXPECT_GT(*menu.alpha, 0.01);
    // The menu's top-left corner sits at the item's bottom-left: same minX, and minY equal to the
    // item's maxY, since y grows downward in these frames.
    EXPECT_EQ(menu.bounds->minX(), frame.minX());
    EXPECT_EQ(menu.bounds->minY(), frame.maxY());
    EXPECT_TRUE(item("right").isHighlighted);

    world->keyDown(SimKeyCode::escape);
    windows = *world->platform().windowList->copyWindowInfo(WindowListOption::onScreenOnly);
    // Escape closes the menu at once, with no loop run, and clears the highlight.
    EXPECT_NE(windows.front().layer, 101);
    EXPECT_FALSE(item("right").isHighlighted);
    // The tracking notifications arrive only once the loop runs, one begin and one end.
    runUntilIdle();
    EXPECT_EQ(tracking, (std::vector<std::string>{"com.apple.HIToolbox.beginMenuTrackingNotification",
                                                  "com.apple.HIToolbox.endMenuTrackingNotification"}));

    // A click elsewhere closes a menu too.
    world->click(frame.center());
    // A point away from both the menu and the item.
    world->click(Point{700, 500});
    windows = *world->platform().windowList->copyWindowInfo(WindowListOption::onScreenOnly);
    EXPECT_NE(windows.front().layer, 101);
}

TEST_F(SimInputModelTest, AMenuThatClosesByItselfOpensAgainOnTheNextClick) {
    // Version 26, and the item's menu closes by itself 3200 ms after it opens.
    world = WorldBuilder()
                .version(26)
                .app(AppBuilder("com.example.a", "A")
                         .item(ItemBuilder().autosaveName("right").menu({"Open"}).menuClosesAfter(
                             milliseconds(3200))))
                .build(runtime().home() / "closing");
    // Counts on-screen windows at the menu layer.
    const auto menuWindows = [this] {
        const auto windows = world->platform().windowList->copyWindowInfo(WindowListOption::onScreenOnly);
        return std::count_if(windows->begin(), windows->end(),
                             [](const WindowInfo& w) { return w.layer == 101; });
    };
    const Point at = item("right").frame.center();
    // Open at 0; at 3100 it is still open, and at 3300 it has closed.
    world->click(at);
    advance(milliseconds(3100));
    EXPECT_EQ(menuWindows(), 1);
    advance(milliseconds(200));
    EXPECT_EQ(menuWindows(), 0);

    // Reopened at 3300, due to close by itself at 6500, then closed by Escape.
    world->click(at);
    EXPECT_EQ(menuWindows(), 1) << "a second click opens it again";
    world->keyDown(SimKeyCode::escape);
    advance(seconds(1));
    // Opened at 4300, due at 7500; at 6600 the 6500 deadline of the earlier menu has passed but
    // this one stays open, and at 7600 it has closed.
    world->click(at);
    advance(milliseconds(2300));
    EXPECT_EQ(menuWindows(), 1) << "the earlier menu's end does not close the newer one";
    advance(milliseconds(1000));
    EXPECT_EQ(menuWindows(), 0);
}

TEST_F(SimInputModelTest, AClickOnTheProgramsOwnItemRunsItsAction) {
    auto own = world->platform().statusBar->statusItem(20);
    int clicks = 0;
    own->button()->setAction([&] { ++clicks; });
    Rect frame;
    for (const auto& v : world->screen().items) {
        if (v.isOwn) {
            frame = v.frame;
        }
    }
    // The click does not run the action at once; it runs only after the loop turns.
    world->click(frame.center());
    EXPECT_EQ(clicks, 0);
    runUntilIdle();
    EXPECT_EQ(clicks, 1);
}

TEST_F(SimInputModelTest, ThePointerStaysOnTheScreens) {
    // The main display and a taller one to its right: below the main one lies no screen.
    auto twoDisplays = WorldBuilder()
                           .display(1440, 900)
                           .display(1920, 1080, 2, std::nullopt, Point{1440, 0})
                           .build(runtime().home());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        Point to;
        Point expected;
    } cases[] = {
        {"on a screen", Point{1439.5, 899.5}, Point{1439.5, 899.5}},
        {"far up and left", Point{-1e308, -1e308}, Point{0, 0}},
        {"far down and right", Point{1e308, 1e308}, Point{3359, 1079}},
        {"below the main display", Point{100, 1000}, Point{100, 899}},
        {"below it, nearer the second", Point{1400, 1000}, Point{1440, 1000}},
        {"not a number keeps the pointer's x", Point{nan, 10}, Point{1440, 10}},
        {"nor its y", Point{5, nan}, Point{5, 10}},
    };
    // Cases run in order on one pointer, so each NaN case keeps a coordinate the previous case
    // left. "far down and right" ends at (1440 + 1920 - 1, 1080 - 1) = (3359, 1079). (1400, 1000)
    // is 40 pt from the second display but 100 pt below the main one, so it goes to (1440, 1000).
    // A NaN x then keeps 1440, and a NaN y keeps the 10 just set.
    for (const Case& c : cases) {
        twoDisplays->movePointer(c.to);
        EXPECT_EQ(twoDisplays->screen().pointer, c.expected) << c.name;
    }
    // A click or a drag far away happens where the pointer stops.
    twoDisplays->click(Point{-1e308, 5});
    EXPECT_EQ(twoDisplays->screen().pointer, (Point{0, 5}));
}

}  // namespace sim_input_model_test
}  // namespace
}  // namespace ombrix
