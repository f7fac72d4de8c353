// The Menu Bar Items tab over its list model: the app rows and their switches, the empty lines, the
// System Items section by macOS version, the system switches' reasons, Refresh Icons' texts, the
// introduction, and the placeholder until the object graph exists.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "list_model_fixture.h"
#include "platform/application.h"
#include "runtime/geometry.h"
#include "settings/menubar-items/app_hiding_list_views.h"
#include "settings/menubar-items/menu_bar_items_tab.h"
#include "settings/menubar-items/system_items_section.h"
#include "ui/platform_environment.h"
#include "ui/view_harness.h"

namespace ombrix {
namespace {
namespace menu_bar_items_tab_test {

using Caption = SystemItemRows::Caption;

// Adds view-harness helpers and tab services on top of the list-model fixture, so each test can
// build a model with makeModel and then render one section or the whole tab over it.
class MenuBarItemsTabTest : public AppHidingListModelTest {
protected:
    // The harness is updated once before it is returned, so its view and accessibility trees
    // already exist for the first find or click; any later model change needs another update
    // before it can be seen.
    std::unique_ptr<ui::ViewHarness> show(ui::View view, Size size = {560, 1600}) {
        ui::ViewHarness::Options options;
        options.size = size;
        auto made = std::make_unique<ui::ViewHarness>(std::move(view), options);
        made->update();
        return made;
    }
    // The element labelled `label` that is no static text.
    static std::optional<ui::AccessibilityNode> control(ui::ViewHarness& harness, const std::string& label) {
        // found keeps the first match of a depth-first pre-order walk; once it is set, later
        // matches are ignored, though the walk still visits every node.
        std::optional<ui::AccessibilityNode> found;
        // A std::function is used because the lambda calls itself, which an auto lambda cannot do
        // by name; static text is skipped so the control is returned instead of the visible label
        // carrying the same words.
        const std::function<void(const ui::AccessibilityNode&)> walk =
            [&](const ui::AccessibilityNode& node) {
                if (!found && node.label == label && node.effectiveRole() != "AXStaticText") {
                    found = node;
                }
                for (const ui::AccessibilityNode& child : node.children) {
                    walk(child);
                }
            };
        walk(harness.accessibility());
        return found;
    }
    // Every closure reads the fixture when it is called, not when the services are made, so
    // flipping screenRecording later changes what a section built from these services sees;
    // makeModel hands back the fixture's model so the tab shows the rows the test arranged.
    std::shared_ptr<MenuBarItemsTabServices> tabServices() const {
        auto made = std::make_shared<MenuBarItemsTabServices>();
        made->makeModel = [this] { return model; };
        made->hasEnvironment = [] { return true; };
        made->hiding = [this] { return controller; };
        made->isScreenCaptureGranted = [this] { return screenRecording; };
        made->links = std::make_shared<const MenuBarItemsLinks>(
            MenuBarItemsLinks{world->platform().workspace, world->platform().application, nullptr});
        return made;
    }

    // Read only through isScreenCaptureGranted; true unless a test clears it.
    bool screenRecording = true;
};

// Each case checks the same empty-list line twice, through the rendered section and through the
// static emptyText, so the two cannot drift apart.
TEST_F(MenuBarItemsTabTest, TheAppListSaysWhyItIsEmpty) {
    const struct {
        const char* name;
        std::vector<AppItem> apps;
        std::string search;
        std::string expected;
    } cases[] = {
        {"no app known",
         {},
         "",
         "No menu bar apps found yet. Apps appear here after they put an icon in the menu bar."},
        {"a search matching nothing, trimmed", {kA}, "  zzz \n", "No apps match \u201Czzz\u201D."},
        {"a search typed as a placeholder shows as typed", {kA}, "%@", "No apps match \u201C%@\u201D."},
    };
    // makeModel rebuilds the world for every case, so no search or row carries over between cases.
    for (const auto& c : cases) {
        makeModel(k26, c.apps);
        model->setSearchText(c.search);
        auto list = show(AppHidingListSection{model, false});
        EXPECT_TRUE(list->findText(c.expected)) << c.name;
        EXPECT_EQ(AppHidingListSection::emptyText(*model), c.expected) << c.name;
    }
}

// A switch reads "1" when the app is shown; the fixture's own app gets a row that cannot change,
// and its notice serves as both the tooltip and the accessibility hint.
TEST_F(MenuBarItemsTabTest, AnAppRowsSwitchHidesTheAppAndSaysWhyWhenItCannot) {
    const AppItem own = appItem("com.velmorn.ombrix", "Ombrix");
    makeModel(k26, {kA, own});
    auto list = show(AppHidingListSection{model, false});
    EXPECT_TRUE(list->find("Alpha, running"));
    const std::optional<ui::AccessibilityNode> alpha = control(*list, "Alpha, show in menu bar");
    ASSERT_TRUE(alpha);
    EXPECT_EQ(alpha->value, "1");
    // The click goes to the centre of the switch's accessibility frame; runUntilIdle lets the
    // commit reach the preferences, and the harness must be updated before the switch's value
    // reads "0".
    list->click(alpha->frame.center());
    runUntilIdle();
    EXPECT_TRUE(preferences->isHidden(kA.bundleID));
    list->update();
    EXPECT_EQ(control(*list, "Alpha, show in menu bar")->value, "0");

    // row returns a pointer into model->rows(), so this reference is valid only while the rows
    // stay unchanged.
    const AppHidingListModel::Row& ownRow = *row(own.bundleID);
    ASSERT_FALSE(ownRow.canChange);
    ASSERT_TRUE(ownRow.notice);
    EXPECT_EQ(AppHidingRowView::tooltip(ownRow), *ownRow.notice);
    EXPECT_EQ(control(*list, "Ombrix, show in menu bar")->hint, *ownRow.notice);
    EXPECT_EQ(AppHidingRowView::tooltip(*row(kA.bundleID)),
              "Turn on to show this app's icons in the menu bar again.");
}

// The compact flag drops the search field and the detail line but keeps the running label, checked
// by its accessible name.
TEST_F(MenuBarItemsTabTest, TheCompactListHasNoSearchFieldOrDetail) {
    makeModel(k26, {kA});
    auto full = show(AppHidingList{model, false});
    auto compact = show(AppHidingList{model, true});
    EXPECT_TRUE(full->find("Search apps and system items"));
    EXPECT_FALSE(compact->find("Search apps and system items"));
    const std::string detail = row(kA.bundleID)->detail;
    ASSERT_FALSE(detail.empty());
    EXPECT_TRUE(full->findText(detail));
    EXPECT_FALSE(compact->findText(detail));
    EXPECT_TRUE(compact->find("Alpha, running")) << "the running dot stays";
}

// The pasteboard is put into the harness environment so Command-C writes to the simulated
// pasteboard that world->pasteboardString reads.
TEST_F(MenuBarItemsTabTest, TheDetailLineIsSelectedByADragAndCopiedWithCommandC) {
    makeModel(k26, {kA});
    ui::ViewHarness::Options options;
    options.size = {560, 600};
    options.environment.set(ui::pasteboardKey, world->platform().pasteboard);
    ui::ViewHarness list(AppHidingListSection{model, false}, options);
    list.update();
    const std::string detail = row(kA.bundleID)->detail;
    const std::optional<ui::ViewNode> line = list.findText(detail);
    ASSERT_TRUE(line);
    ASSERT_EQ(line->kind(), "SelectableText");
    // The drag starts one point inside the line's left edge and ends 40 points past its right
    // edge, so the selection covers the whole detail text.
    list.drag(Point{line->frame().minX() + 1, line->frame().midY()},
              Point{line->frame().maxX() + 40, line->frame().midY()});
    EXPECT_TRUE(list.key(8, "c", ModifierFlag::command));
    EXPECT_EQ(world->pasteboardString(), detail);
}

// On k28 no system items apply, so the field is labelled "Search apps"; typing writes the model's
// search text, and clearing the model empties the field after an update, binding both ways.
TEST_F(MenuBarItemsTabTest, TheSearchFieldWritesTheModelAndFollowsIt) {
    makeModel(k28, {kA, kB});
    auto list = show(AppHidingListSection{model, false});
    const std::optional<ui::ViewNode> field = list->find("Search apps");
    ASSERT_TRUE(field) << "without system items the field searches apps";
    list->click(field->frame().center());
    list->type("be");
    runUntilIdle();
    EXPECT_EQ(model->searchText(), "be");
    EXPECT_EQ(rowIDs(), std::vector<std::string>{"com.example.b"});
    model->setSearchText("");
    runUntilIdle();
    list->update();
    EXPECT_EQ(list->find("Search apps")->property("text"), "") << "the model cleared the field";
}

// Each case asserts the expected label is an AXSearchField, that the other label is absent, and
// that both versions show the same short placeholder.
TEST_F(MenuBarItemsTabTest, TheSearchFieldIsTheNativeSearchFieldNamedAfterWhatItSearches) {
    const struct {
        const char* name;
        OSVersion version;
        const char* label;
        const char* notLabel;
    } cases[] = {
        {"with system items", k26, "Search apps and system items", "Search apps"},
        {"without system items", k28, "Search apps", "Search apps and system items"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeModel(c.version, {kA});
        auto list = show(AppHidingListSection{model, false});
        const std::optional<ui::AccessibilityNode> field = control(*list, c.label);
        ASSERT_TRUE(field);
        EXPECT_EQ(field->effectiveRole(), "AXSearchField");
        EXPECT_FALSE(control(*list, c.notLabel));
        EXPECT_EQ(list->find(c.label)->property("placeholder"), "Search")
            << "the field shows the short prompt";
    }
}

// Each case sets the version, the system items on the bar, the ledger keys, a search, whether a
// removal is pending, whether the section should show, and texts that must appear in it.
TEST_F(MenuBarItemsTabTest, TheSystemItemsSectionFollowsTheVersionAndTheSearch) {
    const struct {
        const char* name;
        OSVersion version;
        std::vector<std::string> systemItems;
        std::vector<std::string> ledger;
        std::string search;
        bool removal;
        bool shown;
        std::vector<std::string> texts;
    } cases[] = {
        {"15",
         k15,
         {"com.apple.menuextra.sound"},
         {},
         "",
         false,
         true,
         {"The clock and Control Center always stay in the menu bar. To add or remove system items, use "
          "System "
          "Settings \u203A Control Center.",
          "Open Control Center Settings\u2026"}},
        {"26",
         k26,
         {"com.apple.menuextra.sound"},
         {},
         "",
         false,
         true,
         {"The clock and Control Center always stay in the menu bar. To add or remove system items, use "
          "System "
          "Settings \u203A Menu Bar."}},
        {"27 with nothing seen",
         k27,
         {},
         {},
         "",
         false,
         true,
         {"The clock and Control Center always stay in the menu bar. While Ombrix hides icons, macOS also "
          "hides "
          "some others. Ombrix can show them in its panel.",
          "System items appear here after Ombrix sees them in the menu bar. To list them now, show all icons "
          "once "
          "(\u2303\u2325\u2318H), then resume hiding."}},
        {"a search of spaces keeps the section",
         k15,
         {},
         {},
         "   ",
         false,
         true,
         {"System items appear here after Ombrix sees them in the menu bar."}},
        {"a search matching no system item", k26, {"com.apple.menuextra.sound"}, {}, "zzz", false, false, {}},
        {"a pending removal keeps it",
         k26,
         {"com.apple.menuextra.sound"},
         {},
         "zzz",
         true,
         true,
         {"macOS removed Display from the menu bar. To get it back, turn it on again in System Settings "
          "\u203A Menu "
          "Bar. Until then, Ombrix doesn\u2019t move system items."}},
        {"15's removal names Control Center",
         k15,
         {"com.apple.menuextra.sound"},
         {},
         "",
         true,
         true,
         {"macOS removed Display from the menu bar. To get it back, turn it on again in System Settings "
          "\u203A "
          "Control Center. Until then, Ombrix doesn\u2019t move system items."}},
        {"no system item applies", k28, {}, {"system:sound"}, "", false, false, {}},
    };
    // hidden is left empty; only system items and ledger keys differ between cases.
    for (const auto& c : cases) {
        makeModel(c.version, {kA}, {}, c.systemItems, c.ledger);
        // The removal is stored through the preferences and left to settle before the search is
        // set, so the section's visibility is decided with both in place; the expected texts name
        // Display for it.
        if (c.removal) {
            preferences->setSystemItemRemoval(
                SystemItemUnits::Move{"system:display", date(), "(missing)", {}});
            runUntilIdle();
        }
        // A search of spaces still shows the section, a search matching nothing hides it, and a
        // pending removal keeps it shown even then.
        model->setSearchText(c.search);
        auto links = std::make_shared<const MenuBarItemsLinks>(
            MenuBarItemsLinks{world->platform().workspace, world->platform().application, nullptr});
        // isShown and the rendered "System Items" heading must agree for every case; on k28 a
        // ledger key alone does not bring the section back.
        auto section = show(SystemItemsSection{model, links});
        EXPECT_EQ(SystemItemsSection::isShown(*model), c.shown) << c.name;
        EXPECT_EQ(section->findText("System Items").has_value(), c.shown) << c.name;
        for (const std::string& text : c.texts) {
            EXPECT_TRUE(section->findText(text)) << c.name << ": " << text;
        }
    }
}

// The tooltip is chosen in order: a locked row gets the lock text, then a held row with a known
// removed name gets the hold text, then a caption's text, and otherwise the on or off prompt.
TEST_F(MenuBarItemsTabTest, ASystemSwitchSaysWhyFirstByLockThenRemovalThenCaption) {
    // Only the lock, shown, held and caption fields vary; the id and name are fixed.
    const auto row = [](bool locked, bool shown, bool held, std::optional<Caption> caption) {
        SystemItemRows::Row made;
        made.id = "system:sound";
        made.name = "Sound";
        made.isLocked = locked;
        made.isShownInMenuBar = shown;
        made.isHeldByRemoval = held;
        made.caption = caption;
        return made;
    };
    const std::string locked =
        "Ombrix cannot hide this on this version of macOS, so it stays in the menu bar.";
    const std::string held = "Ombrix doesn\u2019t move system items until Display is back in the menu bar.";
    const struct {
        const char* name;
        SystemItemRows::Row row;
        std::optional<std::string> removed;
        std::string tooltip;
    } cases[] = {
        {"locked", row(true, true, true, std::nullopt), "Display", locked},
        {"held by a removal", row(false, true, true, std::nullopt), "Display", held},
        {"held, captioned id-backed", row(false, true, true, Caption::idBackedOn), "Display", held},
        {"held without a name: on", row(false, true, true, std::nullopt), std::nullopt,
         "Turn off to move this item to the Ombrix panel."},
        {"off", row(false, false, false, std::nullopt), std::nullopt,
         "Turn on to show this item in the menu bar again."},
        {"on with a caption", row(false, true, false, Caption::spotlight), std::nullopt,
         "Turn off to move this item to the Ombrix panel while Ombrix also hides an app."},
        {"macOS hides it", row(false, false, false, Caption::macOSHides), std::nullopt,
         "macOS doesn\u2019t allow this to be changed."},
        {"carried over", row(false, false, false, Caption::carriedOver), std::nullopt,
         "macOS doesn\u2019t allow this to be changed."},
        {"not verified", row(false, true, false, Caption::notVerified), std::nullopt,
         SystemItemRows::text(Caption::notVerified)},
    };
    // The second argument is the removed item's name; without it a held row falls back to its on
    // or off prompt.
    for (const auto& c : cases) {
        EXPECT_EQ(SystemItemRowView::tooltip(c.row, c.removed), c.tooltip) << c.name;
    }
    // The hint follows the same lock-first order, and for an unlocked captioned row it is the
    // caption's own text.
    EXPECT_EQ(SystemItemRowView::hint(row(true, true, false, std::nullopt), std::nullopt), locked);
    EXPECT_EQ(SystemItemRowView::hint(row(false, true, false, Caption::spotlight), std::nullopt),
              SystemItemRows::text(Caption::spotlight));
}

// On k27 system:focus is hidden and system:user is excluded from the panel; "Forget This Choice"
// clears the hidden choice and "Show in Panel" empties the exclusion list; links are null here
// because no link is pressed.
TEST_F(MenuBarItemsTabTest, ACarriedOverChoiceCanBeForgottenAndAnExcludedItemShownInThePanel) {
    makeModel(k27, {kA}, {"system:focus"}, {}, {"system:focus", "system:user"});
    preferences->setSystemItemsPanelExcluded({"system:user"});
    runUntilIdle();
    auto section = show(SystemItemsSection{model, nullptr});
    ASSERT_TRUE(section->click("Forget This Choice"));
    runUntilIdle();
    EXPECT_FALSE(preferences->isHidden("system:focus"));
    section->update();
    ASSERT_TRUE(section->findText("Not shown in the panel."));
    ASSERT_TRUE(section->click("Show in Panel"));
    runUntilIdle();
    EXPECT_TRUE(preferences->systemItemsPanelExcluded().empty());
}

// Needs no fixture: a false first argument to disabledReason gives the Screen Recording reason, a
// false second the no-hidden-icon reason, and both true give none; resultText special-cases zero
// and pluralises above one; the description differs between 15 and 26.
TEST(RefreshIconsTextTest, TheButtonSaysWhyItWaitsAndTheResultCountsIcons) {
    EXPECT_EQ(RefreshIconsSection::disabledReason(false, true),
              "Allow Screen Recording in Safety to refresh icons.");
    EXPECT_EQ(RefreshIconsSection::disabledReason(true, false), "No hidden app shows an icon right now.");
    EXPECT_EQ(RefreshIconsSection::disabledReason(true, true), std::nullopt);
    const struct {
        int updated;
        const char* text;
    } results[] = {{0, "No icons were updated."}, {1, "Updated 1 icon."}, {3, "Updated 3 icons."}};
    for (const auto& c : results) {
        EXPECT_EQ(RefreshIconsSection::resultText(c.updated), c.text);
    }
    EXPECT_EQ(
        RefreshIconsSection::description(OSVersionFlags({15, 6, 0})),
        "Takes a fresh picture of the hidden apps' icons without showing them. Needs Screen Recording.");
    EXPECT_EQ(RefreshIconsSection::description(OSVersionFlags({26, 6, 0})),
              "Shows hidden apps' icons in the menu bar for a moment to take a fresh picture of them. Needs "
              "Screen Recording.");
}

// Both sections share one services object; since isScreenCaptureGranted reads screenRecording when
// called, the second section sees the grant and drops both the reason and the link button.
TEST_F(MenuBarItemsTabTest, WithoutScreenRecordingRefreshIsDisabledAndLinksToSafety) {
    makeModel(k26, {kA}, {kA.bundleID});
    screenRecording = false;
    const std::shared_ptr<MenuBarItemsTabServices> services = tabServices();
    auto section = show(RefreshIconsSection{model, services});
    EXPECT_TRUE(section->findText("Allow Screen Recording in Safety to refresh icons."));
    EXPECT_TRUE(section->find("Open Safety…"));
    screenRecording = true;
    auto granted = show(RefreshIconsSection{model, services});
    EXPECT_FALSE(granted->find("Open Safety…"));
    EXPECT_FALSE(granted->findText("Allow Screen Recording in Safety to refresh icons."));
}

// captures returns an empty weak_ptr, so the refresh finds no coordinator and ends with nothing
// updated.
TEST_F(MenuBarItemsTabTest, ARefreshRunsOnceAtATimeAndSaysWhatItUpdated) {
    makeModel(k26, {kA}, {kA.bundleID});
    ASSERT_TRUE(model->hasHiddenIcons());
    // The capture coordinator is gone: the refresh ends at its next turn having updated nothing.
    std::shared_ptr<MenuBarItemsTabServices> services = tabServices();
    int asked = 0;
    // asked counts how many refreshes reached the coordinator lookup, which shows whether a second
    // press started a run.
    services->captures = [&asked] {
        ++asked;
        return std::weak_ptr<CaptureCoordinator>();
    };
    auto section = show(RefreshIconsSection{model, services});
    // Before runUntilIdle the refresh is still running, so the progress text and the spinner are
    // both showing and the second click falls while it runs.
    ASSERT_TRUE(section->click("Refresh Icons"));
    EXPECT_TRUE(section->findText("Refreshing icons\u2026"));
    EXPECT_TRUE(section->find("Refreshing icons")) << "the spinner";
    section->click("Refresh Icons");
    runUntilIdle();
    section->update();
    EXPECT_EQ(asked, 1) << "a second press while it runs is ignored";
    EXPECT_TRUE(section->findText("No icons were updated."));
    EXPECT_FALSE(section->findText("Refreshing icons\u2026"));
}

// Until graph is set the tab has no environment and no model and shows the starting text; it must
// pick the model up once the graph appears, then show the intro and sections for the version.
TEST_F(MenuBarItemsTabTest, TheTabWaitsForTheGraphThenIntroducesItselfByVersion) {
    const struct {
        OSVersion version;
        std::string intro;
        bool systemSection;
    } cases[] = {
        {k15,
         "Choose which apps and system items keep their icons in the menu bar. When a switch is off, the "
         "icon "
         "moves to the Ombrix panel. Ombrix moves every icon of an app together. You can also show all "
         "icons, "
         "then hold \u2318 and drag icons across the \u2016 mark: icons left of it are hidden when you "
         "resume.",
         true},
        {k27,
         "Choose which apps and system items keep their icons in the menu bar. When a switch is off, the "
         "icon "
         "moves to the Ombrix panel. macOS hides every icon of an app together.",
         true},
        {k28,
         "Choose which apps keep their icons in the menu bar. When an app's switch is off, its icons move to "
         "the Ombrix panel. macOS hides every icon of an app together.",
         false},
    };
    for (const auto& c : cases) {
        makeModel(c.version, {kA});
        bool graph = false;
        int made = 0;
        std::shared_ptr<MenuBarItemsTabServices> services = tabServices();
        // Only successful builds are counted; the nullptr returns made while the graph is absent
        // are not.
        services->makeModel = [this, &graph, &made]() -> std::shared_ptr<AppHidingListModel> {
            if (!graph) {
                return nullptr;
            }
            ++made;
            return model;
        };
        services->hasEnvironment = [&graph] { return graph; };
        MenuBarItemsSettingsView::Tab view;
        view.services = services;
        auto tab = show(view);
        runUntilIdle();
        EXPECT_TRUE(tab->findText("Ombrix is starting…"));
        // More than a second passes with no graph, then 150 ms after it appears, which must be
        // enough for the tab to notice it.
        advance(milliseconds(1100));
        graph = true;
        advance(milliseconds(150));
        tab->update();
        EXPECT_FALSE(tab->findText("Ombrix is starting…")) << c.version.major;
        EXPECT_TRUE(tab->findText(c.intro)) << c.version.major;
        EXPECT_EQ(tab->findText("System Items").has_value(), c.systemSection) << c.version.major;
        // Where the System Items section is absent (k28) the closing paragraph about system items
        // appears in its place, and never alongside it.
        EXPECT_EQ(
            tab->findText(
                   "System items (Clock, Control Center, Wi\u2011Fi, Battery\u2026) are managed by macOS "
                   "in System Settings \u203A Menu Bar. While Ombrix hides icons, macOS also hides "
                   "some of them, such as Focus, Now Playing and Fast User Switching.")
                .has_value(),
            !c.systemSection)
            << c.version.major << ": the closing section";
        EXPECT_TRUE(tab->findText("Show it in the menu bar"));
        // Changing the new-app policy in the preferences changes the choice the tab shows after an
        // update, without rebuilding the tab.
        preferences->setNewAppPolicy(NewAppPolicy::hide);
        runUntilIdle();
        tab->update();
        EXPECT_TRUE(tab->findText("Put it in Ombrix")) << "the policy is followed live";
        // Two more seconds pass so that any repeated build of the model would show up in made.
        advance(seconds(2));
        EXPECT_EQ(made, 1) << "the model is made once";
    }
}

}  // namespace menu_bar_items_tab_test
}  // namespace
}  // namespace ombrix
