// Views hosted in a window of the simulated Mac: drawn where the window is, clicked where they show,
// and reached by assistive apps through the window's accessibility tree.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/menus.h"
#include "platform/popover.h"
#include "platform/windows.h"
#include "sim/compositor.h"
#include "sim/sim_world.h"
#include "support/world_builder.h"
#include "ui/button.h"
#include "ui/containers.h"
#include "ui/hosting_view.h"
#include "ui/key_press.h"
#include "ui/primitives.h"
#include "ui/state.h"

namespace ombrix::ui {
namespace {

using testing::WorldBuilder;

constexpr double kScreenHeight = 900;
// The panel in window-server points: 200 x 100 at (300, 200).
const Rect kPanel(300, 200, 200, 100);

class HostingViewTest : public testing::WorldTest {
protected:
    void SetUp() override {
        world = build(WorldBuilder().version(26, 1).display(1440, kScreenHeight, 1));
        platform = world->platform();
        window = platform.windows->makeWindow(
            Rect(kPanel.minX(), kScreenHeight - kPanel.maxY(), kPanel.width(), kPanel.height()),
            WindowStyleMask::nonactivatingPanel | WindowStyleMask::fullSizeContentView);
        window->setLevel(WindowLevel::status);
        window->setCanBecomeKey(true);
    }

    // Where a view of the hosted graph shows on the screen, window-server points.
    Point onScreen(const ViewNode& node) const {
        const Rect frame = node.frame();
        return Point{kPanel.minX() + frame.midX(), kPanel.minY() + frame.midY()};
    }

    std::shared_ptr<SimWorld> world;
    Platform platform;
    std::shared_ptr<Window> window;
    Compositor compositor;
};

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

    world->movePointer(Point{kPanel.minX() + 250, kPanel.minY() + 50});
    runUntilIdle();
    EXPECT_EQ(hovers, 1);
    host.reset();
    world->movePointer(Point{10, 700});
    world->movePointer(Point{kPanel.minX() + 20, kPanel.minY() + 50});
    runUntilIdle();
    EXPECT_EQ(hovers, 1);
}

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

class ClosingLog : public PopoverDelegate {
public:
    explicit ClosingLog(std::vector<std::string>& log) : log_(log) {}
    void popoverWillClose(Popover&) override { log_.push_back("will close"); }
    void popoverDidClose(Popover&) override { log_.push_back("did close"); }

private:
    std::vector<std::string>& log_;
};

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
    popover->show(Rect(0, 0, 20, 20), window, RectEdge::minY);
    runUntilIdle();
    ASSERT_TRUE(popover->isShown());

    world->click(onScreen(*host.graph().root().findText("Done")));
    runUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"will close", "did close", "action"}));
}

// The own window's tree as the world shows it.
std::optional<WindowAccessibilityElement> shownTree(const SimWorld& world) {
    for (const SimWindowView& shown : world.screen().windows) {
        if (shown.kind == SimWindowKind::own && shown.accessibility) {
            return shown.accessibility;
        }
    }
    return std::nullopt;
}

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

    EXPECT_TRUE(world->performAccessibilityAction("Show All"));
    EXPECT_EQ(presses, 0);  // it arrives on the main loop
    runUntilIdle();
    EXPECT_EQ(presses, 1);

    EXPECT_FALSE(world->performAccessibilityAction("Show All", "AXIncrement"));
    EXPECT_FALSE(world->performAccessibilityAction("Nothing here"));
    runUntilIdle();
    EXPECT_EQ(presses, 1);

    const std::vector<SimAnnouncementRecord> said = world->announcements();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].text, "3 items shown");
    EXPECT_EQ(said[0].priority, AnnouncementPriority::high);
}

TEST_F(HostingViewTest, AHiddenWindowOrAGoneHostingViewTakesNoActions) {
    int presses = 0;
    auto host = std::make_unique<HostingView>(button("Go", [&presses] { ++presses; }), window);
    runUntilIdle();
    // Not shown yet: assistive apps do not see it.
    EXPECT_FALSE(world->performAccessibilityAction("Go"));

    window->orderFront();
    runUntilIdle();
    ASSERT_TRUE(world->performAccessibilityAction("Go"));
    // The view goes before the action arrives.
    host.reset();
    runUntilIdle();
    EXPECT_EQ(presses, 0);
    EXPECT_FALSE(world->performAccessibilityAction("Go"));
}

}  // namespace
}  // namespace ombrix::ui
