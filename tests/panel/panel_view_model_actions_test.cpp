/*
 * Tests PanelViewModel's behavior outside reordering: which empty state the panel shows, sentence
 * casing of pause text, the picker's size, paging that keeps the focused position, owner actions
 * from a cell, context-menu requests, and merging a partial order into the stored one. Each
 * fixture test builds a simulated world with makeModel, publishes menu bar items, sets
 * preferences, and drains pending work with runUntilIdle before it checks the model.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panel_model_fixture.h"
#include "runtime/string_catalog.h"
#include "support/test_runtime.h"

namespace ombrix {
namespace {
namespace panel_view_model_actions_test {

using EmptyState = PanelViewModel::EmptyState;
using Destination = PanelViewModel::SettingsDestination;

// A pause state wins even when cells exist. If the hidden owners are known to the catalog but show
// nothing, the state is noneRunning with their names, and the two apps both called Twin give one
// name while the unknown id adds none. Only known system items hidden gives systemItemsAway. An
// unknown system id counts as nothing configured. No hidden ids gives a default EmptyState.
TEST_F(PanelModelTest, EmptyStatesFromThePauseTheHiddenOwnersAndTheSystemItems) {
    const struct {
        const char* name;
        std::optional<State> state;
        std::set<std::string> hiddenOwners;
        std::set<std::string> hiddenUnits;
        bool withCell;
        std::optional<EmptyState> expected;
    } cases[] = {
        {"paused by the person wins over cells",
         State::inactive(PauseReason::userPaused()),
         {"com.example.a"},
         {},
         true,
         EmptyState{EmptyState::Kind::paused, {}, {}, "Paused.", std::nullopt}},
        {"a wrong location offers its fix",
         State::inactive(PauseReason::wrongLocation("x")),
         {},
         {},
         false,
         EmptyState{
             EmptyState::Kind::paused, {}, {}, "", Destination::of(Destination::Kind::installLocation)}},
        {"missing Accessibility offers its fix",
         State::inactive(PauseReason::accessibilityMissing()),
         {},
         {},
         false,
         EmptyState{EmptyState::Kind::paused, {}, {}, "", Destination::of(Destination::Kind::accessibility)}},
        {"nothing to hide shows the cells", std::nullopt, {"com.example.a"}, {}, true, std::nullopt},
        {"hidden apps that show nothing",
         std::nullopt,
         {"com.example.a", "com.example.b", "com.example.unknown"},
         {},
         false,
         EmptyState{EmptyState::Kind::noneRunning, {"Twin"}, {}, "", std::nullopt}},
        {"only system items",
         std::nullopt,
         {},
         {"system:sound"},
         false,
         EmptyState{EmptyState::Kind::systemItemsAway, {}, {}, "", std::nullopt}},
        {"an unknown system item counts as nothing",
         std::nullopt,
         {},
         {"system:nothing"},
         false,
         EmptyState{EmptyState::Kind::nothingConfigured, {}, {}, "", std::nullopt}},
        {"nothing", std::nullopt, {}, {}, false, EmptyState{}},
    };
    for (const auto& c : cases) {
        makeModel({26, 4}, WorldBuilder()
                               .display(1000, 800)
                               .app(AppBuilder("com.example.a", "Twin").agent().items(1))
                               .app(AppBuilder("com.example.b", "Twin").agent().items(1)));
        // The catalog learns both apps, both called Twin, then their icons go.
        MenuBarItem a = item("com.example.a");
        MenuBarItem b = item("com.example.b", 0, 200.0);
        a.owner.name = b.owner.name = "Twin";
        publish({a, b});
        // Publishing an empty list afterward removes the cells, while the catalog keeps the names
        // it learned.
        if (!c.withCell) {
            publish({});
        }
        preferences->setHiddenOwnerIDs(c.hiddenOwners);
        preferences->setHiddenSystemItemIDs(c.hiddenUnits);
        if (c.state) {
            controller->setState(*c.state);
        }
        runUntilIdle();
        std::optional<EmptyState> expected = c.expected;
        // Every paused row's reason is rebuilt from the controller's pause text through sentence,
        // so the test follows the controller's wording. This replaces the literal in the
        // userPaused row as well.
        if (expected && expected->kind == EmptyState::Kind::paused) {
            // The reason reads as a sentence of the controller's text.
            expected->reason = PanelViewModel::sentence(HidingController::pauseText(c.state->reason));
        }
        EXPECT_EQ(model->emptyState(), expected) << c.name;
        // preferredSize is the fixed empty size whenever an empty state shows, and otherwise the
        // plan's size.
        EXPECT_EQ(model->preferredSize(),
                  model->emptyState() ? PanelViewModel::kEmptySize : model->plan().size)
            << c.name;
    }
}

// sentence upper-cases the first letter and adds a period unless the text already ends in a
// period, an ellipsis, ! or ?. Empty text stays empty, and é capitalizes to É.
TEST(PanelSentenceTest, TheFirstLetterIsUpperCasedAndAPeriodEndsIt) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"", ""},           {"paused", "Paused."},  {"waiting\u2026", "Waiting\u2026"},
        {"done!", "Done!"}, {"really?", "Really?"}, {"\u00e9t\u00e9.", "\u00c9t\u00e9."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PanelViewModel::sentence(c.text), c.expected) << c.text;
    }
}

TEST(PanelSentenceTest, AWorldShownInTurkishUpperCasesAsTurkishDoes) {
    const struct {
        bool turkish;
        const char* text;
        const char* expected;
    } cases[] = {
        {true, "\u0131nbox", "Inbox."},
        {true, "istanbul", "\u0130stanbul."},
        // The next world in the same process is shown in English again.
        {false, "istanbul", "Istanbul."},
    };
    for (const auto& c : cases) {
        // Each pass builds a fresh TestRuntime, and only the Turkish rows set the language, so the
        // last row shows the setting does not outlive its world.
        testing::TestRuntime world;
        if (c.turkish) {
            StringCatalog::setCurrentLanguage("tr");
        }
        EXPECT_EQ(PanelViewModel::sentence(c.text), c.expected) << c.text;
    }
}

TEST_F(PanelModelTest, TheAddPickerAsksForOneToEightRows) {
    const PanelListMetrics metrics = PanelListMetrics::of(PanelCellSize::medium);
    const auto height = [&](double rows) {
        // Worked height: twice the padding, plus 28, plus the rows times the row height, plus one
        // spacing between each pair of rows.
        return 2 * metrics.padding + 28 + rows * metrics.rowHeight + (rows - 1) * metrics.spacing;
    };
    struct Case {
        int64_t candidates;
        bool canChooseApps;
        double rows;
    };
    // Rows are clamped to 1 through 8, so 0 candidates still ask for one row and 20 ask for eight.
    // Being able to choose apps adds 28 points of height.
    for (const Case& c :
         {Case{0, false, 1}, Case{1, false, 1}, Case{8, false, 8}, Case{20, false, 8}, Case{20, true, 8}}) {
        EXPECT_EQ(PanelViewModel::pickerSize(metrics, c.candidates, c.canChooseApps),
                  (Size{metrics.width, height(c.rows) + (c.canChooseApps ? 28 : 0)}))
            << c.candidates;
    }
    // A Mac with no app to offer: the model's picker asks for one row.
    makeModel({26, 4}, WorldBuilder().display(1000, 800));
    model->showPicker();
    EXPECT_EQ(model->preferredSize(), (Size{metrics.width, height(1)}));
}

// Fourteen hidden apps on a three-column, two-row grid, with the add cell off, make pages of 6, 6
// and 2 slots. showPage clamps the page into range and moves the focus to the same row and column
// on the new page, or to the last slot when that page is shorter.
TEST_F(PanelModelTest, ShowPageClampsAndKeepsTheFocusedRowAndColumn) {
    WorldBuilder builder;
    builder.display(1000, 800);
    std::set<std::string> hidden;
    for (int i = 0; i < 14; ++i) {
        const std::string id = fmt::format("com.example.app{:02}", i);
        builder.app(AppBuilder(id, id).agent().items(1));
        hidden.insert(id);
    }
    makeModel({26, 4}, builder);
    preferences->editMainLayout([](LayoutChoice& layout) {
        layout.fixedGrid = GridShape{3, 2};
        layout.overflow = PanelOverflow::pages;
    });
    preferences->setShowsAddCell(false);
    preferences->setHiddenOwnerIDs(hidden);
    std::vector<MenuBarItem> items;
    for (const std::string& id : hidden) {
        items.push_back(item(id));
    }
    publish(items);
    ASSERT_EQ(model->plan().pageCount, 3) << "6, 6 and 2 slots";

    struct Step {
        int64_t page;
        std::optional<int64_t> focusBefore;
        int64_t expectedPage;
        std::optional<int64_t> expectedFocus;
    };
    const Step steps[] = {
        {1, 5, 1, 11},                        // row 1, column 2 on the next page
        {2, 11, 2, 13},                       // the last page is shorter: its last slot
        {-3, 13, 0, 1},                       // row 0, column 1 on the first page
        {99, std::nullopt, 2, std::nullopt},  // past the end: the last page; no focus stays none
    };
    // Worked step: focus 5 is row 1, column 2 of page 0, so page 1 focuses 6 + 5 = 11. From 11,
    // page 2 would be slot 17, which does not exist, so it clamps to 13.
    for (const Step& step : steps) {
        model->setFocusedIndex(step.focusBefore);
        model->showPage(step.page, true);
        EXPECT_EQ(model->currentPage(), step.expectedPage) << step.page;
        EXPECT_EQ(model->focusedIndex(), step.expectedFocus) << step.page;
        EXPECT_TRUE(model->animatesPageTurn());
    }
}

// openApp on the launcher's cell starts the app the curated table names only if an installed copy
// is signed by the expected team and sits in the applications folder. Every other case beeps
// instead. Either way the panel asks to close exactly once. A counted open must activate the app
// and stay out of recent items.
TEST_F(PanelModelTest, OpenStartsTheAppTheCuratedTableNamesOnlyFromAGenuineInstalledCopy) {
    const struct {
        const char* what;
        bool installed;
        std::optional<std::string> team;
        std::string path;
        bool opens;
    } cases[] = {
        {"a genuine copy opens", true, "MEHY5QF425", "/Applications/Setapp.app", true},
        {"a copy another team signed is never opened", true, "OTHERTEAM1", "/Applications/Setapp.app", false},
        {"a genuine copy outside Applications is never opened", true, "MEHY5QF425",
         "/Users/person/Downloads/Setapp.app", false},
        {"no copy beeps", false, std::nullopt, "/Applications/Setapp.app", false},
    };
    const std::string launcher = "com.setapp.DesktopClient.SetappLauncher";
    for (const auto& c : cases) {
        WorldBuilder builder;
        builder.display(1000, 800).app(AppBuilder(launcher, "Setapp Launcher").agent().items(1));
        if (c.installed) {
            builder.app(AppBuilder("com.setapp.DesktopClient", "Setapp")
                            .notRunning()
                            .path(c.path)
                            .signedBy("com.setapp.DesktopClient", c.team));
        }
        // Set before makeModel so the model built there checks signatures and files through the
        // world's simulated services.
        adjustServices = [this](PanelViewModel::Services& services) {
            services.codeSignatures = world->platform().codeSignatures;
            services.fileSystem = world->platform().fileSystem;
        };
        makeModel({26, 4}, builder);
        preferences->setHiddenOwnerIDs({launcher});
        publish({item(launcher)});
        int closes = 0;
        Subscription observation = model->addCloseRequestObserver([&] { ++closes; });
        const int beeps = world->beepCount();
        model->openApp(model->orderedCells().at(0));
        runUntilIdle();
        const std::vector<SimAppOpen> opens = world->appOpens();
        const bool opened = std::any_of(opens.begin(), opens.end(), [](const SimAppOpen& open) {
            return open.pid && open.activates && !open.addsToRecentItems;
        });
        EXPECT_EQ(opened, c.opens) << c.what;
        EXPECT_EQ(world->beepCount() - beeps, c.opens ? 0 : 1) << c.what;
        EXPECT_EQ(closes, 1) << c.what;
    }
}

// Three actions beep and leave the panel open: showing an owner that is not hidden, opening a cell
// with no bundle path, and changing an icon when the panel cannot offer Choose Apps. Show in
// Finder closes the panel and reveals the bundle path. In read-only mode the actions do nothing,
// not even beep, until it is turned off again.
TEST_F(PanelModelTest, OwnerActionsBeepWhenTheyCannotActAndDoNothingReadOnly) {
    makeModel({26, 4},
              WorldBuilder().display(1000, 800).app(AppBuilder("com.example.a", "A").agent().items(1)));
    preferences->setHiddenOwnerIDs({"com.example.a"});
    MenuBarItem bundled = item("com.example.a");
    bundled.owner.bundlePath = "/Applications/A.app";
    publish({bundled});
    int closes = 0;
    Subscription observation = model->addCloseRequestObserver([&] { ++closes; });

    model->alwaysShow("com.example.other");
    runUntilIdle();
    EXPECT_EQ(world->beepCount(), 1) << "not hidden";
    EXPECT_EQ(closes, 0);

    PanelViewModel::Cell pathless = model->orderedCells().at(0);
    pathless.item.owner.bundlePath.reset();
    model->openApp(pathless);
    runUntilIdle();
    EXPECT_EQ(world->beepCount(), 2) << "no bundle";
    EXPECT_EQ(closes, 0) << "the panel stays open";

    model->changeIcon(model->orderedCells().at(0));
    EXPECT_EQ(world->beepCount(), 3) << "the panel cannot offer Choose Apps";

    model->showInFinder(model->orderedCells().at(0));
    runUntilIdle();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(world->revealedInFinder(), (std::vector<std::vector<std::string>>{{"/Applications/A.app"}}));

    // The beep count stays at 3 and the owner stays hidden, so read-only ignores the actions
    // silently.
    model->setReadOnly(true);
    model->alwaysShow("com.example.a");
    model->openApp(model->orderedCells().at(0));
    EXPECT_EQ(world->beepCount(), 3);
    EXPECT_TRUE(preferences->isHidden("com.example.a"));

    model->setReadOnly(false);
    // Showing the owner removes it from the hidden set and from the panel's cells, and the panel
    // closes a second time.
    model->alwaysShow("com.example.a");
    runUntilIdle();
    EXPECT_FALSE(preferences->isHidden("com.example.a"));
    EXPECT_TRUE(model->orderedCells().empty());
    EXPECT_EQ(closes, 2) << "below macOS 27 the panel closes first";
}

// consumeContextMenuRequest clears the pending request only when it matches the current one, so a
// late consume of an older request cannot drop a newer one. Closing the menu records the close
// time as the fixture's now.
TEST_F(PanelModelTest, AnOlderContextMenuRequestDoesNotClearANewerOne) {
    makeModel({26, 4}, WorldBuilder().display(1000, 800));
    const PanelViewModel::ContextMenuRequest older{0, UUID::random()};
    const PanelViewModel::ContextMenuRequest newer{0, UUID::random()};
    model->setContextMenuRequest(newer);
    model->consumeContextMenuRequest(older);
    EXPECT_EQ(model->contextMenuRequest(), newer);
    model->consumeContextMenuRequest(newer);
    EXPECT_EQ(model->contextMenuRequest(), std::nullopt);

    model->contextMenuDidOpen();
    EXPECT_TRUE(model->isContextMenuOpen());
    model->contextMenuDidClose();
    runUntilIdle();
    EXPECT_FALSE(model->isContextMenuOpen());
    EXPECT_EQ(model->contextMenuClosedAt(), now());
}

// entryOrder merges a reordered subset into the whole order: given c then a, the owner left out,
// b, follows them, giving c, a, b.
TEST_F(PanelModelTest, AReorderUnderTheAlphabeticalSortMergesIntoTheWholeOrder) {
    makeModel({26, 4}, WorldBuilder().display(1000, 800));
    preferences->setHiddenOwnerIDs({"com.example.a", "com.example.b", "com.example.c"});
    runUntilIdle();
    const std::vector<std::string> stored = model->entryOrder({"com.example.c", "com.example.a"});
    EXPECT_EQ(stored, (std::vector<std::string>{"com.example.c", "com.example.a", "com.example.b"}));
}

}  // namespace panel_view_model_actions_test
}  // namespace
}  // namespace ombrix
