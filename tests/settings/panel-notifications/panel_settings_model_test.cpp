// The Panel tab's model over the hiding controller's fixture: its rows and their names, pictures and
// flags, the counted preview slots, the preview plan, the order, sort and layout writes, the removal, and
// how it keeps itself current.
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "item-rows/system_item_tile.h"
#include "panel_settings_fixture.h"

namespace ombrix {
namespace {
namespace panel_settings_model_test {

using Overflow = PanelGridPlan::Overflow;

// Each case hides its letters, then moves the rows at `offsets` in the shown list into the gap
// before row `destination`. For "two rows to the top", b and d at offsets 1 and 3 go to gap 0 and
// keep their order, giving b, d, a, c, e. Moves that leave the order as it was store nothing and
// cost no rebuild.
TEST_F(PanelSettingsModelTest, DraggedRowsStoreTheirNewOrderAsTheCustomOrder) {
    const struct {
        const char* name;
        Strings rows;
        std::set<int64_t> offsets;
        int64_t destination;
        std::optional<Strings> stored;  // none: nothing stored, nothing rebuilt
    } cases[] = {
        {"two rows to the top", {"a", "b", "c", "d", "e"}, {1, 3}, 0, Strings{"b", "d", "a", "c", "e"}},
        {"the first below the third", {"a", "b", "c", "d"}, {0}, 3, Strings{"b", "c", "a", "d"}},
        {"the first to its own gap", {"a", "b", "c", "d"}, {0}, 0, std::nullopt},
        {"the first to the gap after it", {"a", "b", "c", "d"}, {0}, 1, std::nullopt},
        {"offsets outside the rows are ignored",
         {"a", "b", "c", "d"},
         {-1, 2, 9},
         0,
         Strings{"c", "a", "b", "d"}},
        {"a negative destination counts 0", {"a", "b", "c", "d"}, {3}, -4, Strings{"d", "a", "b", "c"}},
        {"a large destination clamps to the end", {"a", "b", "c", "d"}, {1}, 40, Strings{"a", "c", "d", "b"}},
        {"only outside offsets store nothing", {"a", "b"}, {5}, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        // Hidden in reverse, so the stored entries differ from the rows' alphabetical order.
        makeLetters(Strings(c.rows.rbegin(), c.rows.rend()));
        // Precondition: under the alphabetical sort the rows show a, b, c… whatever order the
        // entries were stored in.
        ASSERT_EQ(rowLetters(), c.rows) << c.name;
        // The generation is read before the move so that the stored case can be shown to cost
        // exactly one rebuild.
        const int64_t generation = model->observationGeneration();
        // Offsets -1 and 9 fall outside four rows and are dropped, so only c moves, giving c, a,
        // b, d. Destination -4 counts as 0, and 40 clamps to 4, the gap after the last row.
        model->move(c.offsets, c.destination);
        // The rebuild after the write is queued, so the checks below only see it once the queue
        // has run.
        runUntilIdle();
        if (c.stored) {
            EXPECT_EQ(storedLetters(), *c.stored) << c.name;
            // Any move that stores entries also switches the main record to the custom sort, so
            // the rows then show the stored order.
            EXPECT_EQ(mainRecord().sort, PanelSort::custom) << c.name;
            EXPECT_EQ(rowLetters(), *c.stored) << c.name;
            EXPECT_EQ(model->observationGeneration(), generation + 1) << c.name << ": one rebuild";
        } else {
            // A move that changes nothing leaves the alphabetical sort makeLetters set up.
            EXPECT_EQ(mainRecord().sort, PanelSort::alphabetical) << c.name;
            EXPECT_EQ(model->observationGeneration(), generation) << c.name << ": no rebuild";
        }
    }
}

// Step moves take an owner id and a direction. canMove is false when the move cannot go anywhere,
// which covers a single row and an id that has no row.
TEST_F(PanelSettingsModelTest, StepMovesGoWhereAskedAndRefusedOnesBeepAndStoreNothing) {
    makeLetters({"a"});
    for (MoveStep step : {MoveStep::up, MoveStep::down, MoveStep::top, MoveStep::bottom}) {
        EXPECT_FALSE(model->canMove("com.example.a", step)) << "one row";
        EXPECT_FALSE(model->canMove("com.example.zz", step)) << "an unknown id";
    }

    const struct {
        const char* name;
        std::string id;
        MoveStep step;
        std::optional<Strings> stored;  // none: refused
    } cases[] = {
        {"up on the first", "a", MoveStep::up, std::nullopt},
        {"top on the first", "a", MoveStep::top, std::nullopt},
        {"down on the last", "d", MoveStep::down, std::nullopt},
        {"an unknown id", "zz", MoveStep::bottom, std::nullopt},
        {"bottom on the second", "b", MoveStep::bottom, Strings{"a", "c", "d", "b"}},
        {"top on the third", "c", MoveStep::top, Strings{"c", "a", "b", "d"}},
        {"up on the third", "c", MoveStep::up, Strings{"a", "c", "b", "d"}},
        {"down on the first", "a", MoveStep::down, Strings{"b", "a", "c", "d"}},
    };
    for (const auto& c : cases) {
        // Hidden as d, c, b, a, so the rows show a, b, c, d. A refused move must leave that
        // reversed stored order as it was.
        makeLetters({"d", "c", "b", "a"});
        // The beep count is read per case, so each refused move must add exactly one beep and each
        // stored move none.
        const int beeps = world->beepCount();
        model->move("com.example." + c.id, c.step);
        runUntilIdle();
        if (c.stored) {
            EXPECT_EQ(storedLetters(), *c.stored) << c.name;
            EXPECT_EQ(mainRecord().sort, PanelSort::custom) << c.name;
            EXPECT_EQ(world->beepCount(), beeps) << c.name;
        } else {
            // A refused move writes nothing: the entries keep their hiding order and the sort
            // stays alphabetical.
            EXPECT_EQ(storedLetters(), (Strings{"d", "c", "b", "a"})) << c.name;
            EXPECT_EQ(mainRecord().sort, PanelSort::alphabetical) << c.name;
            EXPECT_EQ(world->beepCount(), beeps + 1) << c.name << ": one beep";
        }
    }
}

// setSort writes only a sort that differs from the stored one. Switching to custom freezes the
// list as it is shown.
TEST_F(PanelSettingsModelTest, TheSortIsWrittenOnlyWhenItChangesAndCustomKeepsTheListAsShown) {
    makeLetters({"z", "x", "y"});
    ASSERT_EQ(rowLetters(), (Strings{"x", "y", "z"}));
    const int64_t generation = model->observationGeneration();
    // The fixture's stored sort is already alphabetical, so this call must not write or rebuild.
    model->setSort(PanelSort::alphabetical);
    EXPECT_EQ(model->observationGeneration(), generation) << "the stored sort again writes nothing";

    // The entries were stored z, x, y. Custom replaces them with the shown x, y, z so the list
    // does not jump.
    model->setSort(PanelSort::custom);
    EXPECT_EQ(mainRecord().sort, PanelSort::custom);
    EXPECT_EQ(storedLetters(), (Strings{"x", "y", "z"}));
    EXPECT_EQ(rowLetters(), (Strings{"x", "y", "z"}));

    // Another sort keeps the entries.
    model->setSort(PanelSort::menuBar);
    EXPECT_EQ(mainRecord().sort, PanelSort::menuBar);
    EXPECT_EQ(storedLetters(), (Strings{"x", "y", "z"}));
}

// Removing an owner unhides it at once, tells the privacy client, and queues a pass. An id that is
// not hidden does none of these.
TEST_F(PanelSettingsModelTest, RemovingPutsAHiddenOwnerBackAndLeavesOthersAlone) {
    makeModel({26, 4},
              WorldBuilder()
                  .app(AppBuilder("com.example.a", "A").agent().items(1))
                  .app(AppBuilder("com.example.b", "B").agent().items(1)),
              {"com.example.a", "com.example.b"});
    start();
    // The start-up calls are cleared so that only the removals' calls are counted below.
    privacyClient.clear();
    // The pass count is taken here so that any pass the removals cause shows as growth.
    const size_t passesBefore = passes().size();

    // com.example.gone was never hidden, so the checks below expect no privacy call and no pass.
    model->removeFromPanel("com.example.gone");
    runUntilIdle();
    EXPECT_TRUE(privacyClient.empty()) << "an owner not hidden: nothing at all";
    EXPECT_EQ(passes().size(), passesBefore);

    model->removeFromPanel("com.example.a");
    // These checks run before runUntilIdle, so the preference, the rows and the privacy call must
    // all change synchronously.
    EXPECT_FALSE(preferences->isHidden("com.example.a"));
    EXPECT_EQ(rowLetters(), Strings{"b"});
    EXPECT_EQ(privacyClient, std::vector<bool>{false});
    runUntilIdle();
    ASSERT_GT(passes().size(), passesBefore);
    // The pass the removal causes runs only once the queue is idle, and its reason is the
    // preference change.
    EXPECT_EQ(passes().back(), "preferences changed");
}

TEST_F(PanelSettingsModelTest, RowsNameOwnersAndSayWhatTheCaptionNeeds) {
    makeModel({26, 4},
              WorldBuilder()
                  .app(AppBuilder("com.example.tunewell", "tunewell").agent().items(1))
                  .app(AppBuilder("com.example.notes", "Notes").agent().items(1))
                  .app(AppBuilder("com.example.drop", "WeatherDrop").agent().notRunning()),
              {"com.example.tunewell", "com.example.notes", "com.example.drop"});
    // The padded label checks trimming. Its case differs from the app's own name "tunewell", so
    // the real name is still shown.
    preferences->setPanelLabel("  Tunewell ", "com.example.tunewell");
    // Two system ids are added to the main record's entries. Only one of them is known to the tile
    // table.
    preferences->editPanelConfig([](PanelConfig& config) {
        for (Ombrix& record : config.ombrixs) {
            if (record.id == Ombrix::kMainID) {
                record.entries.push_back("system:sound");
                record.entries.push_back("system:nothing");
            }
        }
    });
    // Only tunewell and notes publish items. WeatherDrop is set up as not running.
    publish({item("com.example.tunewell"), item("com.example.notes")});
    // The bar order knows only notes, which decides which rows are position-unknown under the menu
    // bar sort.
    barOrder->record({"com.example.notes"});
    runUntilIdle();

    EXPECT_EQ(rowIDs(),
              (Strings{"com.example.notes", "system:sound", "com.example.tunewell", "com.example.drop"}))
        << "no row for a system id the table does not know";
    // The label is trimmed; the own name differs only in case and still shows.
    EXPECT_EQ(row("com.example.tunewell").name, "Tunewell");
    EXPECT_EQ(row("com.example.tunewell").realName, "tunewell");
    // Notes has no label, so there is no second name to show.
    EXPECT_EQ(row("com.example.notes").realName, std::nullopt);
    // Not in the catalog: named by its bundle and not running.
    EXPECT_EQ(row("com.example.drop").name, "WeatherDrop");
    EXPECT_FALSE(row("com.example.drop").isRunning);
    EXPECT_TRUE(row("com.example.notes").isRunning);
    // A system item: its tile, and counted as running.
    const PanelSettingsModel::Row& sound = row("system:sound");
    EXPECT_TRUE(sound.isRunning);
    // A system row's icon is the picture its tile draws, not an app icon.
    EXPECT_EQ(sound.icon,
              SystemItemTile::tile("system:sound")->image(*tilePictures, *world->platform().symbols, 20, 2));
    for (const PanelSettingsModel::Row& each : model->rows()) {
        EXPECT_FALSE(each.isPositionUnknown) << each.id << ": only under the menu bar sort";
    }

    // Under the menu bar sort, only ids the recorded bar order contains have a known position.
    // Tunewell and the system item are outside it.
    model->setSort(PanelSort::menuBar);
    EXPECT_FALSE(row("com.example.notes").isPositionUnknown);
    EXPECT_TRUE(row("com.example.tunewell").isPositionUnknown);
    EXPECT_TRUE(row("system:sound").isPositionUnknown);
}

// appIcon keeps one shared picture per path and resizes every picture to kIconSide. It falls back
// to the generic application icon when a path is empty or has no app.
TEST_F(PanelSettingsModelTest, AppIconsAreReadOncePerPathAndAnEmptyOrMissingPathGivesTheGenericIcon) {
    makeLetters({"a"});
    const Strings paths = world->platform().workspace->applicationPaths("com.example.a");
    ASSERT_FALSE(paths.empty());
    const std::string& path = paths.front();
    const std::shared_ptr<const Image> first = model->appIcon(path);
    // Pointer equality proves the second call returned the cached picture rather than reading the
    // file again.
    EXPECT_EQ(model->appIcon(path), first) << "one picture per path";
    const Image generic = world->platform().workspace->genericApplicationIcon();
    // The generic icon is not kIconSide wide, so the size checks below prove that it too is
    // resized.
    ASSERT_NE(generic.pointWidth(), PanelSettingsModel::kIconSide) << "the generic icon comes larger";
    EXPECT_FALSE(first->hasSamePixels(generic));
    // Every picture, the generic one too, is a row's size.
    for (const std::string& shown : {path, std::string(), std::string("/Applications/Nowhere.app")}) {
        SCOPED_TRACE(shown);
        const std::shared_ptr<const Image> icon = model->appIcon(shown);
        // Only the real path gives the app's own pixels. The empty path and the missing app both
        // give the generic ones.
        EXPECT_EQ(icon->hasSamePixels(generic), shown != path);
        EXPECT_EQ(icon->pointWidth(), PanelSettingsModel::kIconSide);
        EXPECT_EQ(icon->pointHeight(), PanelSettingsModel::kIconSide);
    }
}

// previewSlotCount adds up the running hidden owners' published items, the drawn hidden system
// items, and the add cell when it is shown.
TEST_F(PanelSettingsModelTest, PreviewSlotsCountRunningItemsDrawnSystemItemsAndTheAddCell) {
    makeModel({26, 4},
              WorldBuilder()
                  .app(AppBuilder("com.example.a", "A").agent().items(3))
                  .app(AppBuilder("com.example.b", "B").agent().items(2)),
              {});
    preferences->setShowsAddCell(true);
    runUntilIdle();
    // With nothing hidden, the count is just the add cell.
    EXPECT_EQ(model->previewSlotCount(), 1) << "no entries, the add cell";

    preferences->setHidden("com.example.a", true);
    preferences->setHidden("com.example.b", true);
    preferences->setHidden("system:sound", true);
    // Items published by a, b and sound are only counted once those ids are hidden, which is why
    // the setHidden calls come first.
    publish({item("com.example.a", 0), item("com.example.a", 1), item("com.example.a", 2),
             item("com.example.b", 0), item("com.example.b", 1)},
            {{"system:sound", 42}});
    // The sum is 3 items of a, 2 of b, 1 drawn system item and 1 add cell, which is 7.
    EXPECT_EQ(model->previewSlotCount(), 3 + 2 + 1 + 1);

    world->quit("com.example.b");
    // b has quit and sound is no longer published. Together with the add cell switched off, only
    // a's 3 items remain.
    publish({item("com.example.a", 0), item("com.example.a", 1), item("com.example.a", 2)});
    model->setShowsAddCell(false);
    EXPECT_EQ(model->previewSlotCount(), 3) << "a quit app and an undrawn system item add nothing";
}

// On macOS 27 a system item counts only while hiding is active, while the item is in the ledger,
// while it is not excluded, and while the panel shows items macOS hides.
TEST_F(PanelSettingsModelTest, OnMacOS27SystemItemsCountOnlyWhileHidingIsActiveAndTheirGateAllows) {
    makeModel({27, 1}, WorldBuilder().app(AppBuilder("com.apple.MenuBarAgent", "MenuBarAgent").agent()), {});
    SystemItemLedger ledger;
    // Both ledger entries are empty. Only focus ends up counted once hiding is active.
    ledger.entries["system:focus"] = {};
    ledger.entries["system:wifi"] = {};
    systemItems->setLedger(ledger);
    preferences->setShowsAddCell(false);
    runUntilIdle();
    // Before activate() no system item counts, even though the ledger has entries.
    EXPECT_EQ(model->previewSlotCount(), 0) << "hiding is not active";

    activate();
    runUntilIdle();
    EXPECT_EQ(model->previewSlotCount(), 1) << "focus, which macOS hides; Wi-Fi is not in the held target";

    // Excluding the one counted item brings the count back to 0.
    preferences->setSystemItemsPanelExcluded({"system:focus"});
    runUntilIdle();
    EXPECT_EQ(model->previewSlotCount(), 0) << "excluded";
    preferences->setSystemItemsPanelExcluded({});
    // The exclusion is cleared first, so only this switch explains the second 0.
    preferences->setSystemItemsPanelShowsHidden(false);
    runUntilIdle();
    EXPECT_EQ(model->previewSlotCount(), 0) << "the panel shows no item macOS hides";
}

// previewPlan is static, so no fixture is needed. At the medium cell size one column is 52 points
// and each further column adds 40: 3 columns give 132, 5 give 212, 8 give 332.
TEST(PanelSettingsPreviewPlanTest, PlansTheMainPanelForTheCountedSlots) {
    const auto layout = [](PanelStyle style, PanelOverflow overflow, std::optional<GridShape> fixed) {
        LayoutChoice choice;
        choice.style = style;
        choice.overflow = overflow;
        choice.fixedGrid = fixed;
        choice.cellSize = PanelCellSize::medium;
        return choice;
    };
    const PanelStyle grid = PanelStyle::grid;
    const PanelOverflow vertical = PanelOverflow::scrollVertical;
    const struct {
        const char* name;
        int64_t count;
        LayoutChoice layout;
        PanelGridPlan::Shape shape;
        Overflow overflow;
        int64_t pages;
        double pageBar;
        // The pages case is 22 points taller than scrolling (274 against 252), which is its page
        // bar.
        Size size;
    } cases[] = {
        {"no slots", 0, layout(grid, vertical, {}), {1, 1}, Overflow::none(), 1, 0, {52, 52}},
        {"seven slots", 7, layout(grid, vertical, {}), {3, 3}, Overflow::none(), 1, 0, {132, 132}},
        {"forty in pages",
         40,
         layout(grid, PanelOverflow::pages, {}),
         {5, 6},
         Overflow::pages(PanelAxis::horizontal),
         2,
         22,
         {212, 274}},
        {"forty scrolling",
         40,
         layout(grid, vertical, {}),
         {5, 6},
         Overflow::scrollVertical(),
         1,
         0,
         {212, 252}},
        {"fixed 9 × 0",
         3,
         layout(grid, vertical, GridShape{9, 0}),
         {8, 1},
         Overflow::none(),
         1,
         0,
         {332, 52}},
        {"a list of 25",
         25,
         layout(PanelStyle::list, vertical, GridShape{3, 3}),
         {1, 10},
         Overflow::scrollVertical(),
         1,
         0,
         {260, 310}},
        {"a short list",
         0,
         layout(PanelStyle::list, vertical, {}),
         {1, 1},
         Overflow::none(),
         1,
         0,
         {260, 40}},
    };
    // A list is 260 wide and 40 tall for one row, plus 30 for each further row up to 10 rows
    // (310). Its fixed grid is ignored.
    for (const auto& c : cases) {
        const PanelGridPlan plan = PanelSettingsModel::previewPlan(c.count, c.layout);
        EXPECT_EQ(plan.shape, c.shape) << c.name;
        EXPECT_EQ(plan.overflow, c.overflow) << c.name;
        EXPECT_EQ(plan.pageCount, c.pages) << c.name;
        EXPECT_EQ(plan.pageBar, c.pageBar) << c.name;
        EXPECT_EQ(plan.size, c.size) << c.name;
        // The preview never reserves a search band in any case.
        EXPECT_EQ(plan.searchBand, 0) << c.name;
    }

    const struct {
        int64_t count;
        GridShape shape;
    } automatic[] = {{-2, {1, 1}}, {0, {1, 1}}, {1, {1, 1}}, {2, {2, 1}}, {5, {3, 2}}, {40, {5, 6}}};
    for (const auto& c : automatic) {
        EXPECT_EQ(PanelSettingsModel::automaticShape(c.count), c.shape) << c.count;
    }
}

// Layout setters write to the document's layout unless the main record has a layout of its own, in
// which case they write only there.
TEST_F(PanelSettingsModelTest, LayoutWritesGoToTheMainRecordsOwnLayoutOnlyWhenItHasOne) {
    makeLetters({"a"});
    // 12 × -3 is stored as 8 × 1, so columns are capped at 8 and rows raised to at least 1.
    model->setFixedGrid(GridShape{12, -3});
    EXPECT_EQ(preferences->panelConfig().layout.fixedGrid, (GridShape{8, 1}));
    EXPECT_EQ(mainRecord().layout, std::nullopt) << "never makes a record's own layout";
    model->setFixedGrid(std::nullopt);
    EXPECT_EQ(preferences->panelConfig().layout.fixedGrid, std::nullopt);

    // Giving the main record its own layout redirects every later layout write to it.
    preferences->editPanelConfig([](PanelConfig& config) {
        for (Ombrix& record : config.ombrixs) {
            if (record.id == Ombrix::kMainID) {
                record.layout = LayoutChoice{};
            }
        }
    });
    // This snapshot proves that none of the five writes below touch the document's layout.
    const LayoutChoice documents = preferences->panelConfig().layout;
    model->setStyle(PanelStyle::list);
    model->setOverflow(PanelOverflow::pages);
    model->setPageAxis(PanelAxis::vertical);
    model->setCellSize(PanelCellSize::large);
    model->setFixedGrid(GridShape{4, 5});
    ASSERT_TRUE(mainRecord().layout);
    const LayoutChoice own = *mainRecord().layout;
    EXPECT_EQ(own.style, PanelStyle::list);
    EXPECT_EQ(own.overflow, PanelOverflow::pages);
    EXPECT_EQ(own.pageAxis, PanelAxis::vertical);
    EXPECT_EQ(own.cellSize, PanelCellSize::large);
    EXPECT_EQ(own.fixedGrid, (GridShape{4, 5}));
    EXPECT_EQ(preferences->panelConfig().layout, documents);
    EXPECT_EQ(model->previewPlan().style, PanelStyle::list) << "the preview plans the layout in force";
}

// Rebuilds are coalesced on the queue: one write, or any number of changes before the queue runs,
// gives exactly one generation step.
TEST_F(PanelSettingsModelTest, AWriteOrABurstOfChangesCostsOneRebuild) {
    makeModel({26, 4},
              WorldBuilder()
                  .app(AppBuilder("com.example.a", "A").agent().items(1))
                  .app(AppBuilder("com.example.b", "B").agent().items(1)),
              {"com.example.a", "com.example.b"});
    runUntilIdle();
    int64_t generation = model->observationGeneration();
    // The write's own preference notification must not add a second rebuild.
    model->setShowsAddCell(true);
    runUntilIdle();
    EXPECT_EQ(model->observationGeneration(), generation + 1) << "the write's own rebuild only";
    EXPECT_EQ(model->previewSlotCount(), 1);

    generation = model->observationGeneration();
    // Two bar order changes arrive before the queue runs and merge into one rebuild.
    barOrder->record({"com.example.a"});
    barOrder->record({"com.example.b", "com.example.a"});
    runUntilIdle();
    EXPECT_EQ(model->observationGeneration(), generation + 1) << "two changes before the task";

    // A change the model did not write reaches the rows.
    generation = model->observationGeneration();
    // The unhide comes straight from the preferences, not from the model, and still removes b's
    // row after one rebuild.
    preferences->setHidden("com.example.b", false);
    runUntilIdle();
    EXPECT_EQ(rowLetters(), Strings{"a"});
    EXPECT_EQ(model->observationGeneration(), generation + 1);
}

}  // namespace panel_settings_model_test
}  // namespace
}  // namespace ombrix
