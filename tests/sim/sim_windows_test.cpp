// The program's own windows on the simulated Mac: how the window server lists them, key status, and
// where the person's pointer and keys go.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/application.h"
#include "platform/windows.h"
#include "runtime/unicode.h"
#include "runtime/user_defaults.h"
#include "sim/compositor.h"
#include "sim/sim_system_settings.h"
#include "sim/sim_window_chrome.h"
#include "sim/sim_world.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace sim_windows_test {

using testing::AppBuilder;
using testing::ItemBuilder;
using testing::WorldBuilder;

// Height of the one display the fixture builds; cocoa() and every expected screen location flip y
// against it.
constexpr double kWindowsScreenHeight = 900;

// A window-server rectangle as Cocoa sees it on a 900-point-high first screen.
Rect cocoa(double x, double y, double width, double height) {
    // cocoa(100, 200, 300, 150) gives Rect(100, 550, 300, 150), since 900 - 200 - 150 = 550, so
    // tests can state frames in window-server points and compare them with what the list shows.
    return Rect(x, kWindowsScreenHeight - y - height, width, height);
}

// Fixture for the program's own windows: a 1440 by 900 display, a regular Notes app with one
// status item saved as "main", and the world's platform kept for making windows.
class SimWindowsTest : public testing::WorldTest {
protected:
    void SetUp() override {
        world = build(WorldBuilder()
                          .version(26, 1)
                          .display(1440, kWindowsScreenHeight)
                          .app(AppBuilder("com.example.notes", "Notes")
                                   .regular({"File"})
                                   .item(ItemBuilder().autosaveName("main"))));
        platform = world->platform();
        // Lets the launch settle first, so the notifications and events a test counts come only
        // from its own steps.
        runUntilIdle();
    }

    // A shown window that records every event it gets.
    std::shared_ptr<Window> recording(const Rect& globalFrame, uint64_t style, std::vector<Event>& into) {
        // globalFrame is in window-server points; it is flipped to Cocoa points before the window
        // is made.
        auto window = platform.windows->makeWindow(
            cocoa(globalFrame.minX(), globalFrame.minY(), globalFrame.width(), globalFrame.height()), style);
        // The handler holds into by reference, so that vector must outlive the window's event
        // delivery.
        window->setEventHandler([&into](const Event& event) { into.push_back(event); });
        window->orderFront();
        runUntilIdle();
        return window;
    }

    std::vector<EventType> types(const std::vector<Event>& events) {
        std::vector<EventType> result;
        for (const Event& event : events) {
            result.push_back(event.type);
        }
        return result;
    }

    // Takes a new snapshot into screen and searches it. The pointer returned points into that
    // snapshot, so it holds only until the next call or the next assignment to screen. nullptr
    // means the window is not listed, as when hidden or released.
    const SimWindowView* listed(WindowNumber number) {
        screen = world->screen();
        for (const SimWindowView& window : screen.windows) {
            if (window.number == number) {
                return &window;
            }
        }
        return nullptr;
    }

    std::shared_ptr<SimWorld> world;
    Platform platform;
    SimScreenState screen;
};

TEST_F(SimWindowsTest, AShownWindowIsListedWithTheOwnPidLevelBoundsAndAlpha) {
    auto window = platform.windows->makeWindow(cocoa(100, 200, 300, 150), WindowStyleMask::titled);
    // A window has no number until it is first shown; orderFront gives it one.
    EXPECT_EQ(window->windowNumber(), 0u);
    window->setLevel(WindowLevel::status);
    window->setAlphaValue(0.5);
    window->setTitle("Settings");
    window->orderFront();
    const WindowNumber number = window->windowNumber();
    ASSERT_GT(number, 0u);

    const SimWindowView* view = listed(number);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->ownerPID, world->ownPID());
    EXPECT_EQ(view->layer, WindowLevel::status);
    // The list reports window-server bounds with a top-left origin, while frame() gives Cocoa
    // points: the same window reads y 200 here and y 550 from frame().
    EXPECT_EQ(view->bounds, Rect(100, 200, 300, 150));
    EXPECT_DOUBLE_EQ(view->alpha, 0.5);
    EXPECT_EQ(view->name, "Settings");
    EXPECT_EQ(window->frame(), cocoa(100, 200, 300, 150));

    // The number stays the window's own across hiding and showing again.
    window->orderOut();
    // A hidden window drops out of the list, yet the window keeps its number.
    EXPECT_EQ(listed(number), nullptr);
    window->orderFront();
    EXPECT_EQ(window->windowNumber(), number);
    EXPECT_NE(listed(number), nullptr);

    // Letting go of the window takes it away for good.
    window.reset();
    EXPECT_EQ(listed(number), nullptr);
}

TEST_F(SimWindowsTest, KeyStatusMovesBetweenWindowsWithNotificationsInOrder) {
    std::vector<std::string> posted;
    auto first = platform.windows->makeWindow(cocoa(100, 100, 200, 200), WindowStyleMask::titled);
    auto second = platform.windows->makeWindow(cocoa(400, 100, 200, 200), WindowStyleMask::titled);
    auto borderless = platform.windows->makeWindow(cocoa(700, 100, 200, 200), WindowStyleMask::borderless);
    std::vector<Subscription> subscriptions;
    // Each window gets both notifications, labelled with its name; the subscriptions are kept in a
    // vector so they live for the whole test.
    for (const auto& [label, window] : {std::pair{"first", first}, std::pair{"second", second}}) {
        const char* name = label;
        subscriptions.push_back(window->observe(WindowNotification::didBecomeKey, [&posted, name] {
            posted.push_back(std::string(name) + " key");
        }));
        subscriptions.push_back(window->observe(WindowNotification::didResignKey, [&posted, name] {
            posted.push_back(std::string(name) + " resigned");
        }));
    }
    first->makeKeyAndOrderFront();
    second->makeKeyAndOrderFront();
    runUntilIdle();
    // posted is read only after runUntilIdle, and the order shows the old key window resigning
    // between the two "key" entries.
    EXPECT_EQ(posted, (std::vector<std::string>{"first key", "first resigned", "second key"}));
    EXPECT_TRUE(second->isKeyWindow());
    EXPECT_FALSE(first->isKeyWindow());
    EXPECT_EQ(platform.windows->keyWindow(), second);

    // A borderless window cannot become key unless its class says it can.
    borderless->makeKeyAndOrderFront();
    // The refused request leaves key status with second instead of clearing it.
    EXPECT_TRUE(second->isKeyWindow());
    borderless->setCanBecomeKey(true);
    borderless->makeKeyAndOrderFront();
    EXPECT_TRUE(borderless->isKeyWindow());

    // Hiding the key window leaves the program without one.
    borderless->orderOut();
    // Key does not pass back to second, which is still shown.
    EXPECT_EQ(platform.windows->keyWindow(), nullptr);
}

TEST_F(SimWindowsTest, ANonActivatingPanelBecomesKeyWithoutActivatingTheProgram) {
    // The front app is recorded first, so the panel can be shown not to change it.
    const pid_t front = *world->screen().frontApp;
    auto panel =
        platform.windows->makeWindow(cocoa(100, 100, 200, 200), WindowStyleMask::nonactivatingPanel |
                                                                    WindowStyleMask::fullSizeContentView);
    panel->setCanBecomeKey(true);
    panel->makeKeyAndOrderFront();
    runUntilIdle();
    EXPECT_TRUE(panel->isKeyWindow());
    EXPECT_EQ(world->screen().frontApp, front);
    // The panel changes neither the front app nor the program's active state; the titled window
    // made key afterwards activates the program.
    EXPECT_FALSE(platform.workspace->runningApplication(world->ownPID())->isActive());

    auto settings = platform.windows->makeWindow(cocoa(400, 100, 200, 200), WindowStyleMask::titled);
    settings->makeKeyAndOrderFront();
    runUntilIdle();
    EXPECT_TRUE(platform.workspace->runningApplication(world->ownPID())->isActive());
}

TEST_F(SimWindowsTest, PressesDragsAndReleasesGoToTheWindowThatGotThePressWhereverThePointerIs) {
    std::vector<Event> events;
    auto window = recording(Rect(100, 100, 200, 100), WindowStyleMask::borderless, events);
    world->movePointer(Point{150, 120});
    world->mouseDown();
    world->movePointer(Point{900, 600});  // far outside the window
    world->mouseUp();
    runUntilIdle();

    // Hover events are dropped, so only the press sequence is checked; the move with the button
    // down arrives as a single dragged event.
    std::vector<Event> pressed;
    for (const Event& event : events) {
        if (event.type != EventType::mouseEntered && event.type != EventType::mouseExited &&
            event.type != EventType::mouseMoved) {
            pressed.push_back(event);
        }
    }
    ASSERT_EQ(types(pressed), (std::vector<EventType>{EventType::leftMouseDown, EventType::leftMouseDragged,
                                                      EventType::leftMouseUp}));
    // Window points count from the window's bottom-left; the screen's from the first screen's.
    EXPECT_EQ(pressed[0].locationInWindow, (Point{50, 80}));
    EXPECT_EQ(pressed[0].locationOnScreen, (Point{150, kWindowsScreenHeight - 120}));
    EXPECT_EQ(pressed[0].clickCount, 1);
    EXPECT_EQ(pressed[0].windowNumber, window->windowNumber());
    // The release at (900, 600) still goes to this window, with coordinates outside it: 900 - 100
    // = 800 and 200 - 600 = -400.
    EXPECT_EQ(pressed[2].locationInWindow, (Point{800, -400}));
}

TEST_F(SimWindowsTest, TheFirstClickIntoAnInactivePanelCountsAndMakesItKey) {
    std::vector<Event> events;
    auto panel = recording(Rect(100, 100, 200, 100), WindowStyleMask::nonactivatingPanel, events);
    panel->setCanBecomeKey(true);
    EXPECT_FALSE(panel->isKeyWindow());
    world->click(Point{150, 150});
    runUntilIdle();
    EXPECT_TRUE(panel->isKeyWindow());
    // The first click is delivered as exactly one leftMouseDown instead of being used up to make
    // the panel key, and the same click makes it key.
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const Event& e) { return e.type == EventType::leftMouseDown; }),
              1);
}

TEST_F(SimWindowsTest, WindowsOverTheBarTakePressesBeforeStatusItemsAndThoseIgnoringTheMouseLetThemThrough) {
    // Finds the fixture's status item by its autosave name. If it is missing, a default view with
    // zero width comes back, and the width check stops the test.
    const SimStatusItemView item = [&] {
        for (const SimStatusItemView& i : world->screen().items) {
            if (i.autosaveName == "main") {
                return i;
            }
        }
        return SimStatusItemView{};
    }();
    ASSERT_GT(item.frame.width(), 0);
    const Point centre{item.frame.midX(), item.frame.midY()};
    std::vector<Event> events;
    // The panel covers exactly the item's frame and sits one level above status, so it lies over
    // the item.
    auto shield = recording(item.frame, WindowStyleMask::nonactivatingPanel, events);
    shield->setLevel(WindowLevel::status + 1);

    world->click(centre);
    runUntilIdle();
    EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const Event& e) { return e.isMouseDown(); }), 1);
    // The front window is not a menu, so the status item never got the click.
    EXPECT_FALSE(world->screen().windows.front().kind == SimWindowKind::menu);

    shield->setIgnoresMouseEvents(true);
    events.clear();
    world->click(centre);
    runUntilIdle();
    EXPECT_TRUE(std::none_of(events.begin(), events.end(), [](const Event& e) { return e.isMouseDown(); }));
    // Once the panel ignores the mouse, the click reaches the item, whose menu becomes the front
    // window.
    EXPECT_EQ(world->screen().windows.front().kind, SimWindowKind::menu);
}

TEST_F(SimWindowsTest, HoverIsSeenWhileAnotherAppIsActiveWithEnteredAndExitedAtTheEdges) {
    // Activating Notes makes the own program inactive; the panel still sees the pointer enter,
    // move over it and leave for (600, 600).
    ASSERT_TRUE(world->activate(*world->pidOf("Notes")));
    std::vector<Event> events;
    auto panel = recording(Rect(100, 100, 200, 100), WindowStyleMask::nonactivatingPanel, events);
    world->movePointer(Point{150, 150});
    world->movePointer(Point{160, 150});
    world->movePointer(Point{600, 600});
    runUntilIdle();
    EXPECT_EQ(types(events), (std::vector<EventType>{EventType::mouseEntered, EventType::mouseMoved,
                                                     EventType::mouseMoved, EventType::mouseExited}));
}

TEST_F(SimWindowsTest, KeysGoToTheKeyWindowWithTheCharactersTheyType) {
    std::vector<Event> events;
    auto panel = recording(Rect(100, 100, 200, 100), WindowStyleMask::nonactivatingPanel, events);
    world->keyDown(0);  // no key window yet: the key goes elsewhere
    panel->setCanBecomeKey(true);
    panel->makeKeyAndOrderFront();
    // Key code 0 with shift types "A", and key code 8 with command keeps "c" in
    // charactersIgnoringModifiers. Exactly two events arrive, so the press made before the panel
    // was key never reached it.
    world->keyDown(0, ModifierFlag::shift);
    world->keyDown(8, ModifierFlag::command);
    runUntilIdle();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].characters, "A");
    EXPECT_EQ(events[0].keyCode, 0);
    EXPECT_EQ(events[1].charactersIgnoringModifiers, "c");
    EXPECT_EQ(events[1].modifierFlags & ModifierFlag::command, ModifierFlag::command);
}

TEST_F(SimWindowsTest, ChildWindowsMoveAndLeaveWithTheirParent) {
    auto parent = platform.windows->makeWindow(cocoa(100, 100, 200, 200), WindowStyleMask::titled);
    auto child = platform.windows->makeWindow(cocoa(120, 120, 50, 50), WindowStyleMask::borderless);
    parent->orderFront();
    parent->addChildWindow(child);
    EXPECT_TRUE(child->isVisible());
    // The parent moves by (200, 50) in server points and the child keeps its offset: (120, 120)
    // becomes (320, 170).
    parent->setFrame(cocoa(300, 150, 200, 200));
    EXPECT_EQ(child->frame(), cocoa(320, 170, 50, 50));
    // The child lies in front of its parent.
    screen = world->screen();
    // Gives a window's index in the snapshot, front first. The list size stands for "not found"
    // and would make the comparison fail.
    auto indexOf = [&](WindowNumber number) {
        for (size_t i = 0; i < screen.windows.size(); ++i) {
            if (screen.windows[i].number == number) {
                return i;
            }
        }
        return screen.windows.size();
    };
    EXPECT_LT(indexOf(child->windowNumber()), indexOf(parent->windowNumber()));
    parent->orderOut();
    // Ordering out the parent hides the child too.
    EXPECT_FALSE(child->isVisible());
}

TEST_F(SimWindowsTest, CloseAnnouncesItselfAndAnAutosavedFrameComesBack) {
    int closes = 0;
    auto window = platform.windows->makeWindow(cocoa(100, 100, 300, 200), WindowStyleMask::titled);
    Subscription closing = window->observe(WindowNotification::willClose, [&] { ++closes; });
    // The name has no stored frame yet, so false; the frame set afterwards is stored under the
    // name.
    EXPECT_FALSE(window->setFrameAutosaveName("Settings"));
    window->setFrame(cocoa(250, 300, 300, 200));
    window->orderFront();
    window->close();
    runUntilIdle();
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(window->isVisible());

    auto again = platform.windows->makeWindow(cocoa(0, 0, 300, 200), WindowStyleMask::titled);
    // true because a frame is stored, and the window takes it in place of the frame it was made
    // with.
    EXPECT_TRUE(again->setFrameAutosaveName("Settings"));
    EXPECT_EQ(again->frame(), cocoa(250, 300, 300, 200));

    // Without a stored frame a window centres on the first screen, a little above the middle.
    auto centred = platform.windows->makeWindow(cocoa(0, 0, 400, 300), WindowStyleMask::titled);
    centred->center();
    const Rect frame = centred->frame();
    // 720 is half the 1440-point width. The vertical check asks only for a centre above (900 - 24)
    // / 2 = 438 in Cocoa points, where a larger y is higher.
    EXPECT_DOUBLE_EQ(frame.midX(), 720);
    EXPECT_GT(frame.midY(), (kWindowsScreenHeight - 24) / 2);
}

TEST_F(SimWindowsTest, TheCompositorShowsWhatTheWindowDrew) {
    auto window = platform.windows->makeWindow(cocoa(100, 100, 40, 30), WindowStyleMask::borderless);
    window->setLevel(WindowLevel::status);
    // An 80 by 60 image at scale 2 fills the window's 40 by 30 points. The sampled point (120,
    // 115) lies inside the window's server rectangle, x 100 to 140 and y 100 to 130.
    ImageResult picture = Image::create(80, 60, 2);
    ASSERT_TRUE(picture.ok());
    picture.image->fill(Rgba8{255, 0, 0, 255});
    window->setPicture(*picture.image);
    Compositor compositor;
    const Image before = compositor.drawScreen(world->screen(), 1);
    // The picture is set, but the window is not drawn until it is ordered front.
    EXPECT_NE(before.pixel(120, 115), (Rgba8{255, 0, 0, 255}));
    window->orderFront();
    const Image after = compositor.drawScreen(world->screen(), 1);
    EXPECT_EQ(after.pixel(120, 115), (Rgba8{255, 0, 0, 255}));
}

TEST_F(SimWindowsTest, ADisplayLinkTicksEachFrameWithTheFramesTargetTimeUntilItEnds) {
    auto window = platform.windows->makeWindow(cocoa(100, 100, 200, 100), WindowStyleMask::borderless);
    std::vector<double> ticks;
    const double start = toSeconds(now().sinceOrigin);
    Subscription link = window->addDisplayLink([&](double target) { ticks.push_back(target); });
    // With one refresh every sixtieth of a second, the first tick falls at about 0.0167 s, inside
    // this 0.02 s step, and aims at start + 2/60, about 0.0333.
    advance(seconds(0.02));
    ASSERT_EQ(ticks.size(), 1u);
    // The first tick comes at the next refresh and aims at the one after it.
    EXPECT_NEAR(ticks[0], start + 2.0 / 60, 1e-6);
    // The step to 0.04 s passes one more refresh, at about 0.0333 s, so one more tick.
    advance(seconds(0.02));
    EXPECT_EQ(ticks.size(), 2u);
    // After cancel, no tick comes however far time moves.
    link.cancel();
    advance(seconds(0.1));
    EXPECT_EQ(ticks.size(), 2u);
}

TEST_F(SimWindowsTest, AnAnimationGroupMovesAlphaAndFrameOverItsDurationThenCompletes) {
    auto window = platform.windows->makeWindow(cocoa(100, 100, 200, 100), WindowStyleMask::borderless);
    window->setAlphaValue(0);
    const Rect from = window->frame();
    // to is 40 Cocoa points lower, so the window slides down the screen while it fades in from 0.
    const Rect to(from.minX(), from.minY() - 40, from.width(), from.height());
    int completions = 0;
    window->animate({seconds(0.16), AnimationTiming::easeOut, 1.0, to}, [&] { ++completions; });
    // Halfway through the 0.16 s, alpha and the frame both lie strictly between start and end, and
    // the completion has not run.
    advance(seconds(0.08));
    EXPECT_GT(window->alphaValue(), 0.0);
    EXPECT_LT(window->alphaValue(), 1.0);
    EXPECT_LT(window->frame().minY(), from.minY());
    EXPECT_GT(window->frame().minY(), to.minY());
    EXPECT_EQ(completions, 0);
    // At 0.18 s, past the duration, both values sit exactly on their targets and the completion
    // has run once.
    advance(seconds(0.1));
    EXPECT_EQ(window->alphaValue(), 1.0);
    EXPECT_EQ(window->frame(), to);
    EXPECT_EQ(completions, 1);
}

TEST_F(SimWindowsTest, ALaterAnimationTakesTheValueOverAndBothComplete) {
    auto window = platform.windows->makeWindow(cocoa(100, 100, 200, 100), WindowStyleMask::borderless);
    std::vector<std::string> done;
    window->animate({seconds(0.16), AnimationTiming::easeOut, 1.0, std::nullopt},
                    [&] { done.push_back("in"); });
    advance(seconds(0.05));
    // Started at 0.05 s, while the first is running, the second takes alpha over and heads it to
    // 0. The first's completion still runs, before the second's.
    window->animate({seconds(0.12), AnimationTiming::easeIn, 0.0, std::nullopt},
                    [&] { done.push_back("out"); });
    advance(seconds(0.5));
    EXPECT_EQ(window->alphaValue(), 0.0);
    EXPECT_EQ(done, (std::vector<std::string>{"in", "out"}));
}

TEST_F(SimWindowsTest, AWindowKeepsTheMaterialItIsGiven) {
    auto window = platform.windows->makeWindow(cocoa(100, 100, 200, 100), WindowStyleMask::borderless);
    // A new window has no material; the one set is given back equal.
    EXPECT_EQ(window->material(), std::nullopt);
    WindowMaterial glass;
    glass.kind = WindowMaterial::Kind::glass;
    glass.glassStyle = WindowMaterial::GlassStyle::clear;
    glass.cornerRadius = 16;
    window->setMaterial(glass);
    EXPECT_EQ(window->material(), glass);
}

// Titled windows: the title bar and toolbar the window server draws and handles above the content, the
// Dock, the person's resizing, Spaces, key equivalents; and the program as a login item.

constexpr uint64_t kSettingsStyle = WindowStyleMask::titled | WindowStyleMask::closable |
                                    WindowStyleMask::miniaturizable | WindowStyleMask::resizable;

// A window titled "General" whose content's top-left lies at (x, y) in window-server points, with content
// that shows in the accessibility tree.
std::shared_ptr<Window> titledWindow(const Platform& platform, double x, double y, double width,
                                     double height, uint64_t style) {
    // x and y are the content's top-left in server points. The AXGroup element spans the whole
    // content, so the content shows in the window's tree.
    auto window = platform.windows->makeWindow(cocoa(x, y, width, height), style);
    window->setTitle("General");
    window->setAccessibilityContent(
        WindowAccessibilityElement{"AXGroup", "", "", "", Rect(0, 0, width, height), {}, {}}, nullptr);
    return window;
}

Toolbar twoTabs() {
    Toolbar toolbar;
    toolbar.identifier = "Tabs";
    // The flexible spaces on each side get no frame; they push the two selectable items to the
    // centre.
    toolbar.items = {{Toolbar::kFlexibleSpace, "", ""},
                     {"general", "General", "gearshape"},
                     {"safety", "Safety", "lock.shield"},
                     {Toolbar::kFlexibleSpace, "", ""}};
    toolbar.selectableIdentifiers = {"general", "safety"};
    return toolbar;
}

TEST_F(SimWindowsTest, ToolbarItemsSitCentredAboveTheContentAndAClickSelectsAndActs) {
    auto window = titledWindow(platform, 200, 200, 680, 520, kSettingsStyle);
    std::vector<std::string> clicked;
    window->setToolbar(twoTabs(), [&](const std::string& identifier) { clicked.push_back(identifier); });
    window->setSelectedToolbarItemIdentifier("general");
    window->makeKeyAndOrderFront();
    runUntilIdle();

    const SimWindowChrome::Layout chrome =
        SimWindowChrome::layout(Rect(200, 200, 680, 520), kSettingsStyle, window->toolbar());
    ASSERT_EQ(chrome.toolbarItems.size(), 2u);
    // The chrome's bottom edge is the content's top at y 200, so title bar and toolbar sit above
    // the content.
    EXPECT_DOUBLE_EQ(chrome.whole.maxY(), 200);
    // The middle of the two items' span is the content's centre: 200 + 680 / 2 = 540.
    EXPECT_DOUBLE_EQ((chrome.toolbarItems[0].frame.minX() + chrome.toolbarItems[1].frame.maxX()) / 2, 540);

    // The bounds the window list gives stay the content's.
    EXPECT_EQ(listed(window->windowNumber())->bounds, Rect(200, 200, 680, 520));

    // A click at the second item's centre calls the handler with "safety" and makes it the
    // selected item.
    world->click(chrome.toolbarItems[1].frame.center());
    runUntilIdle();
    EXPECT_EQ(clicked, std::vector<std::string>{"safety"});
    EXPECT_EQ(window->selectedToolbarItemIdentifier(), "safety");

    // An assistive app's press on a toolbar item is a click on it, by label or identifier.
    EXPECT_TRUE(world->performAccessibilityAction("General"));
    runUntilIdle();
    EXPECT_EQ(clicked, (std::vector<std::string>{"safety", "general"}));
    EXPECT_EQ(window->selectedToolbarItemIdentifier(), "general");

    // The toolbar's items are buttons in the window's tree, beside the title bar's buttons and the content.
    const SimWindowView* view = listed(window->windowNumber());
    ASSERT_TRUE(view->accessibility);
    EXPECT_EQ(view->accessibility->role, "AXWindow");
    EXPECT_EQ(view->accessibility->label, "General");
    // Index 3 is the toolbar, and it lists only the two placed items, without the flexible spaces.
    ASSERT_EQ(view->accessibility->children.size(), 5u);
    const WindowAccessibilityElement& toolbar = view->accessibility->children[3];
    EXPECT_EQ(toolbar.role, "AXToolbar");
    ASSERT_EQ(toolbar.children.size(), 2u);
    EXPECT_EQ(toolbar.children[1].label, "Safety");
    EXPECT_EQ(toolbar.children[1].identifier, "safety");
    EXPECT_EQ(toolbar.children[1].frame, chrome.toolbarItems[1].frame);
    // The item in force reads as selected.
    EXPECT_TRUE(toolbar.children[0].selected);
    EXPECT_FALSE(toolbar.children[1].selected);
}

TEST_F(SimWindowsTest, ToolbarItemsAreAsWideAsTheirLabelsSoALongLabelStaysWholeBesideItsNeighbours) {
    Toolbar toolbar;
    toolbar.items = {{Toolbar::kFlexibleSpace, "", ""},
                     {"general", "Genel", "gearshape"},
                     {"menuBarItems", "Menü Çubuğu Öğeleri", "menubar.rectangle"},
                     {"panel", "Panel", "square.grid.3x3"},
                     {"notifications", "Bildirimler", "app.badge"},
                     {"shortcuts", "Kısayollar", "keyboard"},
                     {"safety", "Güvenlik", "lock.shield"},
                     {"about", "Hakkında", "info.circle"},
                     {Toolbar::kFlexibleSpace, "", ""}};
    struct Case {
        const char* name;
        double width;
        // The items whose labels do not show whole, by identifier.
        std::vector<std::string> cut;
    };
    // At 680 points all seven items fit; at 500 the last two, "safety" and "about", are cut.
    const Case cases[] = {
        {"a Settings window holds them all", 680, {}},
        {"a narrow window cuts the last ones", 500, {"safety", "about"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rect content(200, 200, c.width, 300);
        const SimWindowChrome::Layout chrome = SimWindowChrome::layout(content, kSettingsStyle, toolbar);
        // The two flexible spaces take no entry, so 7 of the 9 items are placed.
        ASSERT_EQ(chrome.toolbarItems.size(), 7u);
        std::vector<std::string> cut;
        for (std::size_t i = 0; i < chrome.toolbarItems.size(); ++i) {
            const SimWindowChrome::PlacedItem& placed = chrome.toolbarItems[i];
            SCOPED_TRACE(placed.item.label);
            // Each label has its room, at the one advance per character, and no item lies over the next.
            EXPECT_GE(placed.frame.width(),
                      unicode::characterCount(placed.item.label) * SimWindowChrome::kToolbarLabelAdvance);
            EXPECT_GE(placed.frame.width(), SimWindowChrome::kToolbarItemMinWidth);
            if (i + 1 < chrome.toolbarItems.size()) {
                EXPECT_LE(placed.frame.maxX(), chrome.toolbarItems[i + 1].frame.minX());
            }
            if (placed.cut) {
                cut.push_back(placed.item.identifier);
            }
        }
        EXPECT_EQ(cut, c.cut);
        // The long label's item is wider than the least width the others keep.
        EXPECT_GT(chrome.toolbarItems[1].frame.width(), chrome.toolbarItems[0].frame.width());
        // Assistive apps read a cut item as truncated.
        const std::vector<WindowAccessibilityElement> elements = SimWindowChrome::accessibilityElements(
            chrome, std::string("general"), SimWindowChrome::buttonLabels({"en-US"}));
        ASSERT_FALSE(elements.empty());
        std::vector<std::string> truncated;
        for (const WindowAccessibilityElement& item : elements.back().children) {
            if (item.truncated) {
                truncated.push_back(item.identifier);
            }
        }
        EXPECT_EQ(truncated, c.cut);
    }
    // In the Settings window's width the items sit centred.
    const SimWindowChrome::Layout centred =
        SimWindowChrome::layout(Rect(200, 200, 680, 300), kSettingsStyle, toolbar);
    EXPECT_NEAR((centred.toolbarItems.front().frame.minX() + centred.toolbarItems.back().frame.maxX()) / 2,
                540, 0.001);
}

TEST_F(SimWindowsTest, TheCloseAndMinimiseButtonsWorkByClickAndAMiniaturizedWindowStaysInTheDock) {
    auto window = titledWindow(platform, 200, 200, 400, 300, kSettingsStyle);
    int closes = 0;
    int miniaturized = 0;
    Subscription closing = window->observe(WindowNotification::willClose, [&] { ++closes; });
    Subscription docked = window->observe(WindowNotification::didMiniaturize, [&] { ++miniaturized; });
    window->makeKeyAndOrderFront();
    runUntilIdle();
    // Computed without a toolbar, as the window has none, to find where the three buttons are.
    const SimWindowChrome::Layout chrome =
        SimWindowChrome::layout(Rect(200, 200, 400, 300), kSettingsStyle, {});

    // Clicking the minimise button posts didMiniaturize once, hides the window and takes its key
    // status away.
    world->click(chrome.miniaturizeButton.center());
    runUntilIdle();
    EXPECT_EQ(miniaturized, 1);
    EXPECT_TRUE(window->isMiniaturized());
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->isKeyWindow());
    // Ordering it front leaves it in the Dock; deminiaturizing brings it back.
    window->makeKeyAndOrderFront();
    EXPECT_FALSE(window->isVisible());
    window->deminiaturize();
    window->makeKeyAndOrderFront();
    runUntilIdle();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isKeyWindow());

    // Clicking the close button posts willClose once and hides the window.
    world->click(chrome.closeButton.center());
    runUntilIdle();
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(window->isVisible());

    // A window without a close button beeps at performClose and stays.
    auto plain = titledWindow(platform, 200, 200, 400, 300, WindowStyleMask::titled);
    plain->orderFront();
    const int beeps = world->beepCount();
    // performClose on a window without the closable style adds one beep and leaves it shown.
    plain->performClose();
    EXPECT_TRUE(plain->isVisible());
    EXPECT_EQ(world->beepCount(), beeps + 1);
}

// The three title-bar buttons a resizable window draws are each in its tree, named in the Mac's language
// as the person sets it, now or later; pressing the zoom button fills the screen below the menu bar with
// the window, and pressing it again puts the window back.
TEST_F(SimWindowsTest, TheZoomButtonIsInTheTreeInTheMacsLanguageAndZoomsTheWindowAndBack) {
    auto window = titledWindow(platform, 200, 200, 400, 300, kSettingsStyle);
    window->makeKeyAndOrderFront();
    runUntilIdle();
    const SimWindowChrome::Layout chrome =
        SimWindowChrome::layout(Rect(200, 200, 400, 300), kSettingsStyle, {});
    // For {"de-DE", "tr"} the names are Turkish because "tr" is the first preferred language the
    // program has; fr-FR matches none, so the names fall back to English.
    const struct {
        std::vector<std::string> languages;
        std::vector<std::string> names;  // close, minimise, zoom
    } cases[] = {
        {{"en-US"}, {"close button", "minimize button", "zoom button"}},
        {{"tr-TR", "en-US"}, {"kapat düğmesi", "küçült düğmesi", "büyüt düğmesi"}},
        {{"de-DE", "tr"}, {"kapat düğmesi", "küçült düğmesi", "büyüt düğmesi"}},
        {{"fr-FR"}, {"close button", "minimize button", "zoom button"}},
    };
    // Each pass sets only the languages and lets the change land before reading the buttons in
    // tree order. Their frames must equal the layout's, so the tree's buttons sit where the chrome
    // draws them.
    for (const auto& c : cases) {
        SimSystemSettings settings;
        settings.languages = c.languages;
        world->applySystemSettings(settings);
        runUntilIdle();
        const SimWindowView* view = listed(window->windowNumber());
        ASSERT_TRUE(view && view->accessibility);
        std::vector<std::pair<std::string, Rect>> buttons;
        for (const WindowAccessibilityElement& child : view->accessibility->children) {
            if (child.role == "AXButton") {
                buttons.emplace_back(child.label, child.frame);
            }
        }
        EXPECT_EQ(buttons, (std::vector<std::pair<std::string, Rect>>{{c.names[0], chrome.closeButton},
                                                                      {c.names[1], chrome.miniaturizeButton},
                                                                      {c.names[2], chrome.zoomButton}}))
            << c.languages.front();
    }

    // The button answers to the name it has now.
    EXPECT_FALSE(world->performAccessibilityAction("büyüt düğmesi"));
    EXPECT_TRUE(world->performAccessibilityAction("zoom button"));
    runUntilIdle();
    const double barHeight = world->screen().displays[0].menuBarHeight;
    // Zoomed, the content fills all 1440 points of width and runs from just below the menu bar and
    // title bar down to the bottom of the 900-point screen.
    EXPECT_EQ(listed(window->windowNumber())->bounds,
              Rect(0, barHeight + SimWindowChrome::kTitleBarHeight, 1440,
                   kWindowsScreenHeight - barHeight - SimWindowChrome::kTitleBarHeight));
    // The zoom button has moved with the window, so its centre is taken from the layout of the
    // zoomed bounds. A second press restores (200, 200, 400, 300).
    world->click(SimWindowChrome::layout(listed(window->windowNumber())->bounds, kSettingsStyle, {})
                     .zoomButton.center());
    runUntilIdle();
    EXPECT_EQ(listed(window->windowNumber())->bounds, Rect(200, 200, 400, 300));
}

TEST_F(SimWindowsTest, ThePersonCannotResizeBelowTheMinimumAndTheFrameIsAutosaved) {
    auto window = titledWindow(platform, 200, 200, 680, 520, kSettingsStyle);
    window->setContentMinSize(Size{680, 520});
    window->setFrameAutosaveName("Tabs");
    window->orderFront();
    // The call reports success even though the size is clamped: 600 by 400 ends as the 680 by 520
    // minimum.
    EXPECT_TRUE(world->resizeOwnWindow(window->windowNumber(), Size{600, 400}));
    EXPECT_EQ(window->frame().size, (Size{680, 520}));
    EXPECT_TRUE(world->resizeOwnWindow(window->windowNumber(), Size{800, 600}));
    runUntilIdle();
    EXPECT_EQ(window->frame().size, (Size{800, 600}));
    // The top-left corner stays.
    EXPECT_EQ(listed(window->windowNumber())->bounds, Rect(200, 200, 800, 600));
    // A new window given the same autosave name takes the 800 by 600 frame, so the resized frame
    // was stored.
    auto again = titledWindow(platform, 0, 0, 10, 10, kSettingsStyle);
    EXPECT_TRUE(again->setFrameAutosaveName("Tabs"));
    EXPECT_EQ(again->frame(), window->frame());
}

TEST_F(SimWindowsTest, AWindowOnAnotherSpaceComesToTheActiveOneOnlyWhenItsBehaviourSaysSo) {
    struct Case {
        uint64_t behaviour;
        int spaceAfterShow;
        int windowSpace;
    };
    // With moveToActiveSpace, showing the window again brings it to space 2 and the active space
    // stays 2. Without it, showing switches the active space back to 1, where the window stays.
    // Each pass starts on space 1 with a new window.
    for (const Case& c : {Case{WindowCollectionBehavior::moveToActiveSpace, 2, 2}, Case{0, 1, 1}}) {
        SCOPED_TRACE(c.behaviour);
        world->switchToSpace(1);
        auto window = titledWindow(platform, 200, 200, 400, 300, kSettingsStyle);
        window->setCollectionBehavior(c.behaviour);
        window->makeKeyAndOrderFront();
        world->switchToSpace(2);
        // On another space the window is still listed, but not on screen.
        EXPECT_FALSE(listed(window->windowNumber())->isOnScreen);
        window->makeKeyAndOrderFront();
        runUntilIdle();
        EXPECT_EQ(world->activeSpace(), c.spaceAfterShow);
        EXPECT_EQ(world->spaceOfOwnWindow(window->windowNumber()), c.windowSpace);
        EXPECT_TRUE(listed(window->windowNumber())->isOnScreen);
    }
}

TEST_F(SimWindowsTest, KeyEquivalentsSeeAKeyDownBeforeTheContentAndMaySwallowIt) {
    auto window = titledWindow(platform, 200, 200, 400, 300, kSettingsStyle);
    std::vector<std::string> seen;
    window->setEventHandler([&](const Event& event) { seen.push_back("content " + event.characters); });
    window->setKeyEquivalentHandler([&](const Event& event) {
        seen.push_back("equivalent " + event.characters);
        // Command keys are swallowed; a plain key returns false here and goes on to the content.
        return (event.modifierFlags & ModifierFlag::command) != 0;
    });
    window->makeKeyAndOrderFront();
    runUntilIdle();
    world->keyDown(13, ModifierFlag::command);  // ⌘W
    world->keyDown(0);                          // a
    runUntilIdle();
    // Both keys reach the equivalent handler, but only "a" reaches the content, and only after
    // that handler has seen it.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1], "equivalent a");
    EXPECT_EQ(seen[2], "content a");
}

TEST_F(SimWindowsTest, TheCompositorDrawsTheTitleBarAndToolbarAboveTheContent) {
    auto window = titledWindow(platform, 200, 200, 680, 520, kSettingsStyle);
    window->setToolbar(twoTabs(), nullptr);
    window->orderFront();
    runUntilIdle();
    Compositor compositor;
    const Image picture = compositor.drawScreen(world->screen(), 1);
    // The chrome's grey stands where the wallpaper's blue would be.
    const Rgba8 chrome = picture.pixel(210, 200 - 10);
    // (210, 190) lies 10 points in from the content's left edge and 10 above its top at y 200,
    // inside the chrome.
    EXPECT_GT(chrome.r, 0xC0);
    EXPECT_GT(chrome.g, 0xC0);
}

TEST_F(SimWindowsTest, LoginItemCallsFollowTheSwitchesAndAreRecorded) {
    LoginItems& items = *platform.loginItems;
    EXPECT_EQ(items.mainAppStatus(), LoginItemStatus::notRegistered);
    EXPECT_EQ(items.registerMainApp(), std::nullopt);
    EXPECT_EQ(items.mainAppStatus(), LoginItemStatus::enabled);

    // The first field makes registering fail with that message. The empty second one lets
    // unregistering succeed. The third decides whether a successful register ends as
    // requiresApproval, as the next block shows.
    world->setLoginItemSwitches(SimLoginItemSwitches{"Operation not permitted", std::nullopt, false});
    EXPECT_EQ(items.unregisterMainApp(), std::nullopt);
    EXPECT_EQ(items.registerMainApp(), "Operation not permitted");
    // The failed register leaves the status notRegistered after the unregister.
    EXPECT_EQ(items.mainAppStatus(), LoginItemStatus::notRegistered);

    world->setLoginItemSwitches(SimLoginItemSwitches{std::nullopt, std::nullopt, true});
    EXPECT_EQ(items.registerMainApp(), std::nullopt);
    EXPECT_EQ(items.mainAppStatus(), LoginItemStatus::requiresApproval);

    world->setLoginItemStatus(7);
    // The status set through the world comes back unchanged.
    EXPECT_EQ(items.mainAppStatus(), 7);
    items.openLoginItemsSettings();
    const SimLoginItemRecord record = world->loginItemRecord();
    // Every register call counts, the failed one included: three registers, one unregister and one
    // opening of Settings.
    EXPECT_EQ(record.registers, 3);
    EXPECT_EQ(record.unregisters, 1);
    EXPECT_EQ(record.settingsOpenings, 1);
}

TEST_F(SimWindowsTest, AnActionWithNoTargetGoesToTheKeyWindowsResponders) {
    auto first = platform.windows->makeWindow(cocoa(100, 100, 200, 200), WindowStyleMask::titled);
    auto second = platform.windows->makeWindow(cocoa(400, 100, 200, 200), WindowStyleMask::titled);
    std::vector<std::string> heard;
    first->setActionHandler([&](const std::string& action) {
        heard.push_back("first " + action);
        return true;
    });
    second->setActionHandler([&](const std::string& action) {
        heard.push_back("second " + action);
        return action != "undo:";
    });
    Application& application = *platform.application;
    // No key window: nobody takes it.
    EXPECT_FALSE(application.sendAction("copy:", nullptr));
    first->makeKeyAndOrderFront();
    second->makeKeyAndOrderFront();
    // second is key, so its handler takes selectAll; first is never asked, even though its handler
    // takes everything.
    EXPECT_TRUE(application.sendAction("selectAll:", nullptr));
    // A responder chain that does not take the action answers false.
    EXPECT_FALSE(application.sendAction("undo:", nullptr));
    second->setActionHandler(nullptr);
    // With second's handler cleared, nothing takes paste, and heard shows that first was still not
    // asked.
    EXPECT_FALSE(application.sendAction("paste:", nullptr));
    EXPECT_EQ(heard, (std::vector<std::string>{"second selectAll:", "second undo:"}));
    // The world records every action sent, in order, whether it was taken or not.
    EXPECT_EQ(world->sentActions(), (std::vector<std::string>{"copy:", "selectAll:", "undo:", "paste:"}));
}

}  // namespace sim_windows_test
}  // namespace
}  // namespace ombrix
