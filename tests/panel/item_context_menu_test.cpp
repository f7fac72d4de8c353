/*
 * Drives the real menu that ItemContextMenuPlan::makeMenu builds against the simulated world of
 * the PanelModelTest fixture. makeNotes sets up a model with one hidden app cell. It records panel
 * closes and forgotten undrawn records into log, and choose pops the cell's menu up and picks an
 * item by title. The tests check the menu's flags and its Option alternate, that chosen actions
 * run only after the menu has closed, how quitting guards against a reused pid, which facts input
 * reads from the cell and model, and that the toggle, Settings and move items act on the model.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panel/item_context_menu_plan.h"
#include "panel_model_fixture.h"

namespace ombrix {
namespace {
namespace item_context_menu_test {

class ItemContextMenuTest : public PanelModelTest {
public:
    // A model below macOS 27 with one hidden app, "com.example.notes", and its one cell.
    void makeNotes(const std::function<void(AppBuilder&)>& shape = {}) {
        // The optional shape callback runs after the default one-item agent setup, so a case can
        // adjust it, e.g. fix the pid.
        AppBuilder notes("com.example.notes", "Notes");
        notes.agent().items(1);
        if (shape) {
            shape(notes);
        }
        // Assigned before makeModel. forgetUndrawn calls are logged as "forget <key>", so a test
        // can see their order relative to "close".
        adjustServices = [this](PanelViewModel::Services& services) {
            services.forgetUndrawn = [this](const std::string& key) { log.push_back("forget " + key); };
            services.powerSources = world->platform().powerSources;
        };
        makeModel({26, 4}, WorldBuilder().display(1000, 800).app(notes));
        preferences->setHiddenOwnerIDs({"com.example.notes"});
        // Giving the owner a bundle path and name makes hasBundle true in the facts test.
        MenuBarItem bundled = item("com.example.notes");
        bundled.owner.bundlePath = "/Applications/Notes.app";
        bundled.owner.name = "Notes";
        publish({bundled});
        // Cleared before the close observer is added, so setup leaves nothing in log.
        log.clear();
        // The immediate executor appends "close" as soon as the model asks the panel to close,
        // which keeps log ordering exact.
        closing = model->addCloseRequestObserver([this] { log.push_back("close"); }, Executor::immediate());
        ASSERT_EQ(model->orderedCells().size(), 1u);
    }
    const PanelCell& cell() const { return model->orderedCells().front(); }
    // Shows the cell's menu and chooses `title` with `modifiers` held; the menu returns in later turns.
    void choose(const std::string& title, uint64_t modifiers = 0) {
        // The menu is built fresh from the current cell on every call, so a state change such as a
        // notification toggle shows up in the next menu.
        std::shared_ptr<Menu> menu = ItemContextMenuPlan::makeMenu(cell(), model);
        ASSERT_TRUE(world->platform().menus->popUp(menu, Point{300, 400}, {}));
        ASSERT_TRUE(world->chooseMenuItem(title, modifiers)) << title;
    }

    std::vector<std::string> log;
    Subscription closing;
};

TEST_F(ItemContextMenuTest, TheMenuSetsEveryItemsStateItselfAndForceQuitIsTheQuitsOptionAlternate) {
    makeNotes();
    std::shared_ptr<Menu> menu = ItemContextMenuPlan::makeMenu(cell(), model);
    // Autoenabling is off, so each item's enabled state comes from the plan, and the same holds
    // for the Sort By submenu below.
    EXPECT_FALSE(menu->autoenablesItems);
    EXPECT_EQ(menu->title, cell().name);
    EXPECT_TRUE(menu->items.front()->isSectionHeader);
    // With no modifiers only "Quit Notes" shows. With Option it is replaced by "Force Quit Notes",
    // as the four finds below check.
    const std::vector<std::shared_ptr<MenuItem>> plain = menu->shownItems(0);
    const std::vector<std::shared_ptr<MenuItem>> withOption = menu->shownItems(ModifierFlag::option);
    const auto titles = [](const std::vector<std::shared_ptr<MenuItem>>& items) {
        std::vector<std::string> all;
        for (const auto& item : items) {
            all.push_back(item->title);
        }
        return all;
    };
    const std::vector<std::string> shown = titles(plain);
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Quit Notes"), shown.end());
    EXPECT_EQ(std::find(shown.begin(), shown.end(), "Force Quit Notes"), shown.end());
    const std::vector<std::string> optionShown = titles(withOption);
    EXPECT_EQ(std::find(optionShown.begin(), optionShown.end(), "Quit Notes"), optionShown.end());
    EXPECT_NE(std::find(optionShown.begin(), optionShown.end(), "Force Quit Notes"), optionShown.end());
    const std::shared_ptr<MenuItem> sortBy = menu->itemTitled("Sort By");
    ASSERT_TRUE(sortBy && sortBy->submenu);
    EXPECT_FALSE(sortBy->submenu->autoenablesItems);
    // Without a reorder model nothing can move.
    EXPECT_FALSE(menu->itemTitled("Move to Start"));
}

TEST_F(ItemContextMenuTest, OpenMenuRunsOnceTheMenuClosedForgetsTheUndrawnRecordAndWaits) {
    makeNotes();
    choose("Open Menu");
    EXPECT_TRUE(log.empty()) << "nothing runs while the menu is still closing";
    // Once idle, the close is recorded first and then the undrawn record is forgotten, still
    // without opening anything.
    runUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"close", "forget com.example.notes"}));
    EXPECT_TRUE(opener->opened.empty());
    // At 0.14 s nothing has opened, and by 0.15 s exactly one open has happened, so the open waits
    // that long after the menu closed.
    advance(seconds(0.14));
    EXPECT_TRUE(opener->opened.empty());
    advance(seconds(0.01));
    EXPECT_EQ(opener->opened.size(), 1u);

    // A read-only model ignores the choice entirely: no close, no forget and no further open, even
    // a second later.
    model->setReadOnly(true);
    log.clear();
    choose("Open Secondary Menu");
    runUntilIdle();
    advance(seconds(1));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(opener->opened.size(), 1u);
}

TEST_F(ItemContextMenuTest, QuitEndsOnlyTheAppThatOwnedTheCellAndBeepsOtherwise) {
    const struct {
        const char* what;
        const char* title;
        uint64_t modifiers;
        bool refuses;
        bool pidReused;
        bool endsNotes;
        int beeps;
    } cases[] = {
        {"quit", "Quit Notes", 0, false, false, true, 0},
        {"a refused quit", "Quit Notes", 0, true, false, false, 1},
        {"force quit ends even an app that refuses", "Force Quit Notes", ModifierFlag::option, true, false,
         true, 0},
        {"after the pid went to another app", "Quit Notes", 0, false, true, false, 1},
        {"force quit after the pid went to another app", "Force Quit Notes", ModifierFlag::option, false,
         true, false, 1},
    };
    for (const auto& c : cases) {
        // Each case rebuilds the model with Notes at pid 700, so the cases can refuse or reuse
        // that pid.
        makeNotes([](AppBuilder& notes) { notes.pid(700); });
        // The menu is built before any pid reuse, so it carries facts about the original Notes
        // process.
        std::shared_ptr<Menu> menu = ItemContextMenuPlan::makeMenu(cell(), model);
        if (c.refuses) {
            ASSERT_TRUE(world->setRefusesTerminate(700, true));
        }
        // Notes quits and Editor launches at the same pid 700, leaving the menu pointing at a pid
        // that now belongs to another app.
        if (c.pidReused) {
            ASSERT_TRUE(world->quit(700));
            SimAppSpec editor;
            editor.bundleIdentifier = "com.example.editor";
            editor.name = "Editor";
            editor.pid = 700;
            ASSERT_EQ(world->launch(editor), 700);
        }
        const int beepsBefore = world->beepCount();
        ASSERT_TRUE(world->platform().menus->popUp(menu, Point{300, 400}, {}));
        ASSERT_TRUE(world->chooseMenuItem(c.title, c.modifiers));
        runUntilIdle();
        // Notes should still run only when the choice did not end it and it was not already quit
        // for the reuse.
        EXPECT_EQ(world->pidOf("com.example.notes").has_value(), !c.endsNotes && !c.pidReused) << c.what;
        // A refused quit beeps once, while Force Quit ends a refusing app silently. With a reused
        // pid both beep, and Editor stays running.
        EXPECT_EQ(world->beepCount() - beepsBefore, c.beeps) << c.what;
        if (c.pidReused) {
            EXPECT_EQ(world->pidOf("com.example.editor"), 700) << c.what << ": the other app keeps running";
        }
        // No case closes the panel.
        EXPECT_FALSE(std::count(log.begin(), log.end(), "close")) << c.what << ": the panel stays open";
    }
}

TEST_F(ItemContextMenuTest, TheFactsComeFromTheCellAndThePanel) {
    makeNotes();
    // Turning off the dot gives showsNotifications false in the facts.
    preferences->setShowsDot(false, "com.example.notes");
    // Letting the panel choose apps gives canOpenSettings true.
    model->setCanChooseApps(true);
    ItemContextMenuPlan::Input facts = ItemContextMenuPlan::input(cell(), *model);
    EXPECT_EQ(facts.shownName, cell().name);
    EXPECT_EQ(facts.processName, "Notes");
    EXPECT_EQ(facts.hiddenBy, PanelHiddenBy::person);
    EXPECT_FALSE(facts.showsNotifications);
    EXPECT_TRUE(facts.hasBundle);
    EXPECT_TRUE(facts.canOpenSettings);
    EXPECT_FALSE(facts.isSystemItem);
    EXPECT_EQ(facts.sort, model->config().ombrix(model->ombrixID())->sort);

    // A system item macOS hides: its pane's title, by whether the Mac has a battery (read once).
    PanelCell battery = cell();
    // An ownerID with the "system:" prefix, marked collateral, reads as a system item hidden by
    // macOS.
    battery.ownerID = "system:battery";
    battery.appName = "Battery";
    battery.isCollateral = true;
    world->setHasInternalBattery(true);
    facts = ItemContextMenuPlan::input(battery, *model);
    EXPECT_EQ(facts.hiddenBy, PanelHiddenBy::macOSSystemItem);
    EXPECT_TRUE(facts.isSystemItem);
    EXPECT_EQ(facts.itemSettingsTitle, "Battery Settings\u2026");
    // Screen mirroring maps to Display Settings, and now-playing has no pane of its own.
    battery.ownerID = "system:screen-mirroring";
    EXPECT_EQ(ItemContextMenuPlan::input(battery, *model).itemSettingsTitle, "Display Settings\u2026");
    battery.ownerID = "system:now-playing";
    EXPECT_EQ(ItemContextMenuPlan::input(battery, *model).itemSettingsTitle, std::nullopt);
}

// Without the internal battery set, the battery entry is titled Energy Settings.
TEST_F(ItemContextMenuTest, ADesktopsBatteryEntryOpensEnergySettings) {
    makeNotes();
    PanelCell battery = cell();
    battery.ownerID = "system:battery";
    battery.appName = "Battery";
    EXPECT_EQ(ItemContextMenuPlan::input(battery, *model).itemSettingsTitle, "Energy Settings\u2026");
}

TEST_F(ItemContextMenuTest, ToggleNotificationsAndSettingsActOnThePanel) {
    makeNotes();
    // The first choice turns notifications off. The next menu is rebuilt from the new state, so
    // choosing again turns them back on.
    choose("Show Notifications");
    runUntilIdle();
    EXPECT_FALSE(model->showsNotifications("com.example.notes"));
    choose("Show Notifications");
    runUntilIdle();
    EXPECT_TRUE(model->showsNotifications("com.example.notes"));

    // Settings without anyone to open them beeps.
    model->setCanChooseApps(true);
    // Even with canChooseApps, choosing Settings with no settings observer only beeps once.
    const int beeps = world->beepCount();
    choose("Ombrix Settings\u2026");
    runUntilIdle();
    EXPECT_EQ(world->beepCount(), beeps + 1);
    std::vector<PanelViewModel::SettingsDestination> opened;
    // Once an observer is registered, the same choice closes the panel and delivers exactly one
    // settings destination.
    Subscription settings =
        model->addOpenSettingsObserver([&](PanelViewModel::SettingsDestination d) { opened.push_back(d); });
    log.clear();
    choose("Ombrix Settings\u2026");
    runUntilIdle();
    EXPECT_EQ(log, std::vector<std::string>{"close"});
    EXPECT_EQ(opened, (std::vector{PanelViewModel::SettingsDestination::of(
                          PanelViewModel::SettingsDestination::Kind::settings)}));
}

TEST_F(ItemContextMenuTest, MoveToEndAndStartGoThroughThePanelsReorderModel) {
    // Two apps so the move has something to pass. makeNotes is not used, so log and the close
    // observer stay unset here.
    AppBuilder notes("com.example.notes", "Notes");
    notes.agent().items(1);
    AppBuilder mail("com.example.mail", "Mail");
    mail.agent().items(1);
    makeModel({26, 4}, WorldBuilder().display(1000, 800).app(notes).app(mail));
    preferences->setHiddenOwnerIDs({"com.example.notes", "com.example.mail"});
    publish({item("com.example.notes"), item("com.example.mail")});
    const auto owners = [this] {
        std::vector<std::string> all;
        for (const PanelCell& cell : model->orderedCells())
            all.push_back(cell.ownerID);
        return all;
    };
    const std::vector<std::string> before = owners();
    ASSERT_EQ(before.size(), 2u);

    std::shared_ptr<Menu> menu = ItemContextMenuPlan::makeMenu(model->orderedCells().front(), model);
    ASSERT_TRUE(world->platform().menus->popUp(menu, Point{300, 400}, {}));
    // Moving the first cell to the end swaps the pair, and moving the now-last cell to the start
    // below restores the original order.
    ASSERT_TRUE(world->chooseMenuItem("Move to End", 0));
    runUntilIdle();
    EXPECT_EQ(owners(), (std::vector<std::string>{before[1], before[0]}));

    menu = ItemContextMenuPlan::makeMenu(model->orderedCells().back(), model);
    ASSERT_TRUE(world->platform().menus->popUp(menu, Point{300, 400}, {}));
    ASSERT_TRUE(world->chooseMenuItem("Move to Start", 0));
    runUntilIdle();
    EXPECT_EQ(owners(), before);
}

}  // namespace item_context_menu_test
}  // namespace
}  // namespace ombrix
