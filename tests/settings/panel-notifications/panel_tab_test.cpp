// The Panel tab over its model: the Size menu and its custom rows, the scaled preview's geometry, the
// icon, order and typing sections by macOS version, the link to Shortcuts, and the placeholder until the
// object graph exists.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "choosing_menus.h"
#include "panel_settings_fixture.h"
#include "platform/menus.h"
#include "runtime/files.h"
#include "runtime/png.h"
#include "settings/panel-notifications/grid_size_preview.h"
#include "settings/panel-notifications/panel_layout_section.h"
#include "settings/panel-notifications/panel_settings_view.h"
#include "settings/panel-notifications/panel_tab_sections.h"
#include "ui/platform_environment.h"
#include "ui/view_harness.h"

namespace ombrix {
namespace {
namespace panel_tab_test {

using SizeChoice = PanelLayoutSection::SizeChoice;
using Strings = std::vector<std::string>;

class PanelTabTest : public PanelSettingsModelTest {
protected:
    std::unique_ptr<ui::ViewHarness> show(ui::View view, Size size = {520, 720},
                                          ui::ColorScheme scheme = ui::ColorScheme::light) {
        ui::ViewHarness::Options options;
        options.size = size;
        options.environment.colorScheme = scheme;
        // Pop-ups find their menus through this environment key, so clicks open into `menus`
        // instead of real menus.
        options.environment.set(ui::menusKey, std::shared_ptr<Menus>(menus));
        auto made = std::make_unique<ui::ViewHarness>(std::move(view), options);
        // One update before returning lays out the view, so the accessibility queries find its
        // controls.
        made->update();
        return made;
    }
    // The control labelled `label`: the first element of that label that is no row's title text.
    static std::optional<ui::AccessibilityNode> control(ui::ViewHarness& harness, const std::string& label) {
        return labelledControl(harness, label);
    }
    // Opens the pop-up labelled `label` and chooses `title` in it.
    void choose(ui::ViewHarness& harness, const std::string& label, const std::string& title) {
        const std::optional<ui::AccessibilityNode> popUp = control(harness, label);
        ASSERT_TRUE(popUp) << label;
        harness.click(popUp->frame.center());
        // When the click opens no menu the helper stops, because choosing would otherwise hit the
        // wrong menu.
        ASSERT_TRUE(menus->open) << label;
        menus->choose(title);
        // The choice writes through the model. Idling and updating let the write land and the view
        // redraw before the caller checks.
        runUntilIdle();
        harness.update();
    }
    static std::optional<std::string> valueOf(ui::ViewHarness& harness, const std::string& label) {
        const std::optional<ui::AccessibilityNode> node = control(harness, label);
        // nullopt means the control is absent, which tests use to check that steppers or menus are
        // hidden.
        return node ? std::optional<std::string>(node->value) : std::nullopt;
    }
    // Presses an arrow of the stepper labelled `label`.
    static void step(ui::ViewHarness& harness, const std::string& label, const std::string& arrow) {
        const std::optional<ui::AccessibilityNode> stepper = control(harness, label);
        ASSERT_TRUE(stepper) << label;
        const ui::AccessibilityNode* pressed = stepper->find(arrow);
        ASSERT_TRUE(pressed) << label << " " << arrow;
        harness.click(pressed->frame.center());
        harness.update();
    }
    // Reads the document-level fixed grid, which layout writes reach while the main record has no
    // layout of its own.
    std::optional<GridShape> storedGrid() const { return preferences->panelConfig().layout.fixedGrid; }

    std::shared_ptr<ChoosingMenus> menus = std::make_shared<ChoosingMenus>();
};

// A stored grid matching a preset shows that preset unless editing is on, in which case it shows
// Custom. No grid always shows Automatic, even while editing.
TEST(PanelLayoutSizeChoiceTest, TheStoredGridAndTheEditingStateChooseTheShownSize) {
    const auto layout = [](std::optional<GridShape> fixed) {
        LayoutChoice choice;
        choice.fixedGrid = fixed;
        return choice;
    };
    const struct {
        const char* name;
        std::optional<GridShape> fixed;
        bool editing;
        SizeChoice shown;
    } cases[] = {
        {"no fixed grid", std::nullopt, false, SizeChoice::automatic()},
        {"no fixed grid while editing", std::nullopt, true, SizeChoice::automatic()},
        {"a preset", GridShape{4, 4}, false, SizeChoice::preset({4, 4})},
        {"a preset while editing", GridShape{4, 4}, true, SizeChoice::custom()},
        {"no preset", GridShape{4, 5}, false, SizeChoice::custom()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PanelLayoutSection::sizeChoice(layout(c.fixed), c.editing), c.shown) << c.name;
    }
}

TEST_F(PanelTabTest, TheSizeMenuStoresPresetsAndCustomSizesAndShowsTheirRows) {
    makeLetters({"a", "b"});
    preferences->setShowsAddCell(true);
    runUntilIdle();
    auto section = show(PanelLayoutSection{model});
    EXPECT_EQ(valueOf(*section, "Size"), "Automatic");
    // Columns and Rows steppers appear only while Custom is shown.
    EXPECT_FALSE(valueOf(*section, "Columns"));

    section->click(control(*section, "Size")->frame.center());
    ASSERT_TRUE(menus->open);
    Strings items;
    for (const std::shared_ptr<MenuItem>& item : menus->open->items) {
        items.push_back(item->isSeparator ? "—" : item->title);
    }
    EXPECT_EQ(items, (Strings{"Automatic", "—", "3 × 3", "3 × 4", "3 × 5", "3 × 6", "4 × 4", "5 × 5", "6 × 6",
                              "—", "Custom…"}));
    // Custom with no stored grid stores the automatic shape for the current slots. Two rows plus
    // the add cell make 3, which gives 2 × 2.
    menus->choose("Custom…");
    runUntilIdle();
    section->update();
    EXPECT_EQ(storedGrid(), (GridShape{2, 2})) << "three slots: the automatic shape";
    EXPECT_EQ(valueOf(*section, "Columns"), "2");
    EXPECT_EQ(valueOf(*section, "Rows"), "2");

    choose(*section, "Size", "3 × 4");
    EXPECT_EQ(storedGrid(), (GridShape{3, 4}));
    EXPECT_EQ(valueOf(*section, "Size"), "3 × 4");
    EXPECT_FALSE(valueOf(*section, "Columns"));

    const int64_t generation = model->observationGeneration();
    // Custom over the stored 3 × 4 preset only starts editing. The steppers start from 3 × 4 and
    // nothing is written.
    choose(*section, "Size", "Custom…");
    EXPECT_EQ(model->observationGeneration(), generation) << "a preset in force: nothing written";
    EXPECT_EQ(valueOf(*section, "Columns"), "3");
    EXPECT_EQ(valueOf(*section, "Rows"), "4");

    // Rows go from 4 to 3, storing 3 × 3. The menu stays on Custom because editing is still on.
    step(*section, "Rows", "Decrement");
    EXPECT_EQ(storedGrid(), (GridShape{3, 3}));
    EXPECT_EQ(valueOf(*section, "Size"), "Custom…") << "stepping onto a preset keeps Custom";

    // Choosing the matching preset ends editing, so the steppers hide while the stored grid stays
    // the same.
    choose(*section, "Size", "3 × 3");
    EXPECT_EQ(valueOf(*section, "Size"), "3 × 3");
    EXPECT_FALSE(valueOf(*section, "Rows"));
    EXPECT_EQ(storedGrid(), (GridShape{3, 3}));

    ASSERT_TRUE(section->click("List"));
    runUntilIdle();
    section->update();
    EXPECT_FALSE(valueOf(*section, "Size")) << "a list has no grid rows";
    // Switching to a list hides the Size menu but keeps the grid, so switching back restores it.
    EXPECT_EQ(storedGrid(), (GridShape{3, 3})) << "and keeps the grid stored";

    ASSERT_TRUE(section->click("Grid"));
    runUntilIdle();
    section->update();
    choose(*section, "Size", "Automatic");
    // Automatic clears the stored grid entirely.
    EXPECT_EQ(storedGrid(), std::nullopt);
    EXPECT_FALSE(valueOf(*section, "Columns"));
}

TEST_F(PanelTabTest, PageDirectionShowsOnlyWithPages) {
    makeLetters({"a"});
    auto section = show(PanelLayoutSection{model});
    // Page direction is hidden until the overflow choice is pages.
    EXPECT_FALSE(control(*section, "Page direction"));
    choose(*section, "When icons don't fit", "Show pages");
    EXPECT_EQ(preferences->panelConfig().layout.overflow, PanelOverflow::pages);
    EXPECT_TRUE(control(*section, "Page direction"));
}

// GridSizePreview draws a plan scaled down, with one slot per cell. The first `count` slots are
// filled.
TEST(GridSizePreviewTest, ScalesThePlanAndFillsTheSlotsOfItsCells) {
    const auto grid = [](int64_t count, int64_t columns, int64_t rows) {
        LayoutChoice layout;
        layout.fixedGrid = GridShape{columns, rows};
        return PanelSettingsModel::previewPlan(count, layout);
    };
    // 3 × 3 at medium is 132 × 132 points: half size.
    const PanelGridPlan seven = grid(7, 3, 3);
    EXPECT_EQ(GridSizePreview::scale(seven), 0.5);
    // The 9 slots come from the 3 × 3 shape, and 7 are filled because the plan counts 7.
    EXPECT_EQ(GridSizePreview::slotRadius(seven), 4);
    const std::vector<GridSizePreview::Slot> slots = GridSizePreview::slots(seven);
    ASSERT_EQ(slots.size(), 9u);
    EXPECT_EQ(std::count_if(slots.begin(), slots.end(), [](const auto& slot) { return slot.isFilled; }), 7);
    // At half scale the first slot's origin is 4 and its side 18. A half-point inset on each side
    // gives 4.5 and 17.
    EXPECT_EQ(slots[0].frame, Rect(4.5, 4.5, 17, 17)) << "scaled, then inset by half a point";

    const struct {
        const char* name;
        int64_t count;
        int64_t filled;
    } counts[] = {{"no cells", 0, 0}, {"as many as slots", 9, 9}, {"more than slots", 30, 9}};
    // The filled slots are the count capped at the 9 cells: 0 gives 0, 9 gives 9, 30 gives 9.
    for (const auto& c : counts) {
        const std::vector<GridSizePreview::Slot> drawn = GridSizePreview::slots(grid(c.count, 3, 3));
        EXPECT_EQ(std::count_if(drawn.begin(), drawn.end(), [](const auto& slot) { return slot.isFilled; }),
                  c.filled)
            << c.name;
    }

    // A plan of 500 × 300 points draws at 0.4; one without size at most at half size.
    PanelGridPlan wide = grid(1, 5, 3);
    // The cell is made 100 points with no padding or spacing, so the visible size is simply
    // columns × 100 by rows × 100.
    wide.grid.cell = 100;
    wide.grid.padding = 0;
    wide.grid.spacing = 0;
    EXPECT_EQ(GridSizePreview::visibleSize(wide), (Size{500, 300}));
    EXPECT_DOUBLE_EQ(GridSizePreview::scale(wide), 0.4);
    wide.grid.cell = 0;
    EXPECT_EQ(GridSizePreview::scale(wide), 0.5);

    LayoutChoice list;
    list.style = PanelStyle::list;
    const PanelGridPlan listPlan = PanelSettingsModel::previewPlan(3, list);
    // A list's slot radius is 6 points before scaling, unlike a grid's, which is fixed.
    EXPECT_DOUBLE_EQ(GridSizePreview::slotRadius(listPlan), 6 * GridSizePreview::scale(listPlan));
}

// With a fixed 2 × 2 grid, 4 slots fit one page. 5 need two pages and 48 need twelve, but at most
// 10 dots are drawn. Scrolling draws a bar only when the content exceeds what shows.
TEST(GridSizePreviewTest, DotsAndScrollBarsShowOnlyWhereTheContentDoesNotFit) {
    const auto plan = [](int64_t count, PanelOverflow overflow) {
        LayoutChoice layout;
        layout.fixedGrid = GridShape{2, 2};
        layout.overflow = overflow;
        return PanelSettingsModel::previewPlan(count, layout);
    };
    const struct {
        const char* name;
        PanelGridPlan plan;
        int64_t dots;
        bool bar;
    } cases[] = {
        {"one page", plan(4, PanelOverflow::pages), 0, false},
        {"two pages", plan(5, PanelOverflow::pages), 2, false},
        {"twelve pages draw ten dots", plan(48, PanelOverflow::pages), 10, false},
        {"scrolling down past the rows", plan(9, PanelOverflow::scrollVertical), 0, true},
        {"scrolling sideways past the page", plan(9, PanelOverflow::scrollHorizontal), 0, true},
        {"everything fits", plan(3, PanelOverflow::scrollHorizontal), 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GridSizePreview::dotCount(c.plan), c.dots) << c.name;
        EXPECT_EQ(GridSizePreview::scrollBar(c.plan).has_value(), c.bar) << c.name;
    }
    // Content exactly as wide as what shows: no bar.
    PanelGridPlan exact = plan(9, PanelOverflow::scrollHorizontal);
    // With one page the content is exactly the shown width, which must not draw a bar.
    exact.pageCount = 1;
    EXPECT_FALSE(GridSizePreview::scrollBar(exact));
}

// The long capture footer belongs only to macOS 26, and the system items switch only to macOS 27.
// The per-app icon hint and the typing switches show on every version.
TEST_F(PanelTabTest, TheSectionsFollowTheMacOSVersion) {
    const struct {
        OSVersion version;
        bool longFooter;
        bool systemItemsSwitch;
    } cases[] = {{{15, 6}, false, false}, {{26, 4}, true, false}, {{27, 1}, false, true}};
    const std::string longText =
        "Menu bar icons need Screen Recording. On this version of macOS, a hidden icon's "
        "picture is taken only while the icon is shown: before it is hidden, while you "
        "open it, or with Refresh Icons. Until then, the panel shows its app's icon.";
    const std::string shortText =
        "Menu bar icons need Screen Recording. Until an icon's picture is taken, the panel shows its app's "
        "icon.";
    for (const auto& c : cases) {
        // Each version rebuilds the fixture with that version, so the capture source below follows
        // it.
        makeLetters({"a"}, c.version);
        auto icons = show(PanelIconSection{preferences, CaptureSource::of(*osVersion)});
        EXPECT_EQ(icons->findText(longText).has_value(), c.longFooter) << c.version.major;
        EXPECT_EQ(icons->findText(shortText).has_value(), !c.longFooter) << c.version.major;
        EXPECT_TRUE(icons->findText(
            "To choose an icon for one app, use the pencil button next to it in Menu Bar Items."));

        auto typing = show(PanelTypingSection{model});
        EXPECT_TRUE(typing->find("Show the + button")) << c.version.major;
        EXPECT_TRUE(typing->find("Type to filter")) << c.version.major;
        EXPECT_EQ(typing->findText("Show system items that macOS hides").has_value(), c.systemItemsSwitch)
            << c.version.major;
    }
}

TEST_F(PanelTabTest, TheAddCellSwitchMovesThePreviewAtOnceAndTheOrderListShowsUnderEverySort) {
    makeLetters({"b", "a"});
    preferences->setShowsAddCell(false);
    runUntilIdle();
    const int64_t before = model->previewSlotCount();
    auto typing = show(PanelTypingSection{model});
    ASSERT_TRUE(typing->click("Show the + button"));
    // The count is checked without idling, so the switch must update the preview synchronously.
    EXPECT_EQ(model->previewSlotCount(), before + 1) << "without waiting for the document's notification";

    auto order = show(PanelOrderSection{model, {}});
    // Custom is chosen while the list shows a, b and freezes that order, replacing the hidden b,
    // a. The later Alphabetical choice keeps those entries.
    for (const std::string& sort : {"Menu bar order", "Custom", "Alphabetical"}) {
        choose(*order, "Sort by", sort);
        EXPECT_EQ(valueOf(*order, "Sort by"), sort);
        EXPECT_TRUE(order->findText("A")) << sort;
    }
    EXPECT_EQ(storedLetters(), (Strings{"a", "b"})) << "Custom kept the order the list showed";
}

// The tab shows a placeholder until makeModel returns a model. It retries every kRetryInterval, so
// a graph that appears is picked up within one retry.
TEST_F(PanelTabTest, TheTabWaitsForTheGraphThenShowsItsFormAndLinksToShortcuts) {
    makeLetters({"a"});
    bool graph = false;
    auto services = std::make_shared<PanelSettingsView::Services>();
    // makeModel returns null until the flag is set, standing for a graph that does not exist yet.
    services->makeModel = [this, &graph] { return graph ? model : nullptr; };
    services->hasEnvironment = [&graph] { return graph; };
    services->captureSource = CaptureSource::of(*osVersion);
    const std::shared_ptr<SettingsWindowController> window = makeSettingsWindow();
    services->settingsWindow = window;
    PanelSettingsView view;
    view.services = services;
    auto tab = show(view);
    runUntilIdle();
    EXPECT_TRUE(tab->findText("Ombrix is starting…"));
    // A second passes without a graph, so the placeholder must still be shown.
    advance(seconds(1));
    tab->update();
    EXPECT_TRUE(tab->findText("Ombrix is starting…")) << "no graph yet";

    graph = true;
    // Once the flag is set, a single retry interval is enough for the form to replace the
    // placeholder.
    advance(PanelSettingsView::kRetryInterval);
    tab->update();
    EXPECT_FALSE(tab->findText("Ombrix is starting…"));
    EXPECT_TRUE(tab->findText("Layout")) << "within one retry of the graph's coming";

    // The link changes the settings window's selection to the Shortcuts tab instead of opening
    // anything new.
    ASSERT_TRUE(tab->click("Change the panel shortcut in Shortcuts…"));
    runUntilIdle();
    EXPECT_EQ(window->selection()->tab(), SettingsTab::shortcuts);
}

}  // namespace panel_tab_test
}  // namespace
}  // namespace ombrix
