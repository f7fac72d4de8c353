// Events as the program receives them on the simulated Mac: global and local monitors, the HID state,
// presses at the session tap, and the window server's private functions.
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "platform/application.h"
#include "platform/event_monitors.h"
#include "platform/hid_state.h"
#include "platform/private_window_server.h"
#include "platform/windows.h"
#include "sim/sim_world.h"
#include "support/status_item_world.h"

namespace ombrix {
namespace {
namespace sim_events_test {

// Screen height used to flip between the window-server rectangle, whose y grows downward, and
// screen coordinates, whose y grows upward.
constexpr double kEventsScreenHeight = testing::kStatusItemWorldHeight;

class SimEventsTest : public testing::WorldTest {
protected:
    // Builds the status-item world and lets its startup work finish before each test, so monitors
    // added in a test see only that test's input.
    void SetUp() override {
        world = build(testing::statusItemWorld());
        platform = world->platform();
        runUntilIdle();
    }

    // A shown window of the program's at the window-server rectangle, recording what it gets.
    std::shared_ptr<Window> ownWindow(const Rect& global, std::vector<Event>& into) {
        // Converts the global rectangle to a bottom-left window frame: for Rect(500, 400, 100,
        // 100), maxY is 500, so the frame starts at y = height - 500. The handler keeps a
        // reference to into, so the vector must outlive the window.
        auto window = platform.windows->makeWindow(
            Rect(global.minX(), kEventsScreenHeight - global.maxY(), global.width(), global.height()), 0);
        window->setEventHandler([&into](const Event& event) { into.push_back(event); });
        // Ordering the window front and idling makes it the window that clicks inside its
        // rectangle reach.
        window->orderFront();
        runUntilIdle();
        return window;
    }

    // Global point at the centre of the status item's frame; the item belongs to another app.
    Point itemCenter() { return testing::statusItemOf(*world)->frame.center(); }

    std::shared_ptr<SimWorld> world;
    Platform platform;
};

// Input over another app's item goes only to the global monitor. Input over the program's window
// goes to the local monitor and then to the window, and the local monitor's return value decides
// whether the window sees it.
TEST_F(SimEventsTest, GlobalMonitorsSeeOtherAppsEventsAndLocalOnesTheProgramsWhichTheyMaySwallow) {
    std::vector<Event> global, local, window;
    // g and l must stay alive for the monitors to keep hearing; g is cancelled explicitly near the
    // end.
    auto g = platform.eventMonitors->addGlobalMonitor(kLeftMouseDownUpEvents,
                                                      [&](const Event& e) { global.push_back(e); });
    bool swallow = false;
    auto l = platform.eventMonitors->addLocalMonitor(kLeftMouseDownUpEvents,
                                                     [&](const Event& e) -> std::optional<Event> {
                                                         local.push_back(e);
                                                         return swallow ? std::nullopt : std::optional(e);
                                                     });
    ASSERT_TRUE(g && l);
    auto own = ownWindow(Rect(500, 400, 100, 100), window);

    // A ⌘-press on another app's status item is that app's.
    const Point item = itemCenter();
    world->setModifierFlags(ModifierFlag::command);
    world->movePointer(item);
    world->mouseDown();
    // Moving 40 points between down and up still gives the global monitor exactly one down and one
    // up, both carrying the held command flag.
    world->movePointer(Point{item.x - 40, item.y});
    world->mouseUp();
    world->setModifierFlags(0);
    runUntilIdle();
    ASSERT_EQ(global.size(), 2u);
    EXPECT_TRUE(local.empty());
    EXPECT_EQ(global[0].type, EventType::leftMouseDown);
    EXPECT_EQ(global[0].windowNumber, 0u);
    EXPECT_TRUE(global[0].modifierFlags & ModifierFlag::command);
    ASSERT_TRUE(global[0].quartz);
    // The quartz location keeps the global point as given, while locationOnScreen flips y against
    // the screen height; sourceUserData is 0 for input from the world's pointer.
    EXPECT_EQ(global[0].quartz->location, item);
    EXPECT_EQ(global[0].quartz->sourceUserData, 0);
    EXPECT_EQ(global[0].locationOnScreen, (Point{item.x, kEventsScreenHeight - item.y}));
    EXPECT_EQ(global[1].type, EventType::leftMouseUp);

    // A click into the program's window is the program's: local monitors first, then the window.
    world->click(Point{550, 450});
    runUntilIdle();
    EXPECT_EQ(global.size(), 2u);
    // One click gives the local monitor a down and an up; the window gets at least those two and
    // may get more.
    ASSERT_EQ(local.size(), 2u);
    EXPECT_EQ(local[0].windowNumber, own->windowNumber());
    ASSERT_GE(window.size(), 2u);

    // A swallowed press never reaches the window.
    swallow = true;
    // Only events after this index come from the swallowed click; the local monitor still records
    // both of its events, making four.
    const size_t before = window.size();
    world->click(Point{550, 450});
    runUntilIdle();
    EXPECT_EQ(local.size(), 4u);
    for (size_t i = before; i < window.size(); ++i) {
        EXPECT_FALSE(window[i].type == EventType::leftMouseDown || window[i].type == EventType::leftMouseUp);
    }

    // A removed monitor hears nothing more.
    g->cancel();
    world->click(Point{900, 600});
    runUntilIdle();
    EXPECT_EQ(global.size(), 2u);
}

// Once the left button is pressed in the program's window, every later mouse event goes to the
// program as that window's, even far away and for other buttons, and global monitors hear none of
// them.
TEST_F(SimEventsTest, APressHeldInTheProgramsWindowKeepsTheMouseOutsideEveryWindow) {
    std::vector<Event> local, window, global;
    // leftMouseDown is not in the local mask, so the first recorded event is the drag produced by
    // the move.
    const EventMask mask = eventMask(EventType::leftMouseDragged) | eventMask(EventType::leftMouseUp) |
                           eventMask(EventType::rightMouseDown) | eventMask(EventType::otherMouseDown) |
                           eventMask(EventType::rightMouseUp);
    auto l = platform.eventMonitors->addLocalMonitor(mask, [&](const Event& e) -> std::optional<Event> {
        local.push_back(e);
        return e;
    });
    auto g = platform.eventMonitors->addGlobalMonitor(mask | kMouseDownEvents,
                                                      [&](const Event& e) { global.push_back(e); });
    auto own = ownWindow(Rect(500, 400, 100, 100), window);
    world->movePointer(Point{550, 450});
    world->mouseDown();
    // Dragged far from the window, over nothing of the program's: the window still gets the mouse.
    world->movePointer(Point{900, 600});
    world->mouseDown(SimMouseButton::right);
    world->mouseUp(SimMouseButton::right);
    world->mouseDown(SimMouseButton::other);
    world->mouseUp(SimMouseButton::other);
    world->movePointer(Point{950, 650});
    world->mouseUp();
    runUntilIdle();

    std::vector<EventType> types;
    for (const Event& e : local) {
        types.push_back(e.type);
        EXPECT_EQ(e.windowNumber, own->windowNumber());
    }
    EXPECT_EQ(types, (std::vector<EventType>{EventType::leftMouseDragged, EventType::rightMouseDown,
                                             EventType::rightMouseUp, EventType::otherMouseDown,
                                             EventType::leftMouseDragged, EventType::leftMouseUp}));
    // The other button is reported as button number 2.
    EXPECT_EQ(local[3].buttonNumber, 2);
    // The final up at global (950, 650) is reported with y flipped against the screen height.
    EXPECT_EQ(local.back().locationOnScreen, (Point{950, kEventsScreenHeight - 650}));
    EXPECT_TRUE(global.empty()) << "no other app sees the presses of a drag the program holds";
}

// When global monitors are refused, adding one returns empty while a local one still succeeds, and
// only the local one is counted.
TEST_F(SimEventsTest, AGlobalMonitorCanBeRefused) {
    world->setGlobalMonitorsRefused(true);
    EXPECT_FALSE(platform.eventMonitors->addGlobalMonitor(kLeftMouseDownUpEvents, [](const Event&) {}));
    auto local =
        platform.eventMonitors->addLocalMonitor(kLeftMouseDownUpEvents, [](const Event& e) { return e; });
    EXPECT_TRUE(local);
    EXPECT_EQ(world->eventMonitorCount(), 1u);
}

// Ages come from the simulated clock: a click followed by a 1.5 s advance gives exactly 1.5. The
// age fault makes answers negative or NaN until it is cleared with nullopt.
TEST_F(SimEventsTest, TheHIDStateCountsPressesAndCanAnswerAgesThatCannotBeTrusted) {
    world->click(Point{900, 600});
    advance(milliseconds(1500));
    EXPECT_DOUBLE_EQ(platform.hidState->secondsSinceLastEventType(HIDEventType::leftMouseDown), 1.5);
    EXPECT_FALSE(platform.hidState->buttonState(HIDMouseButton::left));
    world->mouseDown();
    // The button reads down right after mouseDown, without idling.
    EXPECT_TRUE(platform.hidState->buttonState(HIDMouseButton::left));
    world->mouseUp();

    world->setHIDAgeFault(-1);
    EXPECT_LT(platform.hidState->secondsSinceLastEventType(HIDEventType::leftMouseDown), 0);
    world->setHIDAgeFault(std::nan(""));
    EXPECT_TRUE(std::isnan(platform.hidState->secondsSinceLastEventType(HIDEventType::leftMouseDown)));
    world->setHIDAgeFault(std::nullopt);
    EXPECT_GE(platform.hidState->secondsSinceLastEventType(HIDEventType::leftMouseDown), 0);
}

// With mouse-ups lost, the click's up reaches no monitor, yet the HID button state still returns
// to up.
TEST_F(SimEventsTest, ALostMouseUpReachesNoMonitorButTheButtonReadsUp) {
    std::vector<Event> global;
    auto g = platform.eventMonitors->addGlobalMonitor(kLeftMouseDownUpEvents,
                                                      [&](const Event& e) { global.push_back(e); });
    world->setMouseUpsLost(true);
    world->click(Point{900, 600});
    runUntilIdle();
    ASSERT_EQ(global.size(), 1u);
    EXPECT_EQ(global[0].type, EventType::leftMouseDown);
    EXPECT_FALSE(platform.hidState->buttonState(HIDMouseButton::left));
}

// A press posted at the session tap reaches the program's window under the point, carrying the
// given timestamp and user data. Late delivery holds the press for the given delay, and never
// delivery drops it while postSessionTapPress still returns true.
TEST_F(SimEventsTest, ASessionTapPressReachesTheProgramsTopMostWindowAtOnceLateOrNever) {
    std::vector<Event> got;
    auto own = ownWindow(Rect(0, 0, 12, 24), got);
    own->setLevel(26);
    runUntilIdle();
    // Clearing after the level change and idle leaves only events from the posted presses in got.
    got.clear();

    EXPECT_TRUE(world->postSessionTapPress(Point{4, 1}, 777, 0x4F587364));
    runUntilIdle();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, EventType::leftMouseDown);
    ASSERT_TRUE(got[0].quartz);
    EXPECT_EQ(got[0].quartz->timestamp, 777u);
    EXPECT_EQ(got[0].quartz->sourceUserData, 0x4F587364);

    world->setSessionTapDelivery(SimSessionTapDelivery::late, milliseconds(300));
    EXPECT_TRUE(world->postSessionTapPress(Point{4, 1}, 778, 0));
    runUntilIdle();
    // After idling, the late press has not yet arrived; only advancing by the configured 300 ms
    // delivers it.
    EXPECT_EQ(got.size(), 1u);
    advance(milliseconds(300));
    EXPECT_EQ(got.size(), 2u);

    world->setSessionTapDelivery(SimSessionTapDelivery::never);
    EXPECT_TRUE(world->postSessionTapPress(Point{4, 1}, 779, 0));
    advance(std::chrono::seconds(5));
    EXPECT_EQ(got.size(), 2u);

    // Elsewhere the press lands on no window of the program's.
    EXPECT_FALSE(world->postSessionTapPress(Point{700, 500}, 780, 0));
}

// Functions can be looked up by enum or by name. getWindowOwner returns 0 and fills in the owner
// for a known window, and for an unknown number it returns non-zero and leaves the out value at 0.
TEST_F(SimEventsTest, PrivateFunctionsAnswerOwnersAndCanBeMissing) {
    PrivateWindowServer& server = *platform.privateWindowServer;
    EXPECT_TRUE(server.hasFunction(PrivateWindowServerFunction::getWindowOwner));
    EXPECT_FALSE(server.hasFunction("CGSSomethingElse"));

    const SimWindowNumber itemWindow = testing::statusItemOf(*world)->windowNumber;
    ASSERT_NE(itemWindow, 0u);
    WindowServerConnection owner = 0;
    EXPECT_EQ(server.getWindowOwner(server.mainConnectionID(), itemWindow, &owner), 0);
    EXPECT_NE(owner, 0);
    WindowServerConnection gone = 0;
    EXPECT_NE(server.getWindowOwner(server.mainConnectionID(), 99999, &gone), 0);
    EXPECT_EQ(gone, 0);

    const WindowServerConnection connection = server.defaultConnection();
    EXPECT_FALSE(world->setsCursorInBackground());
    EXPECT_EQ(server.setConnectionProperty(connection, connection, "SetsCursorInBackground", true), 0);
    EXPECT_TRUE(world->setsCursorInBackground());
    EXPECT_EQ(world->privateFunctionCalls(), 6);

    // Marking a function missing makes hasFunction report false for it from then on.
    world->setPrivateFunctionMissing(PrivateWindowServerFunction::getWindowOwner, true);
    EXPECT_FALSE(server.hasFunction(PrivateWindowServerFunction::getWindowOwner));
}

// Another app's placed windows are listed front to back by layer. The layer-101 window with alpha
// 0.5 comes first, and every window before the layer-0 one has a layer of 0 or more. Removing a
// placed window succeeds only once.
TEST_F(SimEventsTest, PlacedWindowsStandInFrontByLayer) {
    const pid_t notes = *world->pidOf("com.example.notes");
    const SimWindowNumber low = world->placeWindow(notes, 0, Rect(0, 0, 50, 50));
    const SimWindowNumber menu = world->placeWindow(notes, 101, Rect(0, 0, 50, 50), 0.5);
    auto list = platform.windowList->copyWindowInfo(WindowListOption::onScreenOnly);
    ASSERT_TRUE(list && list->size() >= 2);
    EXPECT_EQ((*list)[0].number, menu);
    EXPECT_EQ((*list)[0].alpha, 0.5);
    // Behind the status windows and the menu bar, as its layer says.
    auto at = std::find_if(list->begin(), list->end(), [&](const WindowInfo& w) { return w.number == low; });
    ASSERT_NE(at, list->end());
    EXPECT_TRUE(std::all_of(list->begin(), at, [](const WindowInfo& w) { return w.layer >= 0; }));
    EXPECT_TRUE(world->removePlacedWindow(menu));
    EXPECT_FALSE(world->removePlacedWindow(menu));
}

}  // namespace sim_events_test
}  // namespace
}  // namespace ombrix
