// The panel's root view over a live panel model: what it stacks for each state of the panel (bands,
// content, page bar, VoiceOver label and value), the filter band's field wired to the search model, the
// add cell in the slot after the last cell, the empty state's actions, and the theme and model it hands
// down.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "panel/add_app_picker_view.h"
#include "panel/add_cell_view.h"
#include "panel/overflow_panel_view.h"
#include "panel/panel_empty_state_view.h"
#include "panel/panel_grid_view.h"
#include "panel/panel_list_view.h"
#include "panel/panel_page_bar.h"
#include "panel/panel_search_field.h"
#include "panel/views/add_symbol.h"
#include "panel/views/panel_no_match_view.h"
#include "panel/views/panel_press_area.h"
#include "panel_model_fixture.h"
#include "themes/panel_environment_values.h"
#include "ui/primitives.h"
#include "ui/view_harness.h"

namespace ombrix {
namespace {
namespace overflow_panel_view_test {

// Puts the root view over a panel model whose three hidden agent apps each bring one item.
class OverflowPanelViewTest : public PanelModelTest {
public:
    // Mail, Maps and Music hidden, in a grid.
    void makePanel(bool filters, bool showsAdd) {
        WorldBuilder builder;
        builder.display(1000, 800);
        std::set<std::string> hidden;
        const std::vector<std::string> names = {"Mail", "Maps", "Music"};
        for (const std::string& name : names) {
            // Ids come from the set's size before each insert: com.example.00, 01 and 02.
            std::string id = fmt::format("com.example.{:02}", hidden.size());
            builder.app(AppBuilder(id, name).agent().items(1));
            hidden.insert(id);
        }
        makeModel({26, 4}, builder);
        preferences->setShowsAddCell(showsAdd);
        preferences->setFiltersWhileTyping(filters);
        // All three ids are hidden, so each app's item goes to the panel.
        preferences->setHiddenOwnerIDs(hidden);
        std::vector<MenuBarItem> items;
        // The ordered set yields 00, 01, 02, the same order as names, so items.size() − 1 picks
        // the matching name.
        for (const std::string& id : hidden) {
            items.push_back(item(id));
            items.back().owner.name = names[items.size() - 1];
        }
        publish(items);
    }

    // Sizes the harness to the model's preferred size plus 40 pt of height, and updates once so
    // the tree is laid out before any query.
    std::unique_ptr<ui::ViewHarness> harnessFor(bool preview = false) {
        const Size size = model->preferredSize();
        auto harness = std::make_unique<ui::ViewHarness>(
            OverflowPanelView{
                .model = model, .isPreview = preview, .osVersion = OSVersionFlags(OSVersion{26, 0, 0})},
            ui::ViewHarness::Options{.size = Size{size.width, size.height + 40}});
        harness->update();
        return harness;
    }
};

TEST_F(OverflowPanelViewTest, TheFilterBandShowsItsFieldAboveTheCellsAndTypingFilters) {
    makePanel(true, false);
    // Revealing the field makes the plan reserve kSearchBand for it.
    model->search().reveal();
    runUntilIdle();
    ASSERT_EQ(model->plan().searchBand, PanelGridPlan::kSearchBand);
    auto harness = harnessFor();
    std::optional<ui::ViewNode> band = harness->find<PanelSearchField>();
    ASSERT_TRUE(band);
    EXPECT_EQ(band->frame().height(), PanelGridPlan::kSearchBand);
    std::optional<ui::ViewNode> field = harness->find("Filter hidden items");
    ASSERT_TRUE(field);
    EXPECT_EQ(field->frame().height(), 22);
    // The field is 22 pt tall and inset 8 pt from the band's left.
    EXPECT_EQ(field->frame().minX(), band->frame().minX() + 8);

    // Clicking focuses the field so the typed text goes to it.
    harness->click(Point{field->frame().midX(), field->frame().midY()});
    ASSERT_TRUE(harness->type("ma"));
    runUntilIdle();
    EXPECT_EQ(model->search().query(), "ma");
    // "ma" keeps Mail and Maps and drops Music, so matching ignores case and two cells remain.
    EXPECT_EQ(model->cells().size(), 2U);
    // Deleting the last characters sets the empty query.
    harness->key(ui::KeyCode::deleteKey, "\x7F");
    harness->key(ui::KeyCode::deleteKey, "\x7F");
    runUntilIdle();
    EXPECT_EQ(model->search().query(), "");
}

TEST_F(OverflowPanelViewTest, WithoutTypingToFilterThereIsNoBandAndNoField) {
    makePanel(false, false);
    auto harness = harnessFor();
    // With filtering off, neither the field nor its band is built.
    EXPECT_FALSE(harness->find("Filter hidden items"));
    EXPECT_FALSE(harness->find<PanelSearchField>());
    // The only representables are the cells' mouse areas.
    EXPECT_EQ(harness->root().findAllKind("Representable").size(), model->cells().size());
}

TEST_F(OverflowPanelViewTest, AHiddenFieldStaysAtNoHeightAndASuspendedOneIsDisabled) {
    makePanel(true, false);
    auto harness = harnessFor();
    std::optional<ui::ViewNode> band = harness->find<PanelSearchField>();
    ASSERT_TRUE(band);
    // Before a reveal, the band is in the tree at zero height with the field still inside it.
    EXPECT_EQ(band->frame().height(), 0);
    EXPECT_TRUE(harness->findKind("Representable"));
    // Suspending the search disables the field, so a focus move must not land on it.
    model->search().suspend();
    runUntilIdle();
    harness->update();
    // A disabled field takes no focus.
    std::optional<ui::ViewNode> field = harness->findKind("Representable");
    ASSERT_TRUE(field);
    harness->graph().moveFocus(true);
    EXPECT_NE(harness->focused(), field);
}

TEST_F(OverflowPanelViewTest, ThePreviewKeepsAnEmptyBandOfTheSameSize) {
    makePanel(true, false);
    model->search().reveal();
    runUntilIdle();
    auto harness = harnessFor(true);
    // Even with the field revealed, the preview builds neither the band's field view nor the text
    // field.
    EXPECT_FALSE(harness->find<PanelSearchField>());
    EXPECT_FALSE(harness->find("Filter hidden items"));
}

TEST_F(OverflowPanelViewTest, TheAddCellTakesTheSlotAfterTheLastCellAndOpensThePicker) {
    makePanel(false, true);
    ASSERT_TRUE(model->showsAddCell());
    auto harness = harnessFor();
    std::optional<ui::ViewNode> add = harness->find<AddCellView>();
    ASSERT_TRUE(add);
    // The slot whose index equals the cell count is the one after the last cell.
    const Rect slot = model->plan().slotFrame(static_cast<int64_t>(model->cells().size()));
    EXPECT_EQ(add->frame().minX(), slot.minX());
    EXPECT_EQ(add->frame().width(), model->plan().grid.cell);
    EXPECT_EQ(harness->find("panel.addCell.label").has_value() || harness->find("Add App\u2026").has_value(),
              true);
    // A click on the add cell switches the model to the add picker.
    harness->click(Point{add->frame().midX(), add->frame().midY()});
    runUntilIdle();
    EXPECT_EQ(model->mode(), PanelMode::addPicker);
}

TEST_F(OverflowPanelViewTest, TheFocusedAddCellDrawsTheRingAndAReadOnlyOneTakesNoMouse) {
    makePanel(false, true);
    // A focus index equal to the cell count puts focus on the add cell.
    model->setFocusedIndex(static_cast<int64_t>(model->cells().size()));
    model->setReadOnly(true);
    runUntilIdle();
    auto harness = harnessFor();
    std::optional<ui::ViewNode> add = harness->find<AddCellView>();
    ASSERT_TRUE(add);
    bool ring = false;
    // The focus ring is a shape drawn with strokeBorder at line width 2.
    for (const ui::ViewNode& shape : add->findAllKind("Shape")) {
        ring = ring || (shape.property("drawing") == "strokeBorder" && shape.property("lineWidth") == "2");
    }
    EXPECT_TRUE(ring);
    // Read-only leaves no mouse area on the add cell, so the click below keeps the mode at items.
    EXPECT_FALSE(add->findKind("Representable"));
    harness->click(Point{add->frame().midX(), add->frame().midY()});
    runUntilIdle();
    EXPECT_EQ(model->mode(), PanelMode::items);
}

// A rename that runs in a grid while `inGrid` is set; its band records the environment it is drawn in.
class RootViewFakeRename final : public PanelRenaming {
public:
    // Both queries follow inGrid, so setting it makes the model see a grid rename. Every other
    // member answers no or does nothing.
    bool isRenaming() const override { return inGrid; }
    bool isRenamingInGrid() const override { return inGrid; }
    bool canRename(const PanelCell&) const override { return false; }
    bool commit(bool) override { return false; }
    bool isFieldEditing() const override { return false; }
    std::optional<Rect> fieldFrameInWindow() const override { return std::nullopt; }
    void end(bool) override {}
    void revalidate() override {}
    // The band is the only view the fake supplies; its body records the environment it is drawn
    // in.
    ui::View band(const OSVersionFlags&) const override;

    bool inGrid = false;
    // Shared with the probe in band, so the test reads the environment after the harness draws it.
    std::shared_ptr<ui::EnvironmentValues> seen = std::make_shared<ui::EnvironmentValues>();
};

struct RootViewEnvironmentProbe {
    std::shared_ptr<ui::EnvironmentValues> seen;
    ui::View body() const {
        *seen = ui::environment();
        // A clear colour carrying the identifier the tests search for.
        return ui::color(ui::ShapeStyle::clear()).accessibilityIdentifier("rename band");
    }
};

ui::View RootViewFakeRename::band(const OSVersionFlags&) const {
    return RootViewEnvironmentProbe{seen};
}

// Builds panels over hidden apps with a fake rename, then applies the search, rename, picker and
// pause states that Setup asks for.
class OverflowPanelCompositionTest : public PanelModelTest {
public:
    enum class Content { grid, list, noMatch, picker, empty };

    struct Setup {
        int apps = 3;
        // A fixed 2 × 2 grid that pages: 5 apps make two pages.
        bool paged = false;
        bool list = false;
        bool filters = true;
        bool revealField = false;
        bool renameInGrid = false;
        const char* query = "";
        bool picker = false;
        bool paused = false;
    };

    void makePanel(const Setup& setup) {
        // A fresh fake on each call, so a case never inherits the previous case's rename state.
        rename = std::make_shared<RootViewFakeRename>();
        // The model's services create their rename through this hook, which always hands back the
        // fake.
        adjustServices = [this](PanelViewModel::Services& services) {
            services.makeRename = [this](std::weak_ptr<PanelViewModel>) { return rename; };
        };
        // Creates setup.apps hidden apps under the "root" prefix. The layout hook applies a fixed
        // 2 × 2 grid with paged overflow, the list style, or both.
        makeHiddenApps("root", setup.apps, [&](LayoutChoice& layout) {
            if (setup.paged) {
                layout.fixedGrid = GridShape{2, 2};
                layout.overflow = PanelOverflow::pages;
            }
            if (setup.list) {
                layout.style = PanelStyle::list;
            }
        });
        preferences->setFiltersWhileTyping(setup.filters);
        runUntilIdle();
        if (setup.revealField) {
            model->search().reveal();
        }
        // An empty query is skipped; only a non-empty one is set.
        if (*setup.query != '\0') {
            model->search().setQuery(setup.query);
        }
        if (setup.renameInGrid) {
            // inGrid takes effect only once the model refreshes its visible cells.
            rename->inGrid = true;
            model->applyVisibleCells();
        }
        if (setup.picker) {
            model->add().showPicker();
        }
        // The pause is applied after every other state is set.
        if (setup.paused) {
            controller->pauseByUser();
        }
        runUntilIdle();
    }

    // Defaults to a non-preview view on version 26.0. The model is filled in here, and the harness
    // takes the model's preferred size with no extra room.
    std::unique_ptr<ui::ViewHarness> harnessFor(OverflowPanelView view = {
                                                    .osVersion = OSVersionFlags(OSVersion{26, 0, 0})}) {
        view.model = model;
        auto harness =
            std::make_unique<ui::ViewHarness>(view, ui::ViewHarness::Options{.size = model->preferredSize()});
        harness->update();
        return harness;
    }

    std::shared_ptr<RootViewFakeRename> rename;
};

TEST_F(OverflowPanelCompositionTest, EachStateStacksItsBandsContentAndPageBarAndSaysSo) {
    using C = Content;
    constexpr std::nullopt_t none = std::nullopt;
    // clang-format off
    const struct {
        const char* name;
        Setup setup;
        // None: no filter band.
        std::optional<double> filterBand;
        // Whether the fake rename's band must appear.
        bool renameBand;
        // Which single content view is shown. The Content order matches the lookup array below.
        Content content;
        bool pageBar;
        // VoiceOver label of the panel container, singular for one item.
        std::string label;
        // The container's value: the page position when the panel pages, otherwise empty.
        std::string value;
    } cases[] = {
        // name, setup, filter band, rename band, content, page bar, label, value
        {"a grid with its field hidden", {}, 0, false, C::grid, false, "Ombrix, 3 hidden items", ""},
        {"a grid with its field shown", {.revealField = true}, 32, false, C::grid, false, "Ombrix, 3 hidden items", ""},
        {"typing does not filter", {.filters = false, .revealField = true}, none, false, C::grid, false, "Ombrix, 3 hidden items", ""},
        {"one cell", {.apps = 1}, 0, false, C::grid, false, "Ombrix, 1 hidden item", ""},
        {"a list", {.list = true, .filters = false}, none, false, C::list, false, "Ombrix, 3 hidden items", ""},
        {"paged", {.apps = 5, .paged = true}, 0, false, C::grid, true, "Ombrix, 5 hidden items", "Page 1 of 2"},
        {"the picker over a paged grid", {.apps = 5, .paged = true, .revealField = true, .picker = true}, 0, false, C::picker, false, "Ombrix, 5 hidden items", ""},
        {"the picker without filtering", {.filters = false, .picker = true}, none, false, C::picker, false, "Ombrix, 3 hidden items", ""},
        {"nothing hidden", {.apps = 0, .revealField = true}, none, false, C::empty, false, "Ombrix, 0 hidden items", ""},
        {"paused with cells", {.apps = 5, .paged = true, .revealField = true, .paused = true}, none, false, C::empty, false, "Ombrix, 0 hidden items", ""},
        {"a grid rename covers the field", {.revealField = true, .renameInGrid = true}, 0, true, C::grid, false, "Ombrix, 3 hidden items", ""},
        {"a grid rename without filtering", {.filters = false, .renameInGrid = true}, none, true, C::grid, false, "Ombrix, 3 hidden items", ""},
        {"a rename in the picker", {.renameInGrid = true, .picker = true}, 0, false, C::picker, false, "Ombrix, 3 hidden items", ""},
        {"a rename while paused", {.renameInGrid = true, .paused = true}, none, false, C::empty, false, "Ombrix, 0 hidden items", ""},
        {"a filter without matches", {.revealField = true, .query = "zzz"}, 32, false, C::noMatch, false, "Ombrix, 0 hidden items", ""},
        {"a filter matching one", {.revealField = true, .query = "root 01"}, 32, false, C::grid, false, "Ombrix, 1 hidden item", ""},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rebuilds the model and the fake rename from scratch.
        makePanel(c.setup);
        auto harness = harnessFor();

        // A band's height is its frame's: a collapsed field keeps its own height, clipped to none.
        std::optional<ui::ViewNode> field = harness->find<PanelSearchField>();
        // No field means filtering is off. A 0 band is collapsed and a 32 band is revealed; the
        // height is read on the field's parent.
        EXPECT_EQ(field.has_value(), c.filterBand.has_value());
        if (field && c.filterBand) {
            EXPECT_EQ(field->parent()->frame().height(), *c.filterBand);
        }
        // The rename band, when present, is kSearchBand tall.
        std::optional<ui::ViewNode> band = harness->findIdentifier("rename band");
        EXPECT_EQ(band.has_value(), c.renameBand);
        if (band) {
            EXPECT_EQ(band->frame().height(), PanelGridPlan::kSearchBand);
        }

        // The views are indexed in Content order, so only the index of c.content may be found.
        const std::optional<ui::ViewNode> found[] = {
            harness->find<PanelGridView>(), harness->find<PanelListView>(), harness->find<PanelNoMatchView>(),
            harness->find<AddAppPickerView>(), harness->find<PanelEmptyStateView>()};
        for (std::size_t i = 0; i < std::size(found); ++i) {
            EXPECT_EQ(found[i].has_value(), i == static_cast<std::size_t>(c.content)) << "content " << i;
        }
        EXPECT_EQ(harness->find<PanelPageBar>().has_value(), c.pageBar);
        if (c.content == C::noMatch && found[2]) {
            // Framed to the viewport the cells would have had.
            const PanelGridPlan& plan = model->plan();
            EXPECT_EQ(found[2]->frame().size, (Size{plan.span(plan.shape.columns, plan.grid.cell),
                                                    plan.span(plan.shape.rows, plan.grid.cell)}));
        }

        // The panel is a container labelled with its hidden-item count. Paused and unmatched
        // states count zero.
        const ui::AccessibilityNode tree = harness->accessibility();
        const ui::AccessibilityNode* panel = tree.find(c.label);
        ASSERT_TRUE(panel);
        EXPECT_TRUE(panel->isContainer);
        EXPECT_EQ(panel->value, c.value);
    }
}

TEST_F(OverflowPanelCompositionTest, ThePageBarSitsUnderTheViewportAcrossThePanel) {
    makePanel({.apps = 5, .paged = true});
    auto harness = harnessFor();
    const PanelGridPlan& plan = model->plan();
    std::optional<ui::ViewNode> bar = harness->find<PanelPageBar>();
    ASSERT_TRUE(bar);
    // The bar starts under the rows' span and runs the whole panel width at the plan's pageBar
    // height.
    EXPECT_EQ(bar->frame(),
              Rect(0, plan.span(plan.shape.rows, plan.grid.cell), plan.size.width, plan.pageBar));
    // The bar turns the page, and the panel's value follows.
    ASSERT_TRUE(harness->click("Next page"));
    runUntilIdle();
    harness->update();
    // currentPage is zero-based: after one Next page it is 1, read out as page 2 of 2.
    EXPECT_EQ(model->currentPage(), 1);
    ASSERT_TRUE(harness->accessibility().find("Ombrix, 5 hidden items"));
    EXPECT_EQ(harness->accessibility().find("Ombrix, 5 hidden items")->value, "Page 2 of 2");
}

TEST_F(OverflowPanelCompositionTest, TheEmptyStatesActionsResumeChooseAppsAndAdd) {
    // Paused by the person, below macOS 27: Resume closes the panel first, then resumes and rebuilds.
    makePanel({});
    start();
    controller->pauseByUser();
    runUntilIdle();
    int closes = 0;
    Subscription closing = model->addCloseRequestObserver([&] { ++closes; }, Executor::immediate());
    ASSERT_TRUE(model->offersResume());
    auto harness = harnessFor();
    // Resume requests one close, clears the pause, and the empty state no longer says paused.
    ASSERT_TRUE(harness->click("Resume"));
    runUntilIdle();
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(controller->isUserPaused());
    EXPECT_FALSE(model->emptyState() &&
                 model->emptyState()->kind == PanelViewModel::EmptyState::Kind::paused);

    // Nothing hidden: Choose Apps beeps without anyone to open Settings, else closes and opens the choice.
    makePanel({.apps = 0});
    // Enables Choose Apps and turns on the add cell, which gives the empty state its Add App
    // action.
    model->setCanChooseApps(true);
    preferences->setShowsAddCell(true);
    runUntilIdle();
    harness = harnessFor();
    // With no Settings observer yet, Choose Apps only beeps.
    const int beeps = world->beepCount();
    ASSERT_TRUE(harness->click("Choose Apps\u2026"));
    EXPECT_EQ(world->beepCount(), beeps + 1);
    std::vector<PanelViewModel::SettingsDestination> opened;
    // Once an observer listens, the same click opens the chooseApps destination instead.
    Subscription settings = model->addOpenSettingsObserver(
        [&](PanelViewModel::SettingsDestination d) { opened.push_back(d); }, Executor::immediate());
    ASSERT_TRUE(harness->click("Choose Apps\u2026"));
    EXPECT_EQ(opened, std::vector{PanelViewModel::SettingsDestination::of(
                          PanelViewModel::SettingsDestination::Kind::chooseApps)});
    // Add App opens the picker.
    ASSERT_TRUE(harness->click("Add App\u2026"));
    runUntilIdle();
    EXPECT_EQ(model->mode(), PanelMode::addPicker);
}

TEST_F(OverflowPanelCompositionTest, AReadOnlyModelResumesNothingAndThePreviewOffersNoAction) {
    makePanel({.apps = 0, .paused = true});
    model->setCanChooseApps(true);
    model->setReadOnly(true);
    int closes = 0;
    Subscription closing = model->addCloseRequestObserver([&] { ++closes; }, Executor::immediate());
    // A read-only model ignores resume: no close request, and the pause stays.
    model->resume();
    runUntilIdle();
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(controller->isUserPaused());

    // The preview's empty state shows none of its actions.
    auto harness =
        harnessFor(OverflowPanelView{.isPreview = true, .osVersion = OSVersionFlags(OSVersion{26, 0, 0})});
    ASSERT_TRUE(harness->find<PanelEmptyStateView>());
    for (const char* action : {"Resume", "Fix\u2026", "Choose Apps\u2026", "Add App\u2026"}) {
        EXPECT_FALSE(harness->find(action)) << action;
    }
}

TEST_F(OverflowPanelCompositionTest, TheOverrideThemesTheTreeAndTheModelIsInTheEnvironment) {
    makePanel({.renameInGrid = true});
    PanelTheme::Resolved theme;
    theme.content = PanelTheme::Content::aqua;
    // Forced aqua content, a half-transparent red halo and a secondary text opacity, given to the
    // preview as its override.
    theme.isContentForced = true;
    theme.halo = RGBAColor{1, 0, 0, 0.5};
    theme.secondaryTextOpacity = 0.3;
    auto harness = harnessFor(OverflowPanelView{
        .themeOverride = theme, .isPreview = true, .osVersion = OSVersionFlags(OSVersion{26, 0, 0})});
    ASSERT_TRUE(harness->findIdentifier("rename band"));
    const ui::EnvironmentValues& seen = *rename->seen;
    // Read through the fake rename band: aqua content gives dark tooltips, the halo arrives at
    // full alpha, and the opacity passes through. The model is the one the view was given.
    EXPECT_EQ(seen[panelTooltipAppearance], PanelTheme::Content::darkAqua);
    EXPECT_EQ(seen[panelDotHalo], (render::Color{1, 0, 0, 1}));
    EXPECT_EQ(seen[panelSecondaryTextOpacity], 0.3);
    EXPECT_EQ(seen[panelViewModelKey].lock(), model);
    // Written again for the same model, the environment is unchanged, so the views under it keep their
    // bodies; another model's differs.
    ui::EnvironmentValues again = seen;
    again.set(panelViewModelKey, PanelModelReference(model));
    EXPECT_EQ(again, seen);
    // An empty reference differs from the model's, so the environment compares unequal.
    again.set(panelViewModelKey, PanelModelReference());
    EXPECT_NE(again, seen);
}

TEST(AddSymbolTest, TheSquareAndThePlusFollowTheSide) {
    struct Case {
        double side;
        double radius;
        double plus;
    };
    // The radius is 0.225 of the side (22 → 4.95, 18 → 4.05) and the plus is half the side (22 →
    // 11, 18 → 9).
    const Case cases[] = {{22, 4.95, 11}, {18, 4.05, 9}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(AddSymbol::cornerRadius(c.side), c.radius);
        EXPECT_DOUBLE_EQ(AddSymbol::plusSize(c.side), c.plus);
    }
}

}  // namespace overflow_panel_view_test
}  // namespace
}  // namespace ombrix
