// The program's own menus on the simulated Mac: asynchronous, chosen or dismissed by the person, in
// AppKit's order of delegate calls, actions and completions.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/menus.h"
#include "platform/platform.h"
#include "platform/status_bar.h"
#include "sim/sim_own_menus_model.h"
#include "sim/sim_world.h"
#include "sim/status_bar_layout.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace sim_menus_test {

using testing::AppBuilder;
using testing::WorldBuilder;

// Height of the display; popUp takes y measured from the bottom, so Point{300, 900 - 200} shows at
// y = 200 in the window view.
constexpr double kScreenHeight = 900;

// Logs each delegate call in order; it holds references to the fixture's log and menus, which live
// as long as the fixture.
class Recorder : public MenuDelegate {
public:
    explicit Recorder(std::vector<std::string>& log, Menus& menus) : log_(log), menus_(menus) {}
    void menuNeedsUpdate(Menu& menu) override {
        log_.push_back("needs update");
        // The delegate may rewrite the menu before it shows.
        menu.items.front()->title = "Pause Hiding";
    }
    // Logs "(shown)" if the menus already report open; the logs the tests expect have "will open"
    // alone, so menuWillOpen comes before the menu counts as open.
    void menuWillOpen(Menu&) override {
        log_.push_back(menus_.isMenuOpen() ? "will open (shown)" : "will open");
    }
    void menuDidClose(Menu&) override { log_.push_back("did close"); }

private:
    std::vector<std::string>& log_;
    Menus& menus_;
};

class SimMenusTest : public testing::WorldTest {
protected:
    void SetUp() override {
        // Version 26.1 on one 1440 x 900 display.
        world = build(WorldBuilder().version(26, 1).display(1440, kScreenHeight));
        platform = world->platform();
        // Items in order: Pause, a separator, the "Sort By" header, Name (checked, with a
        // subtitle), Quit, its alternate Quit Now, and More with a submenu holding Deep; each
        // action logs its own name.
        menu = Menu::make("Ombrix");
        menu->addItem(MenuItem::make("Pause", [this] { log.push_back("pause"); }));
        menu->addItem(MenuItem::separator());
        menu->addItem(MenuItem::sectionHeader("Sort By"));
        auto name = MenuItem::make("Name", [this] { log.push_back("name"); });
        name->state = ControlState::on;
        name->subtitle = "A to Z";
        menu->addItem(name);
        auto quitNow = MenuItem::make("Quit Now", [this] { log.push_back("quit now"); });
        // Shown in Quit's place while Option is held, and hidden otherwise.
        quitNow->isAlternate = true;
        quitNow->keyEquivalentModifierMask = ModifierFlag::option;
        auto quit = MenuItem::make(
            "Quit", [this] { log.push_back("quit"); }, "q");
        menu->addItem(quit);
        menu->addItem(quitNow);
        auto more = Menu::make();
        more->addItem(MenuItem::make("Deep", [this] { log.push_back("deep"); }));
        auto submenu = MenuItem::make("More");
        submenu->submenu = more;
        menu->addItem(submenu);
        // The fixture and the menu both hold the delegate.
        delegate = std::make_shared<Recorder>(log, *platform.menus);
        menu->delegate = delegate;
    }

    // The completion logs "<name> returned <title>", or "nothing" when it is passed no item, as on
    // a dismissal.
    Menus::Completion completing(std::string name) {
        return [this, name](std::shared_ptr<MenuItem> chosen) {
            log.push_back(name + " returned " + (chosen ? chosen->title : std::string("nothing")));
        };
    }

    // Copies the snapshot into the fixture's screen, so the returned pointer stays valid only
    // until the next call; nullptr when no menu window shows.
    const SimWindowView* menuWindow() {
        screen = world->screen();
        for (const SimWindowView& window : screen.windows) {
            if (window.kind == SimWindowKind::menu) {
                return &window;
            }
        }
        return nullptr;
    }

    std::shared_ptr<SimWorld> world;
    Platform platform;
    std::shared_ptr<Menu> menu;
    std::shared_ptr<Recorder> delegate;
    std::vector<std::string> log;
    SimScreenState screen;
};

TEST_F(SimMenusTest, APopUpShowsAsAMenuWindowAndRunsItsChoiceOnceItCloses) {
    // popUp returns true once the menu is showing and returns to the caller straight away.
    ASSERT_TRUE(platform.menus->popUp(menu, Point{300, kScreenHeight - 200}, completing("menu")));
    // The caller goes on at once; nothing has been chosen yet.
    EXPECT_EQ(log, (std::vector<std::string>{"needs update", "will open"}));
    const SimWindowView* shown = menuWindow();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->ownerPID, world->ownPID());
    EXPECT_EQ(shown->layer, 101);
    // y = 900 - 700 = 200, the popUp point turned into top-down coordinates.
    EXPECT_EQ(shown->bounds.origin, (Point{300, 200}));
    // The delegate's new title, "-" for the separator, the header, the check mark and the subtitle
    // joined by a dash; Quit Now is absent because Option is not held.
    EXPECT_EQ(shown->menuEntries, (std::vector<std::string>{"Pause Hiding", "-", "Sort By",
                                                            "\u2713 Name \u2014 A to Z", "Quit", "More"}));

    // The window is gone at once; the delegate's close, the item's action and then the completion
    // run only after the loop turns.
    ASSERT_TRUE(world->chooseMenuItem("Name"));
    EXPECT_EQ(menuWindow(), nullptr);
    runUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"needs update", "will open", "did close", "name",
                                             "menu returned Name"}));
}

TEST_F(SimMenusTest, EachRowTellsHowItIsDrawnWithItsKeyEquivalentAndSubmenuArrow) {
    // Control, Option and Command; Settings below sets no mask and, like Quit, shows ⌘.
    auto showAll = MenuItem::make("Show All Icons", {}, "h");
    showAll->keyEquivalentModifierMask = ModifierFlag::control | ModifierFlag::option | ModifierFlag::command;
    menu->addItem(showAll);
    menu->addItem(MenuItem::make("Settings\u2026", {}, ","));
    auto disabled = MenuItem::make("Fix\u2026");
    disabled->isEnabled = false;
    menu->addItem(disabled);
    ASSERT_TRUE(platform.menus->popUp(menu, Point{300, 600}, completing("menu")));
    const SimWindowView* shown = menuWindow();
    ASSERT_NE(shown, nullptr);
    // One row for each entry: the six base rows plus the three added here.
    ASSERT_EQ(shown->menuRows.size(), shown->menuEntries.size());
    std::vector<std::string> keys;
    for (const SimMenuRowView& row : shown->menuRows) {
        keys.push_back(row.keyEquivalent);
    }
    // Row 4 is Quit, 6 Show All Icons, 7 Settings; the rest have no key equivalent.
    EXPECT_EQ(keys, (std::vector<std::string>{"", "", "", "", "\u2318Q", "", "\u2303\u2325\u2318H", "\u2318,",
                                              ""}));
    EXPECT_TRUE(shown->menuRows[1].isSeparator);
    EXPECT_TRUE(shown->menuRows[2].isSectionHeader);
    EXPECT_TRUE(shown->menuRows[5].hasSubmenu);
    EXPECT_FALSE(shown->menuRows[4].hasSubmenu);
    EXPECT_FALSE(shown->menuRows[8].isEnabled);
    // The widest row keeps room for its key equivalent beside its title.
    EXPECT_GT(shown->bounds.width(), StatusBarLayout::titleWidth("Show All Icons") +
                                         StatusBarLayout::titleWidth("\u2303\u2325\u2318H") +
                                         SimOwnMenusModel::kKeyEquivalentGap);
}

TEST_F(SimMenusTest, ASecondPopUpWhileOneRunsDoesNothing) {
    ASSERT_TRUE(platform.menus->popUp(menu, Point{300, 600}, completing("first")));
    // Refused while the first menu runs; its completion is never called.
    EXPECT_FALSE(platform.menus->popUp(Menu::make(), Point{500, 600}, completing("second")));
    // Ends the first menu with no choice.
    world->dismissMenu();
    runUntilIdle();
    EXPECT_EQ(log.back(), "first returned nothing");
    EXPECT_EQ(std::count(log.begin(), log.end(), "second returned nothing"), 0);
}

TEST_F(SimMenusTest, ThePersonChoosesByClickingARowOrDismissesByClickingElsewhereOrEscape) {
    ASSERT_TRUE(platform.menus->popUp(menu, Point{300, kScreenHeight - 200}, completing("menu")));
    const Rect frame = menuWindow()->bounds;
    // The separator and the section header keep the menu open.
    world->click(Point{frame.midX(), frame.minY() + 5 + 22 + 5});
    world->click(Point{frame.midX(), frame.minY() + 5 + 22 + 11 + 11});
    ASSERT_NE(menuWindow(), nullptr);
    // 5 + 11 lands inside the first row, choosing it; its action runs exactly once.
    world->click(Point{frame.midX(), frame.minY() + 5 + 11});
    runUntilIdle();
    EXPECT_EQ(log.back(), "menu returned Pause Hiding");
    EXPECT_EQ(std::count(log.begin(), log.end(), "pause"), 1);

    log.clear();
    ASSERT_TRUE(platform.menus->popUp(menu, Point{300, 600}, completing("menu")));
    // Far outside a menu opened at x = 300, so this dismisses it.
    world->click(Point{1000, 800});
    runUntilIdle();
    EXPECT_EQ(log.back(), "menu returned nothing");

    ASSERT_TRUE(platform.menus->popUp(menu, Point{300, 600}, completing("menu")));
    world->keyDown(SimKeyCode::escape);
    runUntilIdle();
    EXPECT_EQ(log.back(), "menu returned nothing");
    EXPECT_FALSE(platform.menus->isMenuOpen());
}

TEST_F(SimMenusTest, AStatusItemStaysHighlightedWhileItsAttachedMenuIsOpen) {
    // A variable-length item titled "O" with the menu attached.
    std::shared_ptr<StatusItem> item = platform.statusBar->statusItem(StatusItem::kVariableLength);
    item->button()->setTitle("O");
    item->setMenu(menu);
    const auto highlighted = [&] {
        for (const SimStatusItemView& view : world->screen().items) {
            if (view.isOwn) {
                return view.isHighlighted;
            }
        }
        return false;
    };
    // The attached menu opens at once, with no loop run, and both the button and its screen view
    // are highlighted.
    item->button()->performClick();
    ASSERT_TRUE(platform.menus->isMenuOpen());
    EXPECT_TRUE(item->button()->isHighlighted());
    EXPECT_TRUE(highlighted());
    // Escape clears both highlights at once as well.
    world->keyDown(SimKeyCode::escape);
    EXPECT_FALSE(item->button()->isHighlighted());
    EXPECT_FALSE(highlighted());
}

// The person works an open menu with the keyboard: the arrows light a row (skipping the separator and
// the header, stopping at the ends), Return chooses it or, with none lit, dismisses the menu, typing
// selects by title, and a key equivalent chooses its item.
TEST_F(SimMenusTest, AnOpenMenuAnswersTheArrowsReturnTypeSelectAndKeyEquivalents) {
    constexpr uint16_t kQ = 12;
    constexpr uint16_t kX = 7;
    struct Key {
        uint16_t code = 0;
        uint64_t modifiers = 0;
        const char* text = nullptr;  // typed instead of a key
    };
    const Key down{SimKeyCode::downArrow};
    const Key up{SimKeyCode::upArrow};
    const Key enter{SimKeyCode::returnKey};
    struct Case {
        const char* name;
        std::vector<Key> keys;
        const char* returned;  // none: the menu is still open
    };
    // Rows: 0 Pause Hiding, 1 separator, 2 header, 3 Name, 4 Quit, 5 More. Six downs light 0, 3,
    // 4, 5, 5, 5 and the up lights 4, Quit. Up from nothing lights 5, More, and Return on a
    // submenu row leaves the menu open.
    const Case cases[] = {
        {"down lights the first row", {down, enter}, "Pause Hiding"},
        {"down skips the separator and the header", {down, down, enter}, "Name"},
        {"up from nothing lights the last row, a submenu's", {up, enter}, nullptr},
        {"up stops at the first row", {down, up, up, enter}, "Pause Hiding"},
        {"down stops at the last row", {down, down, down, down, down, down, up, enter}, "Quit"},
        {"return with nothing lit dismisses", {enter}, "nothing"},
        {"typing selects by title", {Key{0, 0, "qu"}, enter}, "Quit"},
        {"typing picks the first title it begins", {Key{0, 0, "n"}, enter}, "Name"},
        {"command-q chooses Quit", {Key{kQ, ModifierFlag::command}}, "Quit"},
        {"command-x is no key equivalent here", {Key{kX, ModifierFlag::command}}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        // A fresh pop-up for each case, after the log is cleared.
        ASSERT_TRUE(platform.menus->popUp(menu, Point{300, 600}, completing("menu")));
        for (const Key& key : c.keys) {
            if (key.text) {
                world->typeText(key.text);
            } else {
                world->keyDown(key.code, key.modifiers);
            }
        }
        runUntilIdle();
        // A menu left open is cancelled and its completion run, since the next case's popUp would
        // otherwise be refused.
        if (!c.returned) {
            EXPECT_TRUE(platform.menus->isMenuOpen());
            platform.menus->cancelTracking();
            runUntilIdle();
            continue;
        }
        EXPECT_FALSE(platform.menus->isMenuOpen());
        EXPECT_EQ(log.back(), std::string("menu returned ") + c.returned);
    }
    // The action of a key equivalent runs once, as when its row is clicked.
    EXPECT_EQ(std::count(log.begin(), log.end(), "quit"), 0);
    ASSERT_TRUE(platform.menus->popUp(menu, Point{300, 600}, completing("menu")));
    world->keyDown(kQ, ModifierFlag::command);
    runUntilIdle();
    EXPECT_EQ(std::count(log.begin(), log.end(), "quit"), 1);
}

TEST_F(SimMenusTest, TheLitRowIsTheOneDrawnSelected) {
    ASSERT_TRUE(platform.menus->popUp(menu, Point{300, 600}, completing("menu")));
    const auto lit = [&] {
        std::vector<bool> rows;
        for (const SimMenuRowView& row : menuWindow()->menuRows) {
            rows.push_back(row.isSelected);
        }
        return rows;
    };
    // Six rows, none lit when the menu opens.
    EXPECT_EQ(lit(), (std::vector<bool>{false, false, false, false, false, false}));
    world->keyDown(SimKeyCode::downArrow);
    world->keyDown(SimKeyCode::downArrow);
    // Two downs light row 3, Name, skipping the separator and the header.
    EXPECT_EQ(lit(), (std::vector<bool>{false, false, false, true, false, false}));
}

TEST_F(SimMenusTest, OptionShowsAlternatesAndSubmenuItemsCanBeChosenByTitle) {
    // Option is held before the menu opens, so row 4 shows the alternate.
    world->setModifierFlags(ModifierFlag::option);
    ASSERT_TRUE(platform.menus->popUp(menu, Point{300, 600}, completing("menu")));
    EXPECT_EQ(menuWindow()->menuEntries[4], "Quit Now");
    EXPECT_FALSE(world->chooseMenuItem("Quit"));  // not shown while Option is held
    // Deep lives in the submenu, yet it is chosen by its title alone.
    ASSERT_TRUE(world->chooseMenuItem("Deep"));
    runUntilIdle();
    EXPECT_EQ(log.back(), "menu returned Deep");
    EXPECT_FALSE(world->chooseMenuItem("Deep"));  // no menu is open
}

TEST_F(SimMenusTest, ChoosingWithOptionHeldTakesTheAlternateInPlaceOfItsItem) {
    ASSERT_TRUE(platform.menus->popUp(menu, Point{300, 600}, completing("menu")));
    // With Option held only Quit Now is shown, so "Quit" cannot be chosen.
    EXPECT_FALSE(world->chooseMenuItem("Quit", ModifierFlag::option));
    ASSERT_TRUE(world->chooseMenuItem("Quit Now", ModifierFlag::option));
    runUntilIdle();
    EXPECT_EQ(log.back(), "menu returned Quit Now");

    ASSERT_TRUE(platform.menus->popUp(menu, Point{300, 600}, completing("menu")));
    // Without Option, Quit Now is hidden and Quit is back.
    EXPECT_FALSE(world->chooseMenuItem("Quit Now", 0));
    ASSERT_TRUE(world->chooseMenuItem("Quit", 0));
    runUntilIdle();
    EXPECT_EQ(log.back(), "menu returned Quit");
}

TEST_F(SimMenusTest, OpeningAndClosingPostTheTrackingNotifications) {
    std::vector<std::string> posted;
    // Local tracking notifications from the menus, recorded next to the system-wide ones in one
    // list.
    Subscription begin = platform.menus->observe(MenuTrackingNotification::didBeginTracking,
                                                 [&] { posted.push_back("begin"); });
    Subscription end =
        platform.menus->observe(MenuTrackingNotification::didEndTracking, [&] { posted.push_back("end"); });
    auto record = [&](const std::string& name) { posted.push_back(name); };
    Subscription distributedBegin = platform.distributedNotifications->observe(
        "com.apple.HIToolbox.beginMenuTrackingNotification", record);
    Subscription distributedEnd =
        platform.distributedNotifications->observe("com.apple.HIToolbox.endMenuTrackingNotification", record);
    ASSERT_TRUE(platform.menus->popUp(menu, Point{300, 600}, completing("menu")));
    platform.menus->cancelTracking();
    runUntilIdle();
    // Each system-wide notification comes before its local one, and both ends come after
    // cancelTracking and a loop turn.
    EXPECT_EQ(posted, (std::vector<std::string>{"com.apple.HIToolbox.beginMenuTrackingNotification", "begin",
                                                "com.apple.HIToolbox.endMenuTrackingNotification", "end"}));
}

TEST_F(SimMenusTest, KeyEquivalentsMatchTheirCharacterAndExactlyTheirModifiers) {
    // A hand-built event given straight to the menu; no pop-up is needed.
    Event event;
    event.type = EventType::keyDown;
    event.charactersIgnoringModifiers = "q";
    event.modifierFlags = ModifierFlag::command;
    // "q" with exactly Command matches Quit, and its action runs at once, with no loop turn.
    EXPECT_TRUE(menu->performKeyEquivalent(event));
    EXPECT_EQ(log.back(), "quit");
    event.modifierFlags = ModifierFlag::command | ModifierFlag::shift;
    // An extra Shift means the modifiers no longer match exactly.
    EXPECT_FALSE(menu->performKeyEquivalent(event));
    event.modifierFlags = ModifierFlag::command | ModifierFlag::capsLock;  // Caps Lock is not compared
    EXPECT_TRUE(menu->performKeyEquivalent(event));
    // Item 4 is Quit (Pause, separator, header, Name, Quit); once disabled, its key equivalent
    // matches nothing.
    menu->items[4]->isEnabled = false;
    EXPECT_FALSE(menu->performKeyEquivalent(event));
}

}  // namespace sim_menus_test
}  // namespace
}  // namespace ombrix
