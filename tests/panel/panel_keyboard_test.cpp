// The panel model from the keyboard and the wheel: the key-down decisions, activation, type-select,
// the search's filter and focus, wheel paging and scrolling on the virtual clock, and the openings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panel_model_fixture.h"
#include "ui/key_press.h"
#include "ui/scroll_wheel_event.h"

namespace ombrix {
namespace {
namespace panel_keyboard_test {

using ui::KeyCode::downArrow;
using ui::KeyCode::leftArrow;
using ui::KeyCode::returnKey;
using ui::KeyCode::rightArrow;

// Builds a key press that passes `characters` for both character fields, followed by the
// modifiers, a false flag and the event time.
ui::KeyPress key(uint16_t code, std::string characters, uint64_t modifiers = 0, double at = 0) {
    return ui::KeyPress{code, characters, characters, modifiers, false, at};
}
// Letters use key code 0; note that the time comes before the modifiers here, the reverse of
// key().
ui::KeyPress letter(std::string characters, double at = 0, uint64_t modifiers = 0) {
    return key(0, std::move(characters), modifiers, at);
}

// Fixture with a few named hidden apps whose order is known, for checking focus indices,
// type-select and search matches.
class PanelKeyboardTest : public PanelModelTest {
public:
    // Mail, Maps, Music and Notes hidden, in alphabetical order; `count` more apps when asked.
    void makePanel(int extra = 0, std::optional<LayoutChoice> layout = std::nullopt, bool filters = true) {
        // The extra apps are named "Zeta NN" so that they sort after the four named ones.
        WorldBuilder builder;
        builder.display(1000, 800);
        std::set<std::string> hidden;
        std::vector<std::string> names = {"Mail", "Maps", "Music", "Notes"};
        for (int i = 0; i < extra; ++i) {
            names.push_back(fmt::format("Zeta {:02}", i));
        }
        for (const std::string& name : names) {
            // Ids are numbered by insertion and zero-padded, so the std::set of ids iterates in
            // the same order as `names` (for up to 100 apps).
            std::string id = fmt::format("com.example.{:02}", hidden.size());
            builder.app(AppBuilder(id, name).agent().items(1));
            hidden.insert(id);
        }
        makeModel({26, 4}, builder);
        // With no add cell the slot indices are exactly the cell indices.
        preferences->setShowsAddCell(false);
        preferences->setFiltersWhileTyping(filters);
        if (layout) {
            preferences->editMainLayout([&](LayoutChoice& main) { main = *layout; });
        }
        preferences->setHiddenOwnerIDs(hidden);
        std::vector<MenuBarItem> items;
        // Relies on that ordering: the k-th id taken from the set gets names[k].
        for (const std::string& id : hidden) {
            items.push_back(item(id));
            items.back().owner.name = names[items.size() - 1];
        }
        publish(items);
        // The subscription is kept as a member so the observer stays registered for the whole
        // test, counting close requests.
        closes = model->addCloseRequestObserver([this] { ++closeCount; });
    }
    std::vector<std::string> visibleNames() const {
        std::vector<std::string> names;
        for (const PanelCell& cell : model->cells()) {
            names.push_back(cell.name);
        }
        return names;
    }

    Subscription closes;
    int closeCount = 0;
};

TEST_F(PanelKeyboardTest, KeyDownDecisions) {
    // A 2×2 grid, so Down moves the focus by one row: from 1 to 3.
    LayoutChoice square;
    square.fixedGrid = GridShape{2, 2};
    makePanel(0, square);
    ASSERT_EQ(visibleNames(), (std::vector<std::string>{"Mail", "Maps", "Music", "Notes"}));
    struct Case {
        std::string name;
        std::optional<int64_t> focus;
        ui::KeyPress press;
        bool handled;
        std::optional<int64_t> focusAfter;
        int beeps;
    };
    const uint64_t command = ModifierFlag::command;
    const uint64_t option = ModifierFlag::option;
    const uint64_t control = ModifierFlag::control;
    // Each case sets its own starting focus, so the cases do not depend on one another; with
    // filtering on, a plain letter is left for the search field.
    const Case cases[] = {
        {"⌘⇧F is not the search's", std::nullopt, letter("f", 0, command | ModifierFlag::shift), false,
         std::nullopt, 0},
        {"another ⌘ key", 0, letter("a", 0, command), false, 0, 0},
        {"Right moves the focus", 0, key(rightArrow, "\uF703"), true, 1, 0},
        {"Down by key code alone", 1, key(downArrow, ""), true, 3, 0},
        {"Tab goes to the next", 2, key(ui::KeyCode::tab, "\t"), true, 3, 0},
        {"Shift-Tab to the previous", 2, key(ui::KeyCode::tab, "\t", ModifierFlag::shift), true, 1, 0},
        {"Option-Left with nothing focused beeps", std::nullopt, key(leftArrow, "\uF702", option), true,
         std::nullopt, 1},
        {"Return with nothing focused focuses the first slot", std::nullopt, key(returnKey, "\r"), true, 0,
         0},
        {"Control-m is not the panel's", 0, letter("m", 0, control), false, 0, 0},
        {"Option-m neither", 0, letter("m", 0, option), false, 0, 0},
        {"a letter goes to the search field", 0, letter("m"), false, 0, 0},
        {"punctuation is not handled", 0, letter("-"), false, 0, 0},
    };
    for (const Case& c : cases) {
        model->setFocusedIndex(c.focus);
        const int beeps = world->beepCount();
        // Each case checks three results: whether the key was handled, the focus after it, and how
        // many beeps it caused.
        EXPECT_EQ(model->handleKeyDown(c.press), c.handled) << c.name;
        EXPECT_EQ(model->focusedIndex(), c.focusAfter) << c.name;
        EXPECT_EQ(world->beepCount() - beeps, c.beeps) << c.name;
    }
    EXPECT_EQ(closeCount, 0) << "nothing was opened";

    // A read-only preview takes no key.
    model->setReadOnly(true);
    EXPECT_FALSE(model->handleKeyDown(key(rightArrow, "\uF703")));
}

TEST_F(PanelKeyboardTest, ReturnSpaceAndControlReturnActOnTheFocusedCell) {
    makePanel();
    // Control-Return on the focused slot asks for a context menu for cell 1 instead of opening the
    // app.
    model->setFocusedIndex(1);
    EXPECT_TRUE(model->handleKeyDown(key(returnKey, "\r", ModifierFlag::control)));
    runUntilIdle();
    ASSERT_TRUE(model->contextMenuRequest());
    EXPECT_EQ(model->contextMenuRequest()->index, 1);

    // Space opens the focused app: a close request comes first, then the opener records cell 1's
    // id.
    EXPECT_TRUE(model->handleKeyDown(letter(" ")));
    runUntilIdle();
    EXPECT_EQ(closeCount, 1) << "the panel closes first";
    EXPECT_EQ(opener->opened, std::vector<std::string>{model->cells()[1].id.description()});

    // With a query, Space is the search field's.
    model->search().setQuery("ma");
    EXPECT_FALSE(model->handleKeyDown(letter(" ")));
}

TEST_F(PanelKeyboardTest, AContextMenuKeepsThePanelBusyForAMomentAfterItCloses) {
    makePanel();
    // After closing, the menu still counts as active at 0.3 s and no longer at 0.45 s, so the
    // grace period ends between the two.
    model->contextMenuDidOpen();
    EXPECT_TRUE(model->isContextMenuActive());
    model->contextMenuDidClose();
    advance(seconds(0.3));
    EXPECT_TRUE(model->isContextMenuActive());
    advance(seconds(0.15));
    EXPECT_FALSE(model->isContextMenuActive());
}

TEST_F(PanelKeyboardTest, CommandFRevealsTheSearchOnlyWhereItCanFilter) {
    makePanel();
    // ⌘F shows the search field and also adds the search band to the plan.
    EXPECT_TRUE(model->handleKeyDown(letter("f", 0, ModifierFlag::command)));
    EXPECT_TRUE(model->search().isRevealed());
    EXPECT_TRUE(model->search().isFieldVisible());
    EXPECT_EQ(model->plan().searchBand, PanelGridPlan::kSearchBand) << "the band shows";

    // Escape hides the revealed field, then lets the panel close.
    EXPECT_TRUE(model->search().handleEscape());
    EXPECT_FALSE(model->search().isFieldVisible());
    EXPECT_FALSE(model->search().handleEscape());

    // With an empty state ⌘F is left alone.
    preferences->setHiddenOwnerIDs({});
    runUntilIdle();
    ASSERT_TRUE(model->emptyState());
    EXPECT_FALSE(model->handleKeyDown(letter("f", 0, ModifierFlag::command)));
}

TEST_F(PanelKeyboardTest, TheQueryFiltersFreezesTheShapeAndFocusesTheBestMatch) {
    // Twelve apps; the shape taken before the query is the one the search freezes.
    makePanel(8);
    const PanelGridPlan::Shape shape = model->plan().shape;
    model->setFocusedIndex(5);
    // "mu" leaves only Music, so the focus moves from 5 to the best match at index 0.
    model->search().setQuery("mu");
    EXPECT_EQ(visibleNames(), std::vector<std::string>{"Music"});
    EXPECT_EQ(model->search().frozenShape(), shape);
    EXPECT_EQ(model->plan().shape, shape) << "the shape stays however few cells match";
    EXPECT_EQ(model->focusedIndex(), 0);

    // With no slots while filtering, the focus keys beep; others are not handled.
    model->search().setQuery("zzz");
    EXPECT_TRUE(model->cells().empty());
    EXPECT_EQ(model->focusedIndex(), std::nullopt);
    const int beeps = world->beepCount();
    EXPECT_TRUE(model->handleKeyDown(key(rightArrow, "\uF703")));
    EXPECT_EQ(world->beepCount(), beeps + 1);
    EXPECT_FALSE(model->handleKeyDown(letter("q")));

    // Spaces only keep the field but filter nothing; clearing thaws the shape.
    model->search().setQuery("   ");
    EXPECT_FALSE(model->search().isFiltering());
    EXPECT_TRUE(model->search().isFieldVisible());
    EXPECT_EQ(model->cells().size(), 12u);
    EXPECT_EQ(model->search().frozenShape(), std::nullopt);

    // Escape clears a query first.
    model->search().setQuery("ma");
    // The first Escape clears the query and the second is not handled, leaving the panel free to
    // close.
    EXPECT_TRUE(model->search().handleEscape());
    EXPECT_EQ(model->search().query(), "");
    EXPECT_FALSE(model->search().handleEscape());
}

TEST_F(PanelKeyboardTest, TheMatchCountIsAnnouncedHalfASecondAfterTheLastChange) {
    makePanel();
    world->setAccessibilityDisplayOptions(AccessibilityDisplayOptions{false, false, false, true, false});
    runUntilIdle();
    // "m" and then "ma" 0.3 s later: the wait restarts at "ma", so 0.4 s after it nothing has been
    // announced, and 0.5 s after it "2 matches" (Mail and Maps) is announced.
    model->search().setQuery("m");
    advance(seconds(0.3));
    model->search().setQuery("ma");
    advance(seconds(0.4));
    EXPECT_TRUE(world->announcements().empty()) << "the wait started again";
    advance(seconds(0.1));
    ASSERT_EQ(world->announcements().size(), 1u);
    EXPECT_EQ(world->announcements()[0].text, "2 matches");
    EXPECT_EQ(world->announcements()[0].priority, AnnouncementPriority::medium);

    model->search().setQuery("zzz");
    advance(seconds(0.5));
    EXPECT_EQ(world->announcements().back().text, "No matches");

    // A filter that ended before the wait says nothing.
    model->search().setQuery("mail");
    model->search().setQuery("");
    advance(seconds(1));
    EXPECT_EQ(world->announcements().size(), 2u);
}

TEST_F(PanelKeyboardTest, TypeSelectCyclesWithinASecondOfEventTime) {
    // With filtering off, letters go to type-select instead of the search field.
    makePanel(0, std::nullopt, false);
    struct Step {
        std::string typed;
        double at;
        bool handled;
        std::optional<int64_t> focus;
    };
    // The one-second window counts from the previous key: 11.9 is more than a second after 10.0
    // but within one of 11.2, so the repeated "m" cycles on, wrapping from Music back to Mail.
    const Step steps[] = {
        {"m", 10.0, true, 0},
        {"m", 10.5, true, 1},
        {"m", 11.2, true, 2},
        {"m", 11.9, true, 0},
        // A second later a new prefix starts.
        {"n", 13.0, true, 3},
        // "nm" matches nothing: the focus stays.
        {"m", 13.5, false, 3},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(model->handleKeyDown(letter(step.typed, step.at)), step.handled) << step.at;
        EXPECT_EQ(model->focusedIndex(), step.focus) << step.at;
    }
}

TEST_F(PanelKeyboardTest, WheelClicksTurnOnePagePerCooldown) {
    // Eight apps in a 2×1 grid make four pages.
    LayoutChoice layout;
    layout.fixedGrid = GridShape{2, 1};
    layout.overflow = PanelOverflow::pages;
    makePanel(4, layout);
    ASSERT_EQ(model->plan().pageCount, 4);
    // Each wheel event scrolls one click downward; precise deltas stand for a trackpad.
    auto wheel = [&](double at, bool precise = false) {
        ui::ScrollWheelEvent event;
        event.deltaY = -1;
        event.hasPreciseDeltas = precise;
        event.timestamp = at;
        return model->handleScrollWheel(event);
    };
    EXPECT_TRUE(wheel(1.0));
    EXPECT_EQ(model->currentPage(), 1);
    // Turns at 1.0 and 1.5 but not at 1.2, so the cooldown after a turn ends somewhere between 0.2
    // s and 0.5 s.
    EXPECT_TRUE(wheel(1.2)) << "handled, but within the cooldown";
    EXPECT_EQ(model->currentPage(), 1);
    EXPECT_TRUE(wheel(1.5));
    EXPECT_EQ(model->currentPage(), 2);
    EXPECT_FALSE(wheel(3.0, true)) << "a trackpad swipe is the scroll view's";
    EXPECT_EQ(model->currentPage(), 2);
}

TEST_F(PanelKeyboardTest, ScrollStepsAddUpFromThePendingTargetAndStopAtTheEnd) {
    // A list of 24 apps overflows into a vertical scroll.
    LayoutChoice layout;
    layout.style = PanelStyle::list;
    makePanel(20, layout);
    ASSERT_EQ(model->plan().overflow.kind, PanelGridPlan::Overflow::Kind::scrollVertical);
    // The largest offset is the content height minus one page height.
    const double largest = model->plan().contentSize().height - model->plan().pageSize().height;
    model->scrollBy(0, 30);
    advance(seconds(0.1));
    model->scrollBy(0, 30);
    // Within 0.15 s the second step adds to the pending target, 30 + 30 = 60; after that, steps
    // start again from the reported offset, which is still 0.
    EXPECT_EQ(model->scrollRequest()->offset, (Point{0, 60})) << "within 0.15 s the steps add up";
    advance(seconds(0.2));
    model->scrollBy(0, 30);
    EXPECT_EQ(model->scrollRequest()->offset, (Point{0, 30})) << "later, from the reported offset";
    model->setScrollOffset(Point{0, largest - 5});
    advance(seconds(0.2));
    // From largest − 5, a step of 30 is clamped at largest.
    model->scrollBy(0, 30);
    EXPECT_EQ(model->scrollRequest()->offset, (Point{0, largest}));
    EXPECT_TRUE(model->scrollRequest()->animated);
}

TEST_F(PanelKeyboardTest, EachOpeningSetsTheFocusAfresh) {
    // With two cells per page, Notes at slot 3 lands on page 3 / 2 = 1.
    LayoutChoice layout;
    layout.fixedGrid = GridShape{2, 1};
    layout.overflow = PanelOverflow::pages;
    makePanel(4, layout);
    model->search().setQuery("ma");
    // A keyboard opening clears the query and focuses slot 0; each opening increments showCount.
    model->panelWillShow(true);
    EXPECT_EQ(model->search().query(), "") << "the search starts clean";
    EXPECT_EQ(model->focusedIndex(), 0);
    EXPECT_EQ(model->showCount(), 1);
    model->panelWillShow(false);
    EXPECT_EQ(model->focusedIndex(), std::nullopt) << "a click focuses nothing";
    // Notes is slot 3, on the second page.
    model->panelWillShow(false, model->cells()[3].ownerID);
    EXPECT_EQ(model->focusedIndex(), 3);
    EXPECT_EQ(model->currentPage(), 1);
    EXPECT_EQ(model->showCount(), 3);
}

}  // namespace panel_keyboard_test
}  // namespace
}  // namespace ombrix
