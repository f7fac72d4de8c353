// Views hosted in a window of the simulated Mac: drawn where the window is, clicked where they show,
// and reached by assistive apps through the window's accessibility tree.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/application.h"
#include "platform/event_monitors.h"
#include "platform/menus.h"
#include "platform/popover.h"
#include "platform/windows.h"
#include "sim/compositor.h"
#include "sim/sim_world.h"
#include "support/world_builder.h"
#include "test_colors.h"
#include "ui/appearance_environment.h"
#include "ui/button.h"
#include "ui/containers.h"
#include "ui/custom_view.h"
#include "ui/hosting_view.h"
#include "ui/key_press.h"
#include "ui/picker.h"
#include "ui/primitives.h"
#include "ui/state.h"
#include "ui/text_field.h"
#include "ui/toggle.h"
#include "ui/tooltip_presenter.h"
#include "ui/tooltip_window.h"
#include "ui/view_representable.h"

namespace ombrix::ui {
namespace {
namespace hosting_view_test {

using testing::WorldBuilder;

// Window-server points have their origin at the top left with y growing down. Window frames count
// y from the bottom of this 900-high screen, so the conversions below subtract from it.
constexpr double kScreenHeight = 900;
// The panel in window-server points: 200 x 100 at (300, 200).
const Rect kPanel(300, 200, 200, 100);

class HostingViewTest : public testing::WorldTest {
protected:
    void SetUp() override {
        world = build(WorldBuilder().version(26, 1).display(1440, kScreenHeight, 1));
        platform = world->platform();
        // The panel's bottom edge in window-server points is 200 + 100 = 300, so its frame starts
        // at y = 900 - 300 = 600.
        window = platform.windows->makeWindow(
            Rect(kPanel.minX(), kScreenHeight - kPanel.maxY(), kPanel.width(), kPanel.height()),
            WindowStyleMask::nonactivatingPanel | WindowStyleMask::fullSizeContentView);
        // A non-activating panel at status level that may become key: a click can make it key
        // without activating the program, as the first test checks.
        window->setLevel(WindowLevel::status);
        window->setCanBecomeKey(true);
    }

    // Where a view of the hosted graph shows on the screen, window-server points.
    Point onScreen(const ViewNode& node) const {
        const Rect frame = node.frame();
        return Point{kPanel.minX() + frame.midX(), kPanel.minY() + frame.midY()};
    }

    // A key the person presses, and what it set off.
    void pressKey(uint16_t keyCode, uint64_t modifiers = 0) {
        // runUntilIdle lets whatever the key set off on the main loop finish before the test
        // looks.
        world->keyDown(keyCode, modifiers);
        runUntilIdle();
    }

    std::shared_ptr<SimWorld> world;
    Platform platform;
    std::shared_ptr<Window> window;
    Compositor compositor;
};

// body captures the State and the counter pointer by value, not `this`, so the action does not
// depend on where the Switch itself is kept.
struct Switch {
    State<bool> on{false};
    int* actions = nullptr;
    View body() const {
        const State<bool> state = on;
        int* count = actions;
        return button(on.get() ? "On" : "Off", [state, count] {
            ++*count;
            state.set(!state.get());
        });
    }
};

TEST_F(HostingViewTest, AHostedButtonShowsOnScreenAndAClickWhereItShowsRunsItsActionOnce) {
    int actions = 0;
    HostingView host(Switch{.actions = &actions}, window);
    // A picture of the screen before the panel is shown, used as the baseline for the pixel
    // comparisons below.
    const Image empty = compositor.drawScreen(world->screen());
    window->orderFront();
    runUntilIdle();

    std::optional<ViewNode> label = host.graph().root().findText("Off");
    ASSERT_TRUE(label);
    const Point target = onScreen(*label);
    const Image shown = compositor.drawScreen(world->screen());
    // The button's bezel covers the wallpaper beside its label; the panel's clear corner does not.
    const int bezelX = static_cast<int>(target.x - label->frame().width() / 2 - 4);
    EXPECT_NE(shown.pixel(bezelX, static_cast<int>(target.y)),
              empty.pixel(bezelX, static_cast<int>(target.y)));
    // One point in from the panel's top-left corner the picture is unchanged, because that part of
    // the panel is clear.
    EXPECT_EQ(shown.pixel(static_cast<int>(kPanel.minX()) + 1, static_cast<int>(kPanel.minY()) + 1),
              empty.pixel(static_cast<int>(kPanel.minX()) + 1, static_cast<int>(kPanel.minY()) + 1));

    world->click(target);
    runUntilIdle();
    EXPECT_EQ(actions, 1);
    // The first click into the inactive panel counted, and made it key without activating the program.
    EXPECT_TRUE(window->isKeyWindow());
    // The change the action made reached the window's picture.
    EXPECT_TRUE(host.graph().root().findText("On"));
    const Image after = compositor.drawScreen(world->screen());
    EXPECT_NE(after.pixel(static_cast<int>(target.x), static_cast<int>(target.y)),
              shown.pixel(static_cast<int>(target.x), static_cast<int>(target.y)));
}

// A press keeps its button. Leaving the window and releasing there runs nothing, while leaving and
// coming back before the release runs the action once.
TEST_F(HostingViewTest, APressThatLeavesTheWindowStaysWithItsButton) {
    int actions = 0;
    HostingView host(button("Go", [&] { ++actions; }), window);
    window->orderFront();
    runUntilIdle();
    const Point target = onScreen(*host.graph().root().findText("Go"));

    world->movePointer(target);
    world->mouseDown();
    world->movePointer(Point{1000, 700});
    world->mouseUp();
    runUntilIdle();
    EXPECT_EQ(actions, 0);

    world->movePointer(target);
    world->mouseDown();
    world->movePointer(Point{1000, 700});
    world->movePointer(target);
    world->mouseUp();
    runUntilIdle();
    EXPECT_EQ(actions, 1);
}

TEST_F(HostingViewTest, TheGraphFollowsTheWindowsSizeAndStopsListeningWhenItGoes) {
    int hovers = 0;
    auto host = std::make_unique<HostingView>(
        color(render::Color::white()).onHover([&](bool in) { hovers += in; }), window);
    window->orderFront();
    runUntilIdle();
    window->setFrame(Rect(kPanel.minX(), kScreenHeight - kPanel.maxY(), 300, 100));
    runUntilIdle();
    EXPECT_EQ(host->graph().size(), (Size{300, 100}));

    // x 250 is beyond the panel's first width of 200, so a hover counted here shows that the graph
    // took on the new 300-point size.
    world->movePointer(Point{kPanel.minX() + 250, kPanel.minY() + 50});
    runUntilIdle();
    EXPECT_EQ(hovers, 1);
    // After the hosting view is destroyed, moving out and back in counts no hover, so destruction
    // stopped its pointer tracking.
    host.reset();
    world->movePointer(Point{10, 700});
    world->movePointer(Point{kPanel.minX() + 20, kPanel.minY() + 50});
    runUntilIdle();
    EXPECT_EQ(hovers, 1);
}

// Each opening is logged, then the chosen item's action, then the closing: the item runs before
// "closed" is logged.
TEST_F(HostingViewTest, ARightClickOpensTheViewsMenuAndTheChoiceActsOnceItCloses) {
    std::vector<std::string> log;
    auto makeMenu = [&log] {
        auto menu = Menu::make();
        menu->addItem(MenuItem::make("Rename", [&log] { log.push_back("rename"); }));
        menu->addItem(MenuItem::make("Hide", [&log] { log.push_back("hide"); }));
        return menu;
    };
    HostingView::Options options;
    options.menus = platform.menus;
    HostingView host(
        text("Weather").contextMenu(makeMenu, [&log](bool open) { log.push_back(open ? "open" : "closed"); }),
        window, options);
    window->orderFront();
    runUntilIdle();
    const Point target = onScreen(*host.graph().root().findText("Weather"));

    world->click(target, SimMouseButton::right);
    runUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"open"}));
    const SimScreenState screen = world->screen();
    ASSERT_EQ(screen.windows.front().kind, SimWindowKind::menu);
    // The menu opens at the pointer.
    EXPECT_EQ(screen.windows.front().bounds.origin, target);
    ASSERT_TRUE(world->chooseMenuItem("Hide"));
    runUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"open", "hide", "closed"}));

    // A Control-click opens it too; dismissing it runs no item.
    world->setModifierFlags(ModifierFlag::control);
    world->click(target);
    world->setModifierFlags(0);
    runUntilIdle();
    ASSERT_TRUE(world->dismissMenu());
    runUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"open", "hide", "closed", "open", "closed"}));
}

// The first Tab focuses the first box and the second moves on to the plain focusable box. Return
// then runs the default-action button, although that button never had the focus.
TEST_F(HostingViewTest, TabMovesTheFocusAndReturnRunsTheDefaultButtonOfTheKeyPanel) {
    int saves = 0;
    FocusState<bool> firstFocused{false};
    auto box = [] { return color(render::Color::white()).frame(40, 16); };
    HostingView host(
        vstack({box().focused(firstFocused.binding()), box().focusable(),
                button("Save", [&] { ++saves; }).keyboardShortcut(KeyboardShortcut::defaultAction())}),
        window);
    window->makeKeyAndOrderFront();
    runUntilIdle();
    world->keyDown(KeyCode::tab);
    runUntilIdle();
    EXPECT_TRUE(firstFocused.get());
    world->keyDown(KeyCode::tab);
    runUntilIdle();
    EXPECT_FALSE(firstFocused.get());
    world->keyDown(KeyCode::returnKey);
    runUntilIdle();
    EXPECT_EQ(saves, 1);
}

// Keeps a reference to the test's log, so the log must outlive the delegate.
class ClosingLog : public PopoverDelegate {
public:
    explicit ClosingLog(std::vector<std::string>& log) : log_(log) {}
    void popoverWillClose(Popover&) override { log_.push_back("will close"); }
    void popoverDidClose(Popover&) override { log_.push_back("did close"); }

private:
    std::vector<std::string>& log_;
};

// With a semitransient popover, a click in its anchor window closes the popover first. The action
// then finds it hidden and logs plain "action" after both closing calls.
TEST_F(HostingViewTest, APressInAPopoversAnchorWindowClosesThePopoverBeforeTheButtonActs) {
    std::vector<std::string> log;
    std::shared_ptr<Popover> popover = platform.windows->makePopover();
    HostingView host(
        button("Done", [&] { log.push_back(popover->isShown() ? "action, popover shown" : "action"); }),
        window);
    window->orderFront();
    popover->setBehavior(PopoverBehavior::semitransient);
    popover->setContentSize(Size{100, 60});
    auto delegate = std::make_shared<ClosingLog>(log);
    popover->setDelegate(delegate);
    HostingView content(text("Editor"), popover->contentWindow());
    // Anchored to a 20 x 20 rect at the panel's origin, on its minY edge.
    popover->show(Rect(0, 0, 20, 20), window, RectEdge::minY);
    runUntilIdle();
    ASSERT_TRUE(popover->isShown());

    world->click(onScreen(*host.graph().root().findText("Done")));
    runUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"will close", "did close", "action"}));
}

// US layout key codes.
constexpr uint16_t kKeyA = 0;
constexpr uint16_t kKeyC = 8;
constexpr uint16_t kKeyV = 9;
constexpr uint16_t kKeyE = 14;

TEST_F(HostingViewTest, AClickedFieldTakesComposedTextAndRoundTripsThePasteboard) {
    State<std::string> value{std::string()};
    HostingView::Options options;
    options.pasteboard = platform.pasteboard;
    options.inputMethod = platform.inputMethod;
    HostingView host(textField("Name", value.binding()).padding(), window, options);
    window->orderFront();
    runUntilIdle();
    std::optional<ViewNode> field = host.graph().root().findKind("TextField");
    ASSERT_TRUE(field);
    // Typing before any window is key is refused, and nothing reaches the field.
    EXPECT_FALSE(world->typeText("lost")) << "no key window yet";

    const Rect frame = field->frame();
    // Clicking the field's middle both makes the panel key and gives the field the focus.
    world->click(Point{kPanel.minX() + frame.midX(), kPanel.minY() + frame.midY()});
    runUntilIdle();
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_EQ(host.graph().focusedView(), field);

    // ⌥E marks the accent; the value holds committed text only, until E composes "é".
    pressKey(kKeyE, ModifierFlag::option);
    EXPECT_EQ(field->property("marked"), "\xC2\xB4");
    EXPECT_EQ(value.get(), "");
    pressKey(kKeyE);
    EXPECT_EQ(value.get(), "\xC3\xA9");

    // Typed text: plain keys, a dead key for "é", and a flag committed as it stands.
    ASSERT_TRUE(world->typeText(" Caf\xC3\xA9 \xF0\x9F\x87\xB9\xF0\x9F\x87\xB7"));
    runUntilIdle();
    // The value begins with the letter composed from the dead key at the start, followed by the
    // typed text.
    const std::string typed = "\xC3\xA9 Caf\xC3\xA9 \xF0\x9F\x87\xB9\xF0\x9F\x87\xB7";
    EXPECT_EQ(value.get(), typed);

    // Select all and copy put the whole value on the shared pasteboard. Command-Right then moves
    // to the end, so the paste doubles the value.
    pressKey(kKeyA, ModifierFlag::command);
    pressKey(kKeyC, ModifierFlag::command);
    EXPECT_EQ(world->pasteboardString(), typed);
    pressKey(KeyCode::rightArrow, ModifierFlag::command);
    pressKey(kKeyV, ModifierFlag::command);
    EXPECT_EQ(value.get(), typed + typed);

    // What another app copied pastes over the selection; Delete then takes the flag back whole.
    world->copyToPasteboard("Wi-Fi \xF0\x9F\x87\xB9\xF0\x9F\x87\xB7");
    pressKey(kKeyA, ModifierFlag::command);
    pressKey(kKeyV, ModifierFlag::command);
    // The paste replaces everything with "Wi-Fi " plus the flag, and one Delete removes the flag's
    // 8 bytes together.
    pressKey(KeyCode::deleteKey);
    EXPECT_EQ(value.get(), "Wi-Fi ");
}

TEST_F(HostingViewTest, ThePalettesPickGoesIntoTheFocusedFieldAsCommittedText) {
    State<std::string> value{std::string("Mail ")};
    HostingView::Options options;
    options.inputMethod = platform.inputMethod;
    HostingView host(textField("Name", value.binding()).padding(), window, options);
    window->orderFront();
    runUntilIdle();
    const std::string flag = "\xF0\x9F\x87\xB9\xF0\x9F\x87\xB7";
    // The pick is refused both before the palette has been ordered front and, below, before any
    // window is key.
    EXPECT_FALSE(world->pickFromCharacterPalette(flag)) << "the palette never came up";

    platform.application->orderFrontCharacterPalette();
    EXPECT_EQ(world->characterPaletteOrders(), 1);
    EXPECT_FALSE(world->pickFromCharacterPalette(flag)) << "no key window yet";

    world->click(onScreen(*host.graph().root().findKind("TextField")));
    runUntilIdle();
    // Command-Right puts the caret after "Mail ", so the pick appends.
    pressKey(KeyCode::rightArrow, ModifierFlag::command);
    // A pick while an accent is marked takes the marked text's place, committed.
    pressKey(kKeyE, ModifierFlag::option);
    ASSERT_TRUE(world->pickFromCharacterPalette(flag));
    runUntilIdle();
    EXPECT_EQ(value.get(), "Mail " + flag);
    // Once the pick is committed, the field no longer reports any marked text.
    EXPECT_EQ(host.graph().root().findKind("TextField")->property("marked"), std::nullopt);
}

TEST_F(HostingViewTest, AHostedToggleClickedInItsWindowFlipsItsBinding) {
    State<bool> on{false};
    HostingView host(toggle("Wi-Fi", on.binding()), window);
    window->orderFront();
    runUntilIdle();
    world->click(onScreen(*host.graph().root().findText("Wi-Fi")));
    runUntilIdle();
    EXPECT_TRUE(on.get());
}

// Thirty 20-point rows make 600 points of content in a 100-point panel, so there is room to
// scroll.
TEST_F(HostingViewTest, AScrollOverAHostedListScrollsIt) {
    std::vector<View> rows;
    for (int i = 0; i < 30; ++i) {
        rows.push_back(text("Row " + std::to_string(i)).frame(180, 20));
    }
    HostingView host(scrollView(Axes::vertical, vstack(HorizontalAlignment::leading, 0.0, std::move(rows))),
                     window);
    window->orderFront();
    runUntilIdle();
    // A trackpad gesture over the list, in its phases, moves it on by 60 points.
    world->movePointer(Point{kPanel.minX() + 100, kPanel.minY() + 50});
    // The negative deltas -20 and -40 add up to an offset of 60 down the list, and the ended phase
    // with 0 adds nothing.
    world->scrollWheel(0, -20, EventPhase::began);
    world->scrollWheel(0, -40, EventPhase::changed);
    world->scrollWheel(0, 0, EventPhase::ended);
    runUntilIdle();
    const std::optional<ViewNode> list = host.graph().root().findKind("ScrollView");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->property("offsetY"), "60");
    // Away from the window the scroll reaches nothing of it.
    world->movePointer(Point{1000, 700});
    world->scrollWheel(0, -40);
    runUntilIdle();
    EXPECT_EQ(list->property("offsetY"), "60");
}

TEST_F(HostingViewTest, AHelpTextShowsAsATooltipWindowAfterTheDelayAndLeavesWithThePointer) {
    HostingView::Options options;
    options.windows = platform.windows;
    HostingView host(color(render::Color::white()).frame(60, 20).help("Hidden items"), window, options);
    window->orderFront();
    runUntilIdle();
    // Counts the program's own windows at the tooltip window's level.
    auto tooltips = [&] {
        int count = 0;
        for (const SimWindowView& shown : world->screen().windows) {
            count += shown.kind == SimWindowKind::own && shown.layer == TooltipWindow::kLevel;
        }
        return count;
    };
    world->movePointer(Point{kPanel.midX(), kPanel.midY()});
    runUntilIdle();
    EXPECT_EQ(tooltips(), 0);
    // advance moves the simulated clock by the tooltip delay and runs what falls due.
    advance(kTooltipDelay);
    EXPECT_EQ(tooltips(), 1);
    world->movePointer(Point{1000, 700});
    runUntilIdle();
    EXPECT_EQ(tooltips(), 0);

    // The window closes while the pointer rests on the view: the tooltip on its way never comes.
    world->movePointer(Point{kPanel.midX(), kPanel.midY()});
    runUntilIdle();
    // Ordering the window out while the delay is pending cancels the tooltip before it appears.
    window->orderOut();
    advance(kTooltipDelay);
    EXPECT_EQ(tooltips(), 0);
}

TEST_F(HostingViewTest, AKeyPressTakesAShownTooltipAwayThoughAMonitorSwallowsTheKey) {
    HostingView::Options options;
    options.windows = platform.windows;
    HostingView host(color(render::Color::white()).frame(60, 20).help("Hidden items"), window, options);
    // As the panel's key monitor takes the keys that turn its pages.
    std::optional<Subscription> swallowing = platform.eventMonitors->addLocalMonitor(
        eventMask(EventType::keyDown), [](const Event&) -> std::optional<Event> { return std::nullopt; });
    ASSERT_TRUE(swallowing);
    window->makeKeyAndOrderFront();
    runUntilIdle();
    auto tooltips = [&] {
        int count = 0;
        for (const SimWindowView& shown : world->screen().windows) {
            count += shown.kind == SimWindowKind::own && shown.layer == TooltipWindow::kLevel;
        }
        return count;
    };
    world->movePointer(Point{kPanel.midX(), kPanel.midY()});
    advance(kTooltipDelay);
    ASSERT_EQ(tooltips(), 1);
    // The tooltip goes even though the key was swallowed, and the panel itself stays visible.
    pressKey(KeyCode::end);
    EXPECT_EQ(tooltips(), 0);
    EXPECT_TRUE(window->isVisible());
    // It comes back only after the pointer leaves and rests on the view again.
    advance(kTooltipDelay);
    EXPECT_EQ(tooltips(), 0);
    world->movePointer(Point{1000, 700});
    world->movePointer(Point{kPanel.midX(), kPanel.midY()});
    advance(kTooltipDelay);
    EXPECT_EQ(tooltips(), 1);
}

TEST_F(HostingViewTest, TheMacsAppearanceReachesTheViewsAndFollowsItsChanges) {
    HostingView::Options options;
    options.appearance = platform.appearance;
    HostingView following(color(render::Color::white()), window, options);
    // Before any change the environment reads light.
    EXPECT_EQ(following.environment().colorScheme, ColorScheme::light);
    // Changing the appearance and the display options reaches the environment only after
    // runUntilIdle.
    world->setEffectiveAppearance(AppearanceName::darkAqua);
    world->setAccessibilityDisplayOptions(
        AccessibilityDisplayOptions{.increaseContrast = true, .reduceMotion = true});
    runUntilIdle();
    const EnvironmentValues& values = following.environment();
    EXPECT_EQ(values.colorScheme, ColorScheme::dark);
    EXPECT_EQ(values.colorSchemeContrast, ColorSchemeContrast::increased);
    EXPECT_TRUE(values.accessibilityReduceMotion);
    // The accent colour must match what AppearanceEnvironment reports for the same platform
    // appearance.
    EXPECT_EQ(values.accentColor, AppearanceEnvironment(platform.appearance).values().accentColor);
}

// Logs the presses a hosted AppKit-style view receives.
class PressLog final : public CustomView {
public:
    // acceptsFirst decides whether a click into an inactive window reaches mouseDown. presses logs
    // each event's isFirstMouse flag.
    explicit PressLog(bool acceptsFirst) : acceptsFirst_(acceptsFirst) {}
    bool acceptsFirstMouse(const MouseEvent&) const override { return acceptsFirst_; }
    void mouseDown(const MouseEvent& event) override { presses.push_back(event.isFirstMouse); }
    std::vector<bool> presses;

private:
    bool acceptsFirst_;
};

TEST_F(HostingViewTest, TheFirstClickIntoAnInactivePanelReachesOnlyViewsThatAcceptIt) {
    // Each round starts with the panel shown but not key. If the view accepts the first click,
    // both clicks arrive, the first flagged true. If it does not, the first click only makes the
    // panel key and the second arrives flagged false.
    for (const bool accepts : {false, true}) {
        auto view = std::make_shared<PressLog>(accepts);
        HostingView host(customView(view), window);
        window->orderOut();
        window->orderFront();
        runUntilIdle();
        ASSERT_FALSE(window->isKeyWindow());
        world->click(Point{kPanel.midX(), kPanel.midY()});
        world->click(Point{kPanel.midX(), kPanel.midY() + 1});
        runUntilIdle();
        EXPECT_EQ(view->presses, accepts ? (std::vector<bool>{true, false}) : (std::vector<bool>{false}))
            << "accepts " << accepts;
        // Another window takes the key status back for the next round.
        auto other = platform.windows->makeWindow(Rect(0, 0, 50, 50), WindowStyleMask::titled);
        // A titled window made key takes key status away, so the next round starts with the panel
        // inactive again.
        other->makeKeyAndOrderFront();
        runUntilIdle();
    }
}

// Logs the windows it moves to.
class WindowLog final : public CustomView {
public:
    bool isFlipped() const override { return true; }
    // Logs window() each time the view moves, so the log gains an entry for the new window and
    // another, null, when the view leaves.
    void viewDidMoveToWindow() override { windows.push_back(window()); }
    std::vector<std::shared_ptr<Window>> windows;
};

TEST_F(HostingViewTest, ACustomViewKnowsItsWindowAndWhereItIsOnTheScreen) {
    auto view = std::make_shared<WindowLog>();
    {
        // The 40 x 20 view sits in a 200 x 100 frame aligned top-leading, which puts it at the
        // panel's top-left corner.
        HostingView host(customView(view).frame(40, 20).frame(200, 100, Alignment::topLeading()), window);
        runUntilIdle();
        ASSERT_EQ(view->windows.size(), 1U);
        EXPECT_EQ(view->windows[0], window);
        // Flipped: (0, 20) is the view's bottom-left corner, 20 points under the panel's top.
        const Rect cocoa = window->frame();
        // In a flipped view, y 20 is the bottom edge, which is 20 below the panel's top, maxY in
        // the window's frame.
        EXPECT_EQ(view->convertToScreen(Point{0, 20}), (Point{cocoa.minX(), cocoa.maxY() - 20}));
    }
    // The hosting view went: the view left its window.
    ASSERT_EQ(view->windows.size(), 2U);
    EXPECT_EQ(view->windows[1], nullptr);
    EXPECT_EQ(view->convertToScreen(Point{}), std::nullopt);
}

TEST_F(HostingViewTest, FilesDraggedFromTheFinderAndDroppedOnAHostedViewReachIt) {
    std::vector<std::string> dropped;
    State<bool> targeted{false};
    HostingView host(color(render::Color::white())
                         .onDrop(
                             [&](const std::vector<std::string>& urls, Point) {
                                 dropped = urls;
                                 return true;
                             },
                             targeted.binding()),
                     window);
    window->orderFront();
    runUntilIdle();
    // Moving a drag over the panel targets the view and moving it away clears that. endFileDrag
    // after moving back drops on the view, handing over the URL and clearing the targeting.
    world->dragFiles({"file:///Users/ada/icon.png"}, Point{kPanel.midX(), kPanel.midY()});
    runUntilIdle();
    EXPECT_TRUE(targeted.get());
    world->dragFiles({"file:///Users/ada/icon.png"}, Point{1000, 700});
    runUntilIdle();
    EXPECT_FALSE(targeted.get());
    world->dragFiles({"file:///Users/ada/icon.png"}, Point{kPanel.midX(), kPanel.midY()});
    world->endFileDrag();
    runUntilIdle();
    EXPECT_FALSE(targeted.get());
    EXPECT_EQ(dropped, (std::vector<std::string>{"file:///Users/ada/icon.png"}));
}

// The own window's tree as the world shows it.
std::optional<WindowAccessibilityElement> shownTree(const SimWorld& world) {
    // Returns the accessibility tree of the first own window that has one, or nullopt.
    for (const SimWindowView& shown : world.screen().windows) {
        if (shown.kind == SimWindowKind::own && shown.accessibility) {
            return shown.accessibility;
        }
    }
    return std::nullopt;
}

// Searches depth-first, checking the element before its children, and returns the first element
// whose label matches, or nullptr.
const WindowAccessibilityElement* findLabel(const WindowAccessibilityElement& element,
                                            const std::string& label) {
    if (element.label == label) {
        return &element;
    }
    for (const WindowAccessibilityElement& child : element.children) {
        if (const WindowAccessibilityElement* found = findLabel(child, label)) {
            return found;
        }
    }
    return nullptr;
}

TEST_F(HostingViewTest, AnAssistivePressOnAHostedButtonRunsItsActionOnce) {
    int presses = 0;
    auto announcements = platform.announcements;
    HostingView host(vstack({text("Hidden items"),
                             button("Show All",
                                    [&presses, announcements] {
                                        ++presses;
                                        announcements->announce("3 items shown", AnnouncementPriority::high);
                                    })}),
                     window);
    window->orderFront();
    runUntilIdle();

    const std::optional<WindowAccessibilityElement> tree = shownTree(*world);
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->role, "AXGroup");
    const WindowAccessibilityElement* showAll = findLabel(*tree, "Show All");
    ASSERT_NE(showAll, nullptr);
    EXPECT_EQ(showAll->role, "AXButton");
    EXPECT_EQ(showAll->actions, std::vector<std::string>{"AXPress"});
    // On the screen, inside the panel.
    EXPECT_TRUE(kPanel.contains(Point{showAll->frame.midX(), showAll->frame.midY()}));
    EXPECT_EQ(findLabel(*tree, "Hidden items")->role, "AXStaticText");

    // The action is accepted at once, but the button's closure runs only when the main loop turns.
    EXPECT_TRUE(world->performAccessibilityAction("Show All"));
    EXPECT_EQ(presses, 0);  // it arrives on the main loop
    runUntilIdle();
    EXPECT_EQ(presses, 1);

    // An action the button does not list, or a label nothing carries, is refused and runs nothing.
    EXPECT_FALSE(world->performAccessibilityAction("Show All", "AXIncrement"));
    EXPECT_FALSE(world->performAccessibilityAction("Nothing here"));
    runUntilIdle();
    EXPECT_EQ(presses, 1);

    const std::vector<SimAnnouncementRecord> said = world->announcements();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].text, "3 items shown");
    EXPECT_EQ(said[0].priority, AnnouncementPriority::high);
}

TEST_F(HostingViewTest, AnAssistivePressOnALineCombinedAroundAPopUpOpensItsMenuAtThePopUp) {
    State<int> chosen{0};
    HostingView::Options options;
    options.menus = platform.menus;
    // Combining the line hands assistive apps one element: the pop-up, labelled with the texts
    // joined by ", ". The texts do not appear as elements of their own.
    HostingView host(hstack({text("Weather"), text("No Dock icon"), spacer(8),
                             picker("Notifications", chosen.binding(), {{0, "Off"}, {1, "A dot"}})})
                         .accessibilityElement(AccessibilityChildBehavior::combine),
                     window, options);
    window->orderFront();
    runUntilIdle();

    // The window hands macOS one element for the line: the pop-up, read with the texts beside it.
    const std::string line = "Weather, No Dock icon, Notifications";
    std::optional<WindowAccessibilityElement> tree = shownTree(*world);
    ASSERT_TRUE(tree);
    const WindowAccessibilityElement* element = findLabel(*tree, line);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->role, "AXPopUpButton");
    EXPECT_EQ(element->value, "Off");
    EXPECT_EQ(element->actions, std::vector<std::string>{"AXPress"});
    EXPECT_EQ(findLabel(*tree, "Weather"), nullptr);

    ASSERT_TRUE(world->performAccessibilityAction(line));
    runUntilIdle();
    const SimScreenState screen = world->screen();
    ASSERT_EQ(screen.windows.front().kind, SimWindowKind::menu);
    EXPECT_EQ(screen.windows.front().menuEntries, (std::vector<std::string>{"\u2713 Off", "A dot"}));
    // Its top-left at the pop-up's, not at the line's.
    std::optional<Rect> popUp;
    // Walks the whole graph and keeps the frame of the node holding a Picker; if there were
    // several, the last one found would win.
    const std::function<void(const ViewNode&)> walk = [&](const ViewNode& node) {
        if (node.value<Picker>() != nullptr) {
            popUp = node.frame();
        }
        for (const ViewNode& child : node.children()) {
            walk(child);
        }
    };
    walk(host.graph().root());
    ASSERT_TRUE(popUp);
    EXPECT_EQ(screen.windows.front().bounds.origin,
              (Point{kPanel.minX() + popUp->minX(), kPanel.minY() + popUp->minY()}));
    // While it is open another press opens nothing more.
    EXPECT_TRUE(world->performAccessibilityAction(line));
    runUntilIdle();
    ASSERT_TRUE(world->chooseMenuItem("A dot"));
    runUntilIdle();
    EXPECT_EQ(chosen.get(), 1);
    EXPECT_FALSE(world->dismissMenu()) << "one menu opened";
    tree = shownTree(*world);
    ASSERT_TRUE(tree);
    ASSERT_NE(findLabel(*tree, line), nullptr);
    // After the choice the combined element's value follows the binding, reading "A dot".
    EXPECT_EQ(findLabel(*tree, line)->value, "A dot");
}

TEST_F(HostingViewTest, AHiddenWindowOrAGoneHostingViewTakesNoActions) {
    int presses = 0;
    auto host = std::make_unique<HostingView>(button("Go", [&presses] { ++presses; }), window);
    runUntilIdle();
    // Not shown yet: assistive apps do not see it.
    EXPECT_FALSE(world->performAccessibilityAction("Go"));

    window->orderFront();
    runUntilIdle();
    // The action is accepted while the view exists, but its closure would run only on the main
    // loop; destroying the view first means it never runs.
    ASSERT_TRUE(world->performAccessibilityAction("Go"));
    // The view goes before the action arrives.
    host.reset();
    runUntilIdle();
    EXPECT_EQ(presses, 0);
    EXPECT_FALSE(world->performAccessibilityAction("Go"));
}

// The colour the window shows in its middle, as the window server has its picture; none without one.
std::optional<Rgba8> shownColour(SimWorld& world, const Window& window) {
    // Reads the pixel at the middle of the window's picture, skipping windows with no picture or
    // an empty one.
    for (const SimWindowView& shown : world.screen().windows) {
        if (shown.number == window.windowNumber() && shown.picture && !shown.picture->isEmpty()) {
            return shown.picture->pixel(shown.picture->width() / 2, shown.picture->height() / 2);
        }
    }
    return std::nullopt;
}

TEST_F(HostingViewTest, AWindowOffScreenIsNotDrawnAndShowsItsViewsLatestStateAsItComesOn) {
    constexpr Rgba8 kShownRed{255, 0, 0, 255};
    constexpr Rgba8 kShownBlue{0, 0, 255, 255};
    // The root is replaced before the window was ever shown, and nothing is drawn: primitivesDrawn
    // stays 0.
    HostingView host(color(kRed), window);
    host.setRoot(color(kBlue));
    runUntilIdle();
    EXPECT_EQ(host.graph().statistics().primitivesDrawn, 0u);

    window->orderFront();
    runUntilIdle();
    EXPECT_EQ(shownColour(*world, *window), kShownBlue);

    window->orderOut();
    host.setRoot(color(kRed));
    runUntilIdle();
    // Drawing count taken after a change made while the window was away. It only grows once the
    // window is back, and the window then shows the latest root.
    const std::size_t drawnWhileAway = host.graph().statistics().primitivesDrawn;
    window->orderFront();
    runUntilIdle();
    EXPECT_EQ(shownColour(*world, *window), kShownRed);
    EXPECT_GT(host.graph().statistics().primitivesDrawn, drawnWhileAway);

    // A change already due is drawn at its turn.
    window->orderOut();
    // Here the change and the showing happen in the same turn, and the latest root is still what
    // appears.
    host.setRoot(color(kBlue));
    window->orderFront();
    runUntilIdle();
    EXPECT_EQ(shownColour(*world, *window), kShownBlue);
}

}  // namespace hosting_view_test
}  // namespace
}  // namespace ombrix::ui
