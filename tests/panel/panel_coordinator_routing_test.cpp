// The coordinator between the panel window and the panel model: keys, the wheel and openings reach the
// model, a close keeps a running rename and drops what VoiceOver was about to hear, and the Escape
// chain, the keep-open rule and the click rule answer from the rename and the search.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "panel/panel_coordinator.h"
#include "panel_model_fixture.h"
#include "ui/key_press.h"

namespace ombrix {
namespace {
namespace panel_coordinator_routing_test {

using Reason = OverflowPanelController::CloseReason;

// Panel frames have their origin at the bottom left. Window-server points run down from the top,
// so a point's y is taken away from this height, as in panelMiddle and the click points.
constexpr double kRoutingScreenHeight = 800;
// Sent together with Command, where the test expects the search to be revealed.
constexpr uint16_t kRoutingFKey = 3;

// A rename the test starts and ends by hand.
class ScriptedRename final : public PanelRenaming {
public:
    bool isRenaming() const override { return renaming; }
    bool isRenamingInGrid() const override { return false; }
    bool canRename(const PanelCell&) const override { return true; }
    // Returns false and records nothing when no rename is running, so `calls` lists only commits
    // that actually ended a rename. "commit closed" marks a commit made as the panel closed.
    bool commit(bool panelClosed) override {
        if (!renaming) {
            return false;
        }
        calls.push_back(panelClosed ? "commit closed" : "commit");
        renaming = false;
        return true;
    }
    // Ends the rename whether or not one was running and records whether focus goes back.
    void end(bool returningFocus) override {
        calls.push_back(returningFocus ? "end returning focus" : "end");
        renaming = false;
    }
    void revalidate() override {}
    // The field counts as editing only while a rename runs, so clearing `renaming` alone also ends
    // editing.
    bool isFieldEditing() const override { return renaming && editing; }
    // nullopt stands for a field that is in no window, which the click test expects to commit.
    std::optional<Rect> fieldFrameInWindow() const override { return fieldFrame; }

    bool renaming = false;
    bool editing = false;
    std::optional<Rect> fieldFrame;
    // The record of commit and end calls, in order, that the tests compare against.
    std::vector<std::string> calls;
};

class PanelRoutingTest : public PanelModelTest {
public:
    using PanelModelTest::advance;
    // Six hidden apps in a 2 × 1 paged grid, the coordinator over the model, showing Settings through
    // `showSettings` when given.
    void makePanel(PanelCoordinator::ShowSettings showSettings = {}) {
        // Every model gets this same ScriptedRename and the weak model pointer is ignored, so the
        // test drives the rename the model sees.
        adjustServices = [this](PanelViewModel::Services& services) {
            services.makeRename = [this](std::weak_ptr<PanelViewModel>) { return rename; };
        };
        WorldBuilder builder;
        builder.display(1000, kRoutingScreenHeight);
        std::set<std::string> hidden;
        for (int i = 0; i < 6; ++i) {
            const std::string id = "com.example.app" + std::to_string(i);
            builder.app(AppBuilder(id, "App " + std::to_string(i)).agent().items(1));
            hidden.insert(id);
        }
        makeModel({26, 4}, builder);
        // With no add cell, the six app cells fill a 2 × 1 grid on three pages, which the first
        // routing test asserts.
        preferences->setShowsAddCell(false);
        // Lets setQuery filter the cells right away, so isFiltering can be asserted after typing
        // "app".
        preferences->setFiltersWhileTyping(true);
        preferences->editMainLayout([](LayoutChoice& main) {
            main.fixedGrid = GridShape{2, 1};
            main.overflow = PanelOverflow::pages;
        });
        preferences->setHiddenOwnerIDs(hidden);
        // std::set keeps the ids sorted, so the published items and the cells run app0 to app5 in
        // order.
        std::vector<MenuBarItem> read;
        for (const std::string& id : hidden) {
            read.push_back(item(id));
        }
        publish(read);
        PanelCoordinator::Services services = PanelCoordinator::Services::of(
            world->platform(), OSVersionFlags::of(*world->platform().operatingSystem));
        services.model = model;
        services.showSettings = std::move(showSettings);
        // The coordinator is made after the model has read its items. runUntilIdle then lets its
        // setup finish before a test opens the panel.
        coordinator = PanelCoordinator::make(std::make_shared<ProgramContext>(), std::move(services));
        runUntilIdle();
    }
    // Opens the panel and lets the grace after a show pass.
    void open(bool byKeyboard) {
        coordinator->open(nullptr, byKeyboard);
        advance(seconds(0.3));
    }
    OverflowPanelController& controller() { return coordinator->controller(); }
    // The middle of the panel, in the window server's coordinates.
    Point panelMiddle() {
        const Rect frame = controller().panel().window().frame();
        // For a 800 pt screen, a panel whose middle is at y 600 in its frame gives a window-server
        // y of 200.
        return Point{frame.midX(), kRoutingScreenHeight - frame.midY()};
    }

    void press(uint16_t keyCode) {
        // runUntilIdle lets the coordinator route the key to the model before the test checks the
        // result.
        world->keyDown(keyCode);
        runUntilIdle();
    }

    // Shared across makePanel calls, and the rename factory hands back this same pointer.
    std::shared_ptr<ScriptedRename> rename = std::make_shared<ScriptedRename>();
    std::shared_ptr<PanelCoordinator> coordinator;
};

TEST_F(PanelRoutingTest, KeysTheWheelAndEveryOpeningReachTheModel) {
    makePanel();
    ASSERT_EQ(model->plan().pageCount, 3);

    open(true);
    EXPECT_EQ(model->focusedIndex(), 0) << "a keyboard opening focuses the first cell";
    // Moves focus from cell 0 to cell 1.
    world->keyDown(ui::KeyCode::rightArrow);
    runUntilIdle();
    EXPECT_EQ(model->focusedIndex(), 1);
    world->keyDown(kRoutingFKey, ModifierFlag::command);
    runUntilIdle();
    EXPECT_TRUE(model->search().isRevealed()) << "⌘F reveals the search";

    // The pointer must be over the panel for the wheel to reach it. One non-precise notch with a
    // negative vertical delta moves from page 0 to page 1.
    world->movePointer(panelMiddle());
    world->scrollWheel(0, -1, EventPhase::none, EventPhase::none, /*precise=*/false);
    runUntilIdle();
    EXPECT_EQ(model->currentPage(), 1) << "a wheel notch turns the page";

    // Each opening starts afresh: a click focuses nothing, an owner asked for gets its cell's page.
    controller().close(Reason::programmatic);
    open(false);
    EXPECT_EQ(model->focusedIndex(), std::nullopt);
    EXPECT_EQ(model->currentPage(), 0);
    EXPECT_FALSE(model->search().isRevealed());
    controller().close(Reason::programmatic);
    // The uppercase id still finds app4, so the owner is matched without regard to case. App4 is
    // cell index 4, and with two cells a page it lands on page 2.
    coordinator->pendingFocusOwner = "COM.EXAMPLE.APP4";
    open(false);
    ASSERT_TRUE(model->focusedIndex().has_value());
    EXPECT_EQ(model->cells()[*model->focusedIndex()].ownerID, "com.example.app4");
    EXPECT_EQ(model->currentPage(), 2);
}

TEST_F(PanelRoutingTest, ThePanelOffersSettingsFromItsFirstOpeningOnlyWhenSomeoneShowsThem) {
    makePanel();
    EXPECT_FALSE(model->canChooseApps());
    std::vector<std::optional<std::string>> tabs;
    // Rebuilds the whole panel with a showSettings recorder. Only then does the model offer
    // choosing apps, which goes to the "menuBarItems" tab.
    makePanel([&](std::optional<std::string> tab) { tabs.push_back(tab); });
    EXPECT_TRUE(model->canChooseApps());
    model->openSettings(
        PanelViewModel::SettingsDestination::of(PanelViewModel::SettingsDestination::Kind::chooseApps));
    runUntilIdle();
    EXPECT_EQ(tabs, std::vector<std::optional<std::string>>{"menuBarItems"});
}

TEST_F(PanelRoutingTest, ACloseKeepsTheRenameAndDropsThePendingAnnouncement) {
    makePanel();
    AccessibilityDisplayOptions options;
    options.voiceOver = true;
    // With VoiceOver on, filtering by search would queue a match-count announcement.
    world->setAccessibilityDisplayOptions(options);
    open(false);
    rename->renaming = true;
    model->search().setQuery("app");
    ASSERT_TRUE(model->search().isFiltering());
    // An outside click commits the running rename with panelClosed set, rather than ending it.
    controller().close(Reason::outsideClick);
    EXPECT_EQ(rename->calls, (std::vector<std::string>{"commit closed"}));
    // Gives a pending announcement a full second to go out, so an empty list shows it was dropped.
    advance(seconds(1));
    EXPECT_TRUE(world->announcements().empty()) << "the match count is not read over a closed panel";
}

// The order Escape follows: first a rename, which ends and returns focus, then a drag, then the
// picker, then the search query, and only then does it close the panel.
TEST_F(PanelRoutingTest, EscapeEndsWhatIsInProgressBeforeItClosesThePanel) {
    makePanel();
    open(false);
    rename->renaming = true;
    press(ui::KeyCode::escape);
    EXPECT_EQ(rename->calls, (std::vector<std::string>{"end returning focus"}));
    EXPECT_TRUE(controller().isOpen());

    // A drag takes Escape before the search does.
    model->search().setQuery("app");
    const PanelCell cell = model->cells().front();
    // Starts a drag while a query is set, so the following Escape must cancel the drag and leave
    // "app" in place.
    model->reorder().handleDrag(cell, cell.image, Point{10, 10}, Size{22, 22});
    ASSERT_TRUE(model->isDragging());
    press(ui::KeyCode::escape);
    EXPECT_FALSE(model->isDragging());
    EXPECT_EQ(model->search().query(), "app");
    EXPECT_TRUE(controller().isOpen());
    // Clears the query so the next Escape reaches the picker alone.
    model->search().setQuery("");

    model->showPicker();
    press(ui::KeyCode::escape);
    EXPECT_EQ(model->mode(), PanelMode::items);
    EXPECT_TRUE(controller().isOpen());

    model->search().setQuery("app");
    press(ui::KeyCode::escape);
    EXPECT_EQ(model->search().query(), "");
    EXPECT_TRUE(controller().isOpen());

    press(ui::KeyCode::escape);
    EXPECT_FALSE(controller().isOpen());
    EXPECT_EQ(coordinator->lastClose()->reason, Reason::escape);
    // The only recorded call is the end from the first Escape. The close finds no rename running,
    // so commit records nothing.
    EXPECT_EQ(rename->calls.size(), 1u) << "nothing left to save on the close";

    // A drag ends with the panel.
    open(false);
    model->reorder().handleDrag(cell, cell.image, Point{10, 10}, Size{22, 22});
    ASSERT_TRUE(model->isDragging());
    // Closing the panel must also cancel a drag that is still under way.
    controller().close(Reason::outsideClick);
    EXPECT_FALSE(model->isDragging());
}

TEST_F(PanelRoutingTest, LosingKeyStatusClosesThePanelUnlessSomethingInItIsUnderWay) {
    makePanel();
    struct Case {
        const char* name;
        std::function<void(PanelRoutingTest&)> setUp;
        bool staysOpen;
    };
    const std::vector<Case> cases = {
        {"nothing under way", [](auto&) {}, false},
        {"the rename field composes a name",
         [](auto& t) {
             t.rename->renaming = true;
             t.rename->editing = true;
         },
         true},
        {"a rename whose field is not editing", [](auto& t) { t.rename->renaming = true; }, false},
        {"the context menu is open", [](auto& t) { t.model->contextMenuDidOpen(); }, true},
        {"the context menu closed 0.3 s ago",
         [](auto& t) {
             t.model->contextMenuDidOpen();
             t.model->contextMenuDidClose();
             t.advance(seconds(0.3));
         },
         true},
        {"the context menu closed 0.5 s ago",
         [](auto& t) {
             t.model->contextMenuDidOpen();
             t.model->contextMenuDidClose();
             t.advance(seconds(0.5));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        *rename = ScriptedRename();
        // Closes any context menu and waits one second, so a close from an earlier case is well
        // past the grace period. The 0.3 s and 0.5 s cases place that grace between those two
        // times.
        model->contextMenuDidClose();
        advance(seconds(1));
        open(false);
        c.setUp(*this);
        // A titled window that is made key takes key status away from the panel, which is the
        // event under test.
        auto other = world->platform().windows->makeWindow(Rect(100, 100, 300, 200), WindowStyleMask::titled);
        other->makeKeyAndOrderFront();
        runUntilIdle();
        EXPECT_EQ(controller().isOpen(), c.staysOpen);
        // Clears whatever the case set up before the programmatic close, so the next case starts
        // from a closed panel.
        rename->renaming = false;
        model->contextMenuDidClose();
        controller().close(Reason::programmatic);
    }
}

TEST_F(PanelRoutingTest, AClickBesideTheRenameFieldSavesTheRename) {
    makePanel();
    struct Case {
        const char* name;
        bool renaming;
        std::optional<Rect> field;
        std::vector<std::string> calls;
    };
    open(false);
    // A click 20 pt above the panel's bottom edge; window coordinates run up from there.
    const Rect frame = controller().panel().window().frame();
    // The click sits 20 pt above the panel's bottom edge, so in window coordinates its y is 20. A
    // field spanning y 10 to 30 contains it. A field at height − 30 lies near the top of the
    // panel, so it is beside the click.
    const Point click{frame.midX(), kRoutingScreenHeight - (frame.minY() + 20)};
    const std::vector<Case> cases = {
        {"beside the field", true, Rect(0, frame.height() - 30, frame.width(), 20), {"commit"}},
        {"in the field", true, Rect(0, 10, frame.width(), 20), {}},
        {"a field in no window", true, std::nullopt, {"commit"}},
        {"no rename", false, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        *rename = ScriptedRename();
        rename->renaming = c.renaming;
        rename->fieldFrame = c.field;
        // Reopens only when an earlier case's click left the panel closed.
        if (!controller().isOpen()) {
            open(false);
        }
        world->click(click);
        runUntilIdle();
        EXPECT_EQ(rename->calls, c.calls);
    }
}

}  // namespace panel_coordinator_routing_test
}  // namespace
}  // namespace ombrix
