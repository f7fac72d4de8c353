// The mouse over the panel's cells and its add cell: clicks told from drags by distance, drag phases in
// screen points, context menus that do not block, the press area's lighter handling, and both views in
// a non-activating panel of the simulated Mac (first mouse, hover while another app is active).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "panel/views/cell_mouse_area.h"
#include "panel/views/panel_press_area.h"
#include "platform/application.h"
#include "platform/windows.h"
#include "sim/sim_world.h"
#include "support/world_builder.h"
#include "ui/containers.h"
#include "ui/hosting_view.h"
#include "ui/tooltip_presenter.h"
#include "ui/view_harness.h"

namespace ombrix {
namespace {
namespace panel_mouse_views_test {

using testing::WorldBuilder;

// Opens no real menu: records where each would open and closes it when told.
class FakeMenus final : public Menus {
public:
    // Records the requested location and keeps the completion, unless refusing.
    bool popUp(std::shared_ptr<Menu>, Point location, Completion completion) override {
        return open(location, std::move(completion));
    }
    // A context menu opens at the event's screen location.
    bool popUpContextMenu(std::shared_ptr<Menu>, const Event& event, Completion completion) override {
        return open(event.locationOnScreen, std::move(completion));
    }
    // A menu counts as open while its completion is kept, so both close and a refused open leave
    // none.
    bool isMenuOpen() const override { return completion != nullptr; }
    // Tracking is cancelled by closing, which runs the completion.
    void cancelTracking() override { close(); }
    // No tracking notification is ever delivered.
    Subscription observe(MenuTrackingNotification, std::function<void()>) override { return Subscription(); }

    void close() {
        // Clearing the completion before calling it lets that completion open another menu without
        // the new one being wiped, and makes a second close do nothing.
        if (auto done = std::exchange(completion, nullptr)) {
            done(nullptr);
        }
    }

    // When set, open returns false, records nothing and keeps no completion.
    bool refuses = false;
    std::vector<Point> openedAt;
    Completion completion;

private:
    bool open(Point location, Completion done) {
        if (refuses) {
            return false;
        }
        openedAt.push_back(location);
        completion = std::move(done);
        return true;
    }
};

std::string pointText(Point p) {
    // Truncates to whole points, so 108.0, 100.0 reads "108,100".
    return std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y));
}

// A cell's mouse view with every report logged.
struct LoggedCellView {
    // Each logged cell owns its own view and its own fake menus.
    std::shared_ptr<CellMouseNSView> view = std::make_shared<CellMouseNSView>();
    std::shared_ptr<FakeMenus> menus = std::make_shared<FakeMenus>();
    std::vector<std::string> log;

    LoggedCellView() {
        view->menus = menus;
        view->makeMenu = [] { return Menu::make(); };
        // The callbacks capture this, so a LoggedCellView must stay where it was built; the tests
        // only use it as a local.
        view->onHover = [this](bool on) { log.push_back(on ? "hover" : "unhover"); };
        view->onPress = [this](bool on) { log.push_back(on ? "press" : "unpress"); };
        view->onClick = [this](uint64_t flags) { log.push_back("click " + std::to_string(flags)); };
        view->onMenu = [this](bool open) { log.push_back(open ? "menu" : "menu closed"); };
        // Points with y of 876 or more count as the menu bar, so the traces at 880 and 890 are
        // over it.
        view->isInMenuBar = [](Point p) { return p.y >= 876; };
        view->onDrag = [this](const CellMouseArea::DragPhase& phase) {
            if (const auto* began = std::get_if<CellMouseArea::Began>(&phase)) {
                log.push_back("began " + pointText(began->point));
            } else if (const auto* moved = std::get_if<CellMouseArea::Moved>(&phase)) {
                log.push_back("moved " + pointText(moved->point) + (moved->overMenuBar ? " over bar" : ""));
            } else {
                const auto& ended = std::get<CellMouseArea::Ended>(phase);
                log.push_back("ended " + pointText(ended.point) + (ended.inMenuBar ? " in bar" : ""));
            }
        };
    }
};

// One step of a trace, at a screen point.
struct Step {
    enum class Kind { down, drag, up, right };
    Kind kind;
    Point at;
    // Zero means no modifier flags.
    uint64_t modifiers = 0;
};

Step down(double x, double y, uint64_t modifiers = 0) {
    return {Step::Kind::down, Point{x, y}, modifiers};
}
Step drag(double x, double y) {
    return {Step::Kind::drag, Point{x, y}};
}
Step up(double x, double y, uint64_t modifiers = 0) {
    return {Step::Kind::up, Point{x, y}, modifiers};
}
Step right(double x, double y) {
    return {Step::Kind::right, Point{x, y}};
}

template <class V>
void play(V& view, const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        // Only the screen point and the modifiers vary; the first point is left at the origin.
        const ui::MouseEvent event{Point{}, step.at, step.modifiers};
        switch (step.kind) {
            case Step::Kind::down:
                view.mouseDown(event);
                break;
            case Step::Kind::drag:
                view.mouseDragged(event);
                break;
            case Step::Kind::up:
                view.mouseUp(event);
                break;
            case Step::Kind::right:
                view.rightMouseDown(event);
                break;
        }
    }
}

TEST(CellMouseNSViewTest, TracesOfThePointerBecomeClicksDragsAndMenus) {
    const uint64_t option = ModifierFlag::option;
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> expected;
    };
    // Distances from the press at 100,100: (103,104) is 5 away and clicks; (106,100) is 6 away and
    // does not; a drag begins at the first point 8 away and reports that point twice, and a trace
    // that never goes past 7 yields neither. In these traces unpress always comes before any drag
    // or menu report.
    const Case cases[] = {
        {"released 5 points away: a click", {down(100, 100), up(103, 104)}, {"press", "unpress", "click 0"}},
        {"released 6 points away after at most 7: neither click nor drag",
         {down(100, 100), drag(107, 100), up(106, 100)},
         {"press", "unpress"}},
        {"8 points away the drag begins and a move follows at the same point",
         {down(100, 100), drag(104, 100), drag(108, 100), drag(120, 100), up(130, 100)},
         {"press", "unpress", "began 108,100", "moved 108,100", "moved 120,100", "ended 130,100"}},
        {"a drag over the menu bar and released there",
         {down(100, 800), drag(100, 880), up(100, 890)},
         {"press", "unpress", "began 100,880", "moved 100,880 over bar", "ended 100,890 in bar"}},
        {"a Control-click only asks for a menu",
         {down(100, 100, ModifierFlag::control), up(100, 100, ModifierFlag::control)},
         {"menu"}},
        {"a right click during a drag ends the drag first, not over the bar",
         {down(100, 800), drag(100, 880), right(100, 880)},
         {"press", "unpress", "began 100,880", "moved 100,880 over bar", "ended 100,880", "menu"}},
        {"a right click during a press ends the press first",
         {down(100, 100), right(101, 100), up(101, 100)},
         {"press", "unpress", "menu"}},
        {"a click carries only the device-independent flags of its release",
         {down(100, 100), up(100, 100, option | 0x2 | 0x100)},
         {"press", "unpress", "click " + std::to_string(option)}},
        {"a second menu request while one shows does nothing", {right(100, 100), right(100, 100)}, {"menu"}},
        {"a drag event or a release without a press does nothing", {drag(150, 100), up(150, 100)}, {}},
    };
    for (const Case& c : cases) {
        LoggedCellView cell;
        play(*cell.view, c.steps);
        EXPECT_EQ(cell.log, c.expected) << c.name;
    }
}

TEST(CellMouseNSViewTest, AMenuHoldsUntilItClosesAndThenAnotherMayOpen) {
    // A right click opens a menu that stays until the fake closes it; only then does the next
    // right click open another.
    LoggedCellView cell;
    play(*cell.view, {right(100, 100)});
    EXPECT_TRUE(cell.view->isShowingMenu());
    EXPECT_EQ(cell.menus->openedAt, std::vector<Point>{(Point{100, 100})});
    cell.menus->close();
    EXPECT_FALSE(cell.view->isShowingMenu());
    play(*cell.view, {right(120, 100)});
    EXPECT_EQ(cell.log, (std::vector<std::string>{"menu", "menu closed", "menu"}));
}

TEST(CellMouseNSViewTest, AMenuThatCannotOpenDoesNotLeaveTheViewWaiting) {
    LoggedCellView cell;
    // The view still reports the menu as closed at once, so it does not wait for a completion that
    // never comes.
    cell.menus->refuses = true;
    play(*cell.view, {right(100, 100)});
    EXPECT_FALSE(cell.view->isShowingMenu());
    EXPECT_EQ(cell.log, (std::vector<std::string>{"menu", "menu closed"}));
}

TEST(CellMouseNSViewTest, WithoutAMenuBuilderNoMenuOpensAndThePressGoesOn) {
    LoggedCellView cell;
    // Without a builder the right click is ignored and the press runs on to a click.
    cell.view->makeMenu = nullptr;
    play(*cell.view, {down(100, 100), right(100, 100), up(100, 100)});
    EXPECT_EQ(cell.log, (std::vector<std::string>{"press", "unpress", "click 0"}));
    cell.view->showMenuBelowCell();
    EXPECT_TRUE(cell.menus->openedAt.empty());
}

TEST(CellMouseNSViewTest, TheKeyboardsMenuNeedsAWindow) {
    LoggedCellView cell;
    // A fresh view is in no window, so the keyboard's menu request opens nothing and logs nothing.
    cell.view->showMenuBelowCell();
    EXPECT_TRUE(cell.log.empty());
    EXPECT_TRUE(cell.menus->openedAt.empty());
}

TEST(PanelPressNSViewTest, OnlyAPlainPressReleasedNearbyIsAClick) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> expected;
    };
    // The distance rule matches the cell's: 5 points still clicks, 6 does not. The press area,
    // though, ignores Control-clicks and right clicks entirely, with no press logged either.
    const Case cases[] = {
        {"released 5 points away: a click", {down(100, 100), up(100, 105)}, {"press", "unpress", "click"}},
        {"released 6 points away: no click", {down(100, 100), up(106, 100)}, {"press", "unpress"}},
        {"any modifier but Control still presses",
         {down(100, 100, ModifierFlag::option), up(100, 100)},
         {"press", "unpress", "click"}},
        {"a Control-click is ignored like a right click",
         {down(100, 100, ModifierFlag::control), up(100, 100, ModifierFlag::control)},
         {}},
        {"a right click is ignored", {right(100, 100)}, {}},
    };
    for (const Case& c : cases) {
        PanelPressNSView view;
        std::vector<std::string> log;
        view.onPress = [&](bool on) { log.push_back(on ? "press" : "unpress"); };
        view.onClick = [&] { log.push_back("click"); };
        play(view, c.steps);
        EXPECT_EQ(log, c.expected) << c.name;
    }
}

// Both views hosted in a non-activating panel of the simulated Mac while another app is active.
class PanelMouseViewsInAPanelTest : public testing::WorldTest {
protected:
    static constexpr double kScreenHeight = 900;

    void SetUp() override {
        // A 1440 by 900 display; kScreenHeight must match its height for pointerAt to flip
        // coordinates.
        world = build(WorldBuilder().version(26, 1).display(1440, kScreenHeight, 1));
        platform = world->platform();
        // The panel's frame runs from 300 to 500 across and from 600 to 700 up, in Cocoa points.
        window =
            platform.windows->makeWindow(Rect(300, 600, 200, 100), WindowStyleMask::nonactivatingPanel |
                                                                       WindowStyleMask::fullSizeContentView);
        window->setLevel(WindowLevel::status);
        // The panel can become key, though the test below checks that it is not key when clicked.
        window->setCanBecomeKey(true);
    }

    // A screen point (Cocoa, y up) inside the panel, `x` and `y` from its top-left corner.
    Point inPanel(double x, double y) const {
        const Rect frame = window->frame();
        // For example, inPanel(20, 62) is (320, 638): x counts from the left edge and y down from
        // the top at 700.
        return Point{frame.minX() + x, frame.maxY() - y};
    }
    // The same point as the person's pointer has it (window-server points, y down).
    Point pointerAt(double x, double y) const {
        const Point cocoa = inPanel(x, y);
        // Continuing the example, y 638 flips to 900 - 638 = 262.
        return Point{cocoa.x, kScreenHeight - cocoa.y};
    }

    std::shared_ptr<SimWorld> world;
    Platform platform;
    std::shared_ptr<Window> window;
};

TEST_F(PanelMouseViewsInAPanelTest, TheFirstClickCountsAndHoverShowsWhileAnotherAppIsActive) {
    std::vector<std::string> log;
    auto anchor = std::make_shared<CellMouseAnchor>();
    CellMouseArea cell;
    cell.anchor = anchor;
    cell.onHover = [&](bool on) { log.push_back(on ? "cell hover" : "cell unhover"); };
    cell.onClick = [&](uint64_t) { log.push_back("cell click"); };
    PanelPressArea add;
    add.onHover = [&](bool on) { log.push_back(on ? "add hover" : "add unhover"); };
    add.onClick = [&] { log.push_back("add click"); };
    // The cell spans 0 to 100 across the panel and the add area 100 to 200.
    ui::HostingView host(
        ui::hstack(ui::VerticalAlignment::top, 0.0,
                   {ui::representable(cell).frame(100, 100), ui::representable(add).frame(100, 100)}),
        window);
    window->orderFront();
    runUntilIdle();
    // The panel is not key, so the clicks below must count on first mouse.
    ASSERT_FALSE(window->isKeyWindow());
    // Hosting sets the anchor's view, which is how tests reach the cell's view.
    ASSERT_NE(anchor->view.lock(), nullptr);

    // pointerAt(50, 50) is (350, 250) in window-server points, inside the cell; x 150 lands in the
    // add area.
    world->movePointer(pointerAt(50, 50));
    runUntilIdle();
    world->click(pointerAt(50, 50));
    runUntilIdle();
    world->movePointer(pointerAt(150, 50));
    runUntilIdle();
    world->click(pointerAt(150, 50));
    runUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"cell hover", "cell click", "cell unhover", "add hover",
                                             "add click"}));
}

TEST_F(PanelMouseViewsInAPanelTest, TheKeyboardsMenuHangsTwoPointsBelowTheCellsLeftEdge) {
    auto menus = std::make_shared<FakeMenus>();
    auto anchor = std::make_shared<CellMouseAnchor>();
    CellMouseArea cell;
    cell.anchor = anchor;
    cell.makeMenu = [] { return Menu::make(); };
    ui::HostingView::Options options;
    options.menus = menus;
    ui::HostingView host(
        ui::representable(cell).frame(60, 40).padding(20).frame(200, 100, ui::Alignment::topLeading()),
        window, options);
    runUntilIdle();
    auto view = anchor->view.lock();
    ASSERT_NE(view, nullptr);
    view->showMenuBelowCell();
    // The cell spans 20...80 across and 20...60 down the panel; the menu's corner is 2 points under it.
    EXPECT_EQ(menus->openedAt, std::vector<Point>{inPanel(20, 62)});
    EXPECT_TRUE(view->isShowingMenu());
    // A second request while the menu shows opens nothing.
    view->showMenuBelowCell();
    EXPECT_EQ(menus->openedAt.size(), 1U);
}

TEST_F(PanelMouseViewsInAPanelTest, TooltipsTakeTheThemesAppearance) {
    // No theme content gives no appearance; dark and light content map to the dark and light
    // schemes.
    for (const auto& [content, expected] :
         {std::pair{std::optional<PanelTheme::Content>(), std::optional<ui::ColorScheme>()},
          std::pair{std::optional(PanelTheme::Content::darkAqua), std::optional(ui::ColorScheme::dark)},
          std::pair{std::optional(PanelTheme::Content::aqua), std::optional(ui::ColorScheme::light)}}) {
        PanelPressArea add;
        add.toolTip = "Add an app to Ombrix";
        add.toolTipAppearance = content;
        ui::ViewHarness harness(ui::representable(add).frame(40, 40), {.size = {40, 40}});
        harness.hover({20, 20});
        // The tooltip appears only after the tooltip delay has passed.
        advance(ui::kTooltipDelay);
        EXPECT_EQ(harness.tooltip(), "Add an app to Ombrix");
        EXPECT_EQ(harness.tooltipAppearance(), expected);
    }
}

}  // namespace panel_mouse_views_test
}  // namespace
}  // namespace ombrix
