/*
 * Tests PanelViewModel over the simulated world of the PanelModelTest fixture: which hidden owners
 * and items become cells on each macOS version, how pictures are fitted, notification dots, the
 * single rebuild a turn after each observed input, how focus survives rebuilds, and opening cells.
 * Most tests build the model with makeModel, write preferences, publish snapshots of menu bar
 * items and run the loop until idle before reading orderedCells or cellKeys, whose entries take
 * forms such as owner/idx:N or owner/id:identifier. Expectations that differ by version are chosen
 * through OSVersionFlags rather than by comparing version numbers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "menubar/os_version_flags.h"
#include "panel/overflow_panel_view.h"
#include "panel_model_fixture.h"
#include "runtime/observation.h"

namespace ombrix {
namespace {
namespace panel_view_model_test {

using Cell = PanelViewModel::Cell;
using Version = OSVersion;

// Two versions below 27 and one at 27; tests that loop over them ask OSVersionFlags which
// expectation each version gets.
const Version kVersions[] = {{15, 4}, {26, 4}, {27, 1}};

std::string name(Version version) {
    // Only the major number is printed, so {26, 4} labels a failure as "macOS 26".
    return "macOS " + std::to_string(version.major);
}

// `count` running agent apps of `items` items each on macOS 27, "com.example.app00" …, all hidden, with the
// model built over them; answers their identifiers in order.
std::vector<std::string> makeHiddenAppsOn27(PanelModelTest& test, int count, int items) {
    WorldBuilder builder;
    builder.display(1000, 800);
    std::vector<std::string> apps;
    for (int i = 0; i < count; ++i) {
        // The two-digit padding sorts app07 before app10, so tests that sort cell keys can compare
        // them with lists built in index order, for counts up to 100.
        apps.push_back(fmt::format("com.example.app{:02}", i));
        builder.app(AppBuilder(apps.back(), fmt::format("App {:02}", i)).agent().items(items));
    }
    // The model exists before the hidden owners are written, so that write reaches it as an
    // observed input and takes effect once the loop runs.
    test.makeModel({27, 1}, builder);
    test.preferences->setHiddenOwnerIDs(std::set<std::string>(apps.begin(), apps.end()));
    return apps;
}

// `id`'s item at `index` as read with the Accessibility identifier `identifier`, drawn at `x` when given.
MenuBarItem listedItem(const PanelModelTest& test, const std::string& id, const std::string& identifier,
                       int64_t index, std::optional<double> x = std::nullopt) {
    MenuBarItem read = test.item(id, index, x);
    read.axIdentifier = identifier;
    // Rebuilding the key from the identifier makes the cells of these items report keys ending in
    // "/id:main" rather than "/idx:0".
    read.id = MenuBarItemKey::discriminated(id, identifier, index);
    return read;
}

TEST_F(PanelModelTest, CellsAreTheFirstItemOfEachKeyOfLivingHiddenOwners) {
    makeModel({26, 4}, WorldBuilder()
                           .display(1000, 800)
                           .app(AppBuilder("com.example.a", "A").agent().items(1))
                           .app(AppBuilder("com.example.b", "B").agent().items(1))
                           .app(AppBuilder("com.example.gone", "Gone").agent().items(1)));
    // Quitting before publishing leaves the catalog item below carrying a pid that no longer runs.
    const pid_t gone = pid("com.example.gone");
    world->quit(gone);
    // Of these five hidden owners only a and the EPERM owner end up with cells; the quit app, the
    // owner with pid 0 and the model's own process get none, and b gets none because it is not
    // hidden.
    preferences->setHiddenOwnerIDs({"com.example.a", "com.example.gone", "com.example.eperm",
                                    "com.example.nopid", "com.velmorn.ombrix"});
    // The copy keeps a's key, com.example.a/idx:0, and only gains a title, so the last check can
    // tell which of the two items became the cell.
    MenuBarItem repeat = item("com.example.a");
    repeat.title = "second";
    publish({item("com.example.a"), repeat, item("com.example.b"),
             catalogItem("com.example.gone", gone, 0, 300.0),
             // The window server's pid answers EPERM: alive, though not ours to signal.
             catalogItem("com.example.eperm", 151, 0, 400.0),
             // An item without a known pid: a probe of pid 0 addresses a process group and succeeds.
             catalogItem("com.example.nopid", 0, 0, 500.0),
             catalogItem("com.velmorn.ombrix", world->ownPID(), 0, 600.0)});
    EXPECT_EQ(cellKeys(), (std::vector<std::string>{"com.example.a/idx:0", "com.example.eperm/idx:0"}));
    EXPECT_FALSE(model->orderedCells()[0].item.title) << "the first item of a key wins";
}

TEST_F(PanelModelTest, SpotlightsOldOwnerIsNoChoiceFromMacOS27) {
    for (Version version : kVersions) {
        makeModel(version,
                  WorldBuilder().display(1000, 800).app(AppBuilder("com.apple.campo", "Spotlight").agent()));
        // The preference and the item's bundle ID share this mixed case while the world's app is
        // registered in lower case; below 27 the owner still yields one cell.
        preferences->setHiddenOwnerIDs({"COM.apple.Campo"});
        MenuBarItem spotlight = item("com.apple.campo");
        spotlight.owner.bundleID = "COM.apple.Campo";
        publish({spotlight});
        // The flag, not the major number, decides the branch, so the test follows however
        // OSVersionFlags classes each entry of kVersions.
        const bool on27 = OSVersionFlags(version).usesRestrictionService();
        EXPECT_EQ(model->orderedCells().size(), on27 ? 0u : 1u) << name(version);
        if (on27) {
            // The empty state reads the same filtered owners: nothing is chosen, rather than a hidden app
            // that does not run.
            ASSERT_TRUE(model->emptyState()) << name(version);
            EXPECT_EQ(model->emptyState()->kind, PanelViewModel::EmptyState::Kind::nothingConfigured);
        }
    }
}

TEST_F(PanelModelTest, OnMacOS27UndrawnAppsOutsideApplicationsShowWhileHidingIsActive) {
    makeModel({27, 1}, WorldBuilder()
                           .display(1000, 800)
                           .app(AppBuilder("com.example.a", "A").agent().items(1))
                           .app(AppBuilder("com.example.tool", "Tool").agent().items(2)));
    preferences->setHiddenOwnerIDs({"com.example.a"});
    // The tool is not a hidden owner; its item 0 has no drawn position and item 1 is drawn at x
    // 300, both installed outside Applications.
    const MenuBarItem undrawn = item("com.example.tool", 0, std::nullopt, InstallLocation::outside);
    const MenuBarItem drawn = item("com.example.tool", 1, 300.0, InstallLocation::outside);
    publish({item("com.example.a"), undrawn, drawn});
    EXPECT_EQ(cellKeys(), std::vector<std::string>{"com.example.a/idx:0"}) << "hiding is not active";

    activate();
    runUntilIdle();
    // Once hiding is active the undrawn tool item joins as a second cell, while the drawn one
    // stays out.
    EXPECT_EQ(cellKeys(), (std::vector<std::string>{"com.example.a/idx:0", "com.example.tool/idx:0"}));
    // The tool's cell is collateral and cannot be revealed, unlike a's cell, which the person hid.
    const Cell& tool = model->orderedCells()[1];
    EXPECT_TRUE(tool.isCollateral);
    EXPECT_FALSE(tool.canReveal);
    EXPECT_EQ(tool.textInput().hiddenBy, PanelHiddenBy::macOSOutsideApplications);
    EXPECT_TRUE(model->orderedCells()[0].canReveal);
}

TEST_F(PanelModelTest, OnMacOS27AnAppMacOSDoesNotDrawHasOneCellPlusOnePerRememberedItemItNoLongerLists) {
    // 30 hidden apps of two items each; the first phase only ever publishes item "main".
    const std::vector<std::string> apps = makeHiddenAppsOn27(*this, 30, 2);
    const std::set<std::string> hidden(apps.begin(), apps.end());
    // Apps 0 to 9 were once drawn with their item "main"; the others never were. Now macOS draws none,
    // and each lists "main" through Accessibility.
    std::vector<MenuBarItem> once;
    for (int i = 0; i < 10; ++i) {
        once.push_back(listedItem(*this, apps[i], "main", 0, 100.0 + 30 * i));
    }
    // These ten readings carry drawn x positions, 30 points apart, and this is what later counts
    // as having been drawn.
    publish(once);
    std::vector<MenuBarItem> now;
    for (const std::string& id : apps) {
        now.push_back(listedItem(*this, id, "main", 0));
    }
    // The second reading draws nothing, so all 30 apps are undrawn; apps 0 to 9 still list the
    // remembered "main", which therefore adds no extra cell.
    publish(now);
    activate(hidden);
    runUntilIdle();
    std::vector<std::string> expected;
    for (const std::string& id : apps) {
        expected.push_back(id + "/id:main");
    }
    std::vector<std::string> keys = cellKeys();
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, expected);
    // The status line counts apps while the accessibility label counts cells; both are 30 here
    // because each app has exactly one cell.
    EXPECT_EQ(controller->statusLine(false), "Hiding 30 apps");
    EXPECT_EQ(OverflowPanelView::accessibilityLabel(*model), "Ombrix, 30 hidden items");

    // Apps 0 to 4 are drawn once more with a second item, "extra", which they then stop listing: each
    // gets one cell for it.
    std::vector<MenuBarItem> twice;
    for (int i = 0; i < 5; ++i) {
        // At 60 points per app, "main" sits at 100 + 60i and "extra" 30 points to its right, so
        // app 4's "extra" is at 370 and no two items overlap.
        twice.push_back(listedItem(*this, apps[i], "main", 0, 100.0 + 60 * i));
        twice.push_back(listedItem(*this, apps[i], "extra", 1, 130.0 + 60 * i));
    }
    publish(twice);
    // Publishing the undrawn reading again drops "extra" from the list of apps 0 to 4.
    publish(now);
    for (int i = 0; i < 5; ++i) {
        expected.push_back(apps[i] + "/id:extra");
    }
    std::sort(expected.begin(), expected.end());
    keys = cellKeys();
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, expected);
    // 30 "main" cells plus 5 "extra" cells give 35, while the app count stays 30.
    EXPECT_EQ(OverflowPanelView::accessibilityLabel(*model), "Ombrix, 35 hidden items");
}

TEST_F(PanelModelTest, OnMacOS27EachAppMacOSNeitherDrawsNorRemembersHasOneCellWhetherOrNotItListsAnItem) {
    constexpr int kApps = 30;
    // One item per app, all 30 hidden.
    const std::vector<std::string> apps = makeHiddenAppsOn27(*this, kApps, 1);
    const std::set<std::string> hidden(apps.begin(), apps.end());
    // macOS never drew any of them, so nothing is remembered of their items. All were listed once; now
    // the first half still list their item and the others list nothing.
    std::vector<MenuBarItem> all;
    std::vector<MenuBarItem> half;
    for (int i = 0; i < kApps; ++i) {
        const MenuBarItem listed = listedItem(*this, apps[i], "main", 0);
        all.push_back(listed);
        if (i < kApps / 2) {
            half.push_back(listed);
        }
    }
    publish(all);
    // The second reading lists "main" only for apps 0 to 14; none is ever drawn.
    publish(half);
    activate(hidden);
    runUntilIdle();
    std::vector<std::string> keys = cellKeys();
    std::sort(keys.begin(), keys.end());
    std::vector<std::string> expected;
    for (int i = 0; i < kApps; ++i) {
        // With kApps / 2 = 15, app14 keys as com.example.app14/id:main and app15 as
        // com.example.app15/idx:0; thanks to the padding this list is already sorted, so it is
        // compared without sorting.
        expected.push_back(apps[i] + (i < kApps / 2 ? "/id:main" : "/idx:0"));
    }
    EXPECT_EQ(keys, expected);
    // Listing or not, each app counts once: 30 apps and 30 cells.
    EXPECT_EQ(controller->statusLine(false), "Hiding 30 apps");
    EXPECT_EQ(OverflowPanelView::accessibilityLabel(*model), "Ombrix, 30 hidden items");
}

TEST_F(PanelModelTest, BelowMacOS27HiddenSystemItemsBecomeSystemCells) {
    // From 26.6 on the person may hide Sound.
    makeModel({26, 6},
              WorldBuilder().display(1000, 800).app(AppBuilder("com.example.a", "A").agent().items(1)));
    // No owner is hidden, so the single cell can only come from the hidden Sound item.
    publishHiddenSound();
    ASSERT_EQ(model->orderedCells().size(), 1u);
    const Cell& cell = model->orderedCells()[0];
    EXPECT_EQ(cell.ownerID, "system:sound");
    EXPECT_EQ(cell.name, "Sound");
    EXPECT_EQ(cell.tile, SystemItemTile::tile("system:sound"));
    EXPECT_FALSE(cell.canRename);
    EXPECT_EQ(cell.imageSize, (Size{22, 22}));
    EXPECT_EQ(cell.textInput().hiddenBy, PanelHiddenBy::person);
}

TEST_F(PanelModelTest, BelowMacOS27TheHeldTargetNamesTheSystemItemsItKeepsHidden) {
    makeModel({26, 6},
              WorldBuilder().display(1000, 800).app(AppBuilder("com.example.a", "A").agent().items(1)));
    mechanism->holdsAnything = true;
    const pid_t controlCenter = *world->pidOf("com.apple.controlcenter");
    // An icon the system item table cannot classify by itself (no Accessibility identifier): only the
    // divider's layout, which the held target read, says it is Sound.
    MenuBarItem sound = catalogItem("com.apple.controlcenter", controlCenter, 3, 300.0);
    MenuBarSnapshot snapshot = reading({item("com.example.a", 0, 200.0), sound});
    SeparatorLayout layout;
    layout.separator = Rect(500, 0, 10, 24);
    layout.chevron = Rect(900, 0, 22, 24);
    for (const MenuBarItem& read : snapshot.items) {
        // The layout names each item's owner: the Control Center pid maps to system:sound and any
        // other item to its bundle ID, and this is what classifies Sound.
        const std::string owner = read.pid == controlCenter ? "system:sound" : *read.owner.bundleID;
        layout.items.push_back(SeparatorLayout::Item{read.id.description(), owner, *read.drawnFrame, false,
                                                     false, false, std::nullopt});
    }
    snapshot.separatorLayout = layout;
    snapshot.unitWindowIDs["system:sound"] = 42;
    preferences->setHidden("com.example.a", true);
    preferences->setHiddenSystemItemIDs({"system:sound"});
    // Every reading, the scans after each apply included, finds the same bar.
    for (int i = 0; i < 8; ++i) {
        readings->script.push_back(snapshot);
    }
    // The scan and the idle run load the first scripted reading into the catalog before the
    // controller starts.
    catalog->requestScan("test", false);
    runUntilIdle();
    start();
    // Only Sound's item key is in the held set, though a is hidden as well.
    ASSERT_EQ(controller->heldHiddenItemKeys(), std::set<std::string>{sound.id.description()});
    // Rebuilt by hand so the model picks up the held keys before its cells are read.
    model->rebuild();
    // Sound's cell keeps the item's own key but takes the owner ID system:sound.
    ASSERT_EQ(cellKeys(), (std::vector<std::string>{"com.example.a/idx:0", sound.id.description()}));
    EXPECT_EQ(model->orderedCells()[1].ownerID, "system:sound");
}

TEST_F(PanelModelTest, OnMacOS27TheLedgersItemsMacOSHidesShowAsCollateralUntilExcluded) {
    makeModel({27, 1}, WorldBuilder().display(1000, 800).app(
                           AppBuilder("com.apple.MenuBarAgent", "MenuBarAgent").agent()));
    SystemItemLedger ledger;
    ledger.entries["system:focus"] = {};
    // system:nothing gets no cell below, so a ledger entry alone does not make one.
    ledger.entries["system:nothing"] = {};
    systemItems->setLedger(ledger);
    runUntilIdle();
    EXPECT_TRUE(model->orderedCells().empty()) << "hiding is not active";

    activate();
    runUntilIdle();
    // After activation exactly one cell appears, for focus.
    ASSERT_EQ(model->orderedCells().size(), 1u);
    const Cell& focus = model->orderedCells()[0];
    EXPECT_EQ(focus.ownerID, "system:focus");
    EXPECT_EQ(focus.item.pid, *world->pidOf("com.apple.MenuBarAgent")) << "a stand-in of the agent's";
    EXPECT_TRUE(focus.isCollateral);
    EXPECT_TRUE(focus.isTemplateImage);
    // The picture fits within the 22-point icon width.
    EXPECT_LE(focus.imageSize.width, 22);
    EXPECT_EQ(focus.textInput().hiddenBy, PanelHiddenBy::macOSSystemItem);

    // Excluding takes effect without running the loop and is written to preferences.
    model->excludeFromPanel("system:focus");
    EXPECT_TRUE(model->orderedCells().empty());
    EXPECT_TRUE(preferences->systemItemsPanelExcluded().contains("system:focus"));
}

TEST_F(PanelModelTest, OnMacOS27TheLedgersHideableItemsShowOnlyWhileTheHeldTargetOmitsThem) {
    makeModel({27, 1}, WorldBuilder()
                           .display(1000, 800)
                           .app(AppBuilder("com.apple.MenuBarAgent", "MenuBarAgent").agent())
                           .app(AppBuilder("com.example.a", "A").agent().items(1)));
    SystemItemLedger ledger;
    ledger.entries["system:wifi"] = {};
    ledger.entries["system:battery"] = {};
    systemItems->setLedger(ledger);
    preferences->setHidden("com.example.a", true);
    // Only wifi is hidden by the person; battery is in the ledger but not chosen.
    preferences->setHiddenSystemItemIDs({"system:wifi"});
    publish({item("com.example.a")});
    start();
    ASSERT_EQ(controller->state().kind, HidingController::State::Kind::active);
    ASSERT_TRUE(controller->heldTarget());
    // The held target omits exactly wifi, and that omission is what lets wifi show in the panel.
    ASSERT_EQ(controller->heldTarget()->omittedUnitIDs, std::set<std::string>{"system:wifi"});
    runUntilIdle();
    // Battery may be hidden too, but the person did not: the held target keeps it in the bar.
    EXPECT_EQ(cellKeys(), (std::vector<std::string>{"com.example.a/idx:0",
                                                    "com.apple.MenuBarAgent/id:com.apple.menuextra.wifi"}));
    ASSERT_EQ(model->orderedCells().size(), 2u);
    // Wifi's cell is keyed by the agent's bundle ID and its Accessibility identifier, yet its
    // owner ID is system:wifi.
    const Cell& wifi = model->orderedCells()[1];
    EXPECT_EQ(wifi.ownerID, "system:wifi");
    // Because the person hid wifi, its cell is neither collateral nor attributed to macOS.
    EXPECT_FALSE(wifi.isCollateral);
    EXPECT_EQ(wifi.tile, SystemItemTile::tile("system:wifi"));
    EXPECT_EQ(wifi.textInput().hiddenBy, PanelHiddenBy::person);
}

TEST(PanelPictureSizeTest, PicturesFitBothBudgetsAndGrowByAtMostTheCap) {
    // A default LayoutChoice is the medium grid that the case names refer to.
    LayoutChoice medium;
    LayoutChoice large;
    large.cellSize = PanelCellSize::large;
    LayoutChoice list;
    list.style = PanelStyle::list;
    const struct {
        const char* name;
        LayoutChoice layout;
        Size natural;
        Size expected;
    } cases[] = {
        {"wider than the budget shrinks by width", medium, Size{64, 16}, Size{32, 8}},
        {"taller than the icon shrinks by height", medium, Size{11, 44}, Size{5.5, 22}},
        {"small in a large grid grows by 1.25", large, Size{16, 16}, Size{20, 20}},
        {"small in a medium grid keeps its size", medium, Size{16, 16}, Size{16, 16}},
        {"zero width is a square", medium, Size{0, 16}, Size{22, 22}},
        {"infinite height is a square", list, Size{16, INFINITY}, Size{20, 20}},
    };
    // Worked through the cases: medium allows 32 points of width and 22 of height, so 64x16 and
    // 11x44 both halve; a large grid lets 16x16 grow by the 1.25 cap to 20x20 while medium keeps
    // it; a zero or infinite side gives a square of the icon height, 22 in medium and 20 in the
    // list.
    for (const auto& c : cases) {
        const PanelViewModel::PointSizes sizes = PanelViewModel::pointSizes(c.layout);
        EXPECT_EQ(PanelViewModel::fittedSize(c.natural, sizes, sizes.scaleCap), c.expected) << c.name;
    }
}

TEST_F(PanelModelTest, NotificationDotsFollowTheSettingAndSkipOwnersWithDotsOff) {
    makeModel({26, 4}, WorldBuilder()
                           .display(1000, 800)
                           .app(AppBuilder("com.example.a", "A").agent().items(1))
                           .app(AppBuilder("com.example.b", "B").agent().items(1)));
    preferences->setHiddenOwnerIDs({"com.example.a", "com.example.b"});
    // Dots are turned off only for b, before any badge arrives.
    preferences->setShowsDot(false, "com.example.b");
    publish({item("com.example.a"), item("com.example.b", 0, 200.0)});
    // Both owners get a badge, 3 for a and 1 for b, so any difference below comes from the
    // setting.
    notifications->setState("com.example.a",
                            OwnerNotificationState{DockBadge{3, false}, Date(), std::nullopt});
    notifications->setState("com.example.b",
                            OwnerNotificationState{DockBadge{1, false}, Date(), std::nullopt});
    runUntilIdle();
    ASSERT_EQ(model->orderedCells().size(), 2u);
    EXPECT_TRUE(model->orderedCells()[0].hasNotification);
    EXPECT_TRUE(model->orderedCells()[0].showsNotificationDot);
    EXPECT_FALSE(model->orderedCells()[1].hasNotification) << "dots off";
    EXPECT_FALSE(model->showsNotifications("com.example.b"));
    EXPECT_TRUE(model->showsNotifications("com.example.a"));
}

TEST_F(PanelModelTest, APreviewsSampleDotGoesToTheFirstAppCell) {
    makeModel({26, 4},
              WorldBuilder().display(1000, 800).app(AppBuilder("com.example.a", "A").agent().items(2)));
    preferences->setHiddenOwnerIDs({"com.example.a"});
    publish({item("com.example.a", 0), item("com.example.a", 1, 200.0)});
    // Read-only with a sample dot; rebuilt by hand so both flags apply at once.
    model->setReadOnly(true);
    model->setShowsSampleDot(true);
    model->rebuild();
    ASSERT_EQ(model->orderedCells().size(), 2u);
    // Only the first app cell carries the sample dot, though both cells belong to the same app.
    EXPECT_TRUE(model->orderedCells()[0].showsNotificationDot);
    EXPECT_FALSE(model->orderedCells()[1].showsNotificationDot);
}

// ---- the input observation

TEST_F(PanelModelTest, EachObservedInputRebuildsOnceATurnLater) {
    for (Version version : kVersions) {
        // Which system item input is observed depends on the version: hidden system items only
        // while the separator mechanism is in use, the ledger only otherwise, and bar order under
        // the default alphabetical sort never.
        const bool below27 = OSVersionFlags(version).usesSeparatorMechanism();
        const struct {
            const char* name;
            std::function<void(PanelModelTest&)> write;
            bool rebuilds;
        } cases[] = {
            {"hidden owners", [](PanelModelTest& t) { t.preferences->setHiddenOwnerIDs({"com.example.a"}); },
             true},
            {"icon source",
             [](PanelModelTest& t) { t.preferences->setPanelIconSource(PanelIconSource::appIcon); }, true},
            {"hiding state", [](PanelModelTest& t) { t.activate(); }, true},
            {"snapshot", [](PanelModelTest& t) { t.publishLater({}); }, true},
            {"notification states",
             [](PanelModelTest& t) { t.notifications->setState("x", OwnerNotificationState{}); }, true},
            {"hidden system items",
             [](PanelModelTest& t) { t.preferences->setHiddenSystemItemIDs({"system:sound"}); }, below27},
            {"the system item ledger",
             [](PanelModelTest& t) {
                 SystemItemLedger ledger;
                 ledger.entries["system:focus"] = {};
                 t.systemItems->setLedger(ledger);
             },
             !below27},
            {"bar order under the alphabetical sort", [](PanelModelTest& t) { t.barOrder->setOrder({"x"}); },
             false},
        };
        for (const auto& c : cases) {
            // A fresh model per case keeps each generation count to that case's single write.
            makeModel(version, WorldBuilder().display(1000, 800));
            const int64_t before = model->observationGeneration();
            c.write(*this);
            if (c.rebuilds) {
                // Checked straight after the write: the rebuild must not run inline but wait for
                // the next turn.
                EXPECT_EQ(model->observationGeneration(), before)
                    << name(version) << ", " << c.name << ": not inline";
            }
            runUntilIdle();
            // Exactly one rebuild after the loop runs for observed inputs, and none for the
            // others.
            EXPECT_EQ(model->observationGeneration(), before + (c.rebuilds ? 1 : 0))
                << name(version) << ", " << c.name;
        }
    }
}

TEST_F(PanelModelTest, TheBarOrderIsReadOnlyWhileThePanelSortsByTheMenuBar) {
    makeModel({26, 4}, WorldBuilder().display(1000, 800));
    preferences->setHiddenOwnerIDs({"com.example.a"});
    // Each setting settles first, so the generation count below measures only the bar order write.
    runUntilIdle();
    preferences->setSort(PanelSort::menuBar, PanelViewModel::kMainID);
    runUntilIdle();
    ASSERT_EQ(model->config().ombrix(PanelViewModel::kMainID)->sort, PanelSort::menuBar);
    const int64_t before = model->observationGeneration();
    barOrder->setOrder({"com.example.a"});
    runUntilIdle();
    // Under the menu bar sort, the same write that does nothing under the alphabetical sort causes
    // one rebuild.
    EXPECT_EQ(model->observationGeneration(), before + 1);
}

TEST_F(PanelModelTest, ANotificationAfterANewerRebuildDoesNothing) {
    makeModel({26, 4}, WorldBuilder().display(1000, 800));
    const int64_t before = model->observationGeneration();
    preferences->setHiddenOwnerIDs({"com.example.a"});
    // The inline rebuild already reflects the write; the notification delivered on the next turn
    // adds nothing, so the total is one.
    model->rebuild();
    runUntilIdle();
    EXPECT_EQ(model->observationGeneration(), before + 1);
}

TEST_F(PanelModelTest, AnEqualRebuildNotifiesNobodyAndTheSizeIsReportedOnChange) {
    makeModel({26, 4},
              WorldBuilder().display(1000, 800).app(AppBuilder("com.example.a", "A").agent().items(1)));
    std::vector<Size> sizes;
    Subscription sizeObservation = model->addPreferredSizeObserver([&](Size size) { sizes.push_back(size); });
    preferences->setHiddenOwnerIDs({"com.example.a"});
    publish({item("com.example.a")});
    ASSERT_EQ(sizes.size(), 1u) << "the empty panel's size was reported before anyone listened";
    bool changed = false;
    // Every public output is read under tracking; an equal rebuild must invalidate none of them.
    withObservationTracking(
        [&] {
            (void)model->cells();
            (void)model->orderedCells();
            (void)model->plan();
            (void)model->config();
            (void)model->focusedIndex();
        },
        [&] { changed = true; });
    model->rebuild();
    runUntilIdle();
    EXPECT_FALSE(changed);
    // The size is unchanged, so there is no second report.
    EXPECT_EQ(sizes.size(), 1u);
}

// ---- focus

TEST_F(PanelModelTest, TheFocusFollowsTheAddCellThenTheKeyThenTheNearestSlot) {
    makeModel({26, 4}, WorldBuilder()
                           .display(1000, 800)
                           .app(AppBuilder("com.example.a", "A").agent().items(1))
                           .app(AppBuilder("com.example.b", "B").agent().items(1))
                           .app(AppBuilder("com.example.c", "C").agent().items(1)));
    preferences->setHiddenOwnerIDs({"com.example.a", "com.example.b", "com.example.c"});
    publish({item("com.example.a"), item("com.example.b", 0, 200.0), item("com.example.c", 0, 300.0)});
    ASSERT_TRUE(model->showsAddCell());

    // a, b and c fill slots 0 to 2 and the add cell is slot 3.
    model->setFocusedIndex(3);  // the add cell
    preferences->setHiddenOwnerIDs({"com.example.b", "com.example.c"});
    runUntilIdle();
    // With a gone, the add cell moves to slot 2 and keeps the focus.
    EXPECT_EQ(model->focusedIndex(), 2) << "the add cell keeps the focus";

    // Slots are now b, c and add, so index 1 is C.
    model->setFocusedIndex(1);  // C
    preferences->setHiddenOwnerIDs({"com.example.c"});
    runUntilIdle();
    // With b gone, C moves to slot 0 and the focus follows its key.
    EXPECT_EQ(model->focusedIndex(), 0) << "C keeps the focus by its key";

    preferences->setShowsAddCell(false);
    runUntilIdle();
    model->setFocusedIndex(0);
    // The focus sits on C, the only cell, then C leaves while a and b return: with two slots the
    // focus becomes min(0, 1) = 0.
    preferences->setHiddenOwnerIDs({"com.example.a", "com.example.b"});
    runUntilIdle();
    EXPECT_EQ(model->focusedIndex(), 0) << "a gone cell leaves the focus at min(f, slots - 1)";

    preferences->setHiddenOwnerIDs({});
    runUntilIdle();
    EXPECT_EQ(model->focusedIndex(), std::nullopt) << "no slots, no focus";
}

// ---- opening

TEST_F(PanelModelTest, OpeningClosesThePanelFirstAndReportsTheOutcome) {
    makeModel({26, 4},
              WorldBuilder().display(1000, 800).app(AppBuilder("com.example.a", "A").agent().items(1)));
    preferences->setHiddenOwnerIDs({"com.example.a"});
    publish({item("com.example.a")});
    std::vector<std::string> events;
    Subscription closes = model->addCloseRequestObserver([&] { events.push_back("close"); });
    Subscription failures =
        model->addOpenFailedObserver([&](std::string text) { events.push_back("failed " + text); });
    // The opener's next outcome is scripted as a failure with the text busy.
    opener->outcomes.push_back({PanelViewModel::OpenOutcome::Kind::failed, "busy"});
    model->open(0, PanelViewModel::OpenAction::primary);
    runUntilIdle();
    // The panel is asked to close before the failure is reported.
    EXPECT_EQ(events, (std::vector<std::string>{"close", "failed busy"}));
    EXPECT_EQ(opener->opened, std::vector<std::string>{"com.example.a/idx:0"});

    // With one cell, index 5 is out of range, and read-only mode stops the valid index too, so the
    // opener still has one entry.
    model->open(5, PanelViewModel::OpenAction::primary);
    model->setReadOnly(true);
    model->open(0, PanelViewModel::OpenAction::primary);
    runUntilIdle();
    EXPECT_EQ(opener->opened.size(), 1u) << "outside the cells and read-only: nothing";
}

TEST_F(PanelModelTest, WithTheModelGoneASystemItemStillSendsThePersonToSystemSettings) {
    makeModel({26, 4}, WorldBuilder().display(1000, 800));
    // Control Center's item at index 0, drawn at x 700.
    MenuBarItem sound =
        catalogItem("com.apple.controlcenter", *world->pidOf("com.apple.controlcenter"), 0, 700.0);
    // The opener answers that it cannot open the item.
    opener->outcomes.push_back({PanelViewModel::OpenOutcome::Kind::cannotOpen, "not drawn"});
    int undrawn = 0;
    Subscription observation = model->addUndrawnOpenObserver([&](std::string, bool) { ++undrawn; });
    model->openItem(sound, PanelViewModel::OpenAction::primary);
    // The model is destroyed before the loop delivers the open's outcome.
    model.reset();
    runUntilIdle();
    // No undrawn-open observer fires, yet the Control Center settings URL is still opened.
    EXPECT_EQ(undrawn, 0);
    EXPECT_EQ(world->openedURLs(),
              std::vector<std::string>{MenuBarItemsSettingsView::kControlCenterSettingsURL});
}

}  // namespace panel_view_model_test
}  // namespace
}  // namespace ombrix
