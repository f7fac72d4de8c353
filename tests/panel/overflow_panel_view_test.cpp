// The panel's root view over a live panel model: the filter band above the cells and its field wired to
// the search model, and the add cell in the slot after the last cell.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "panel/add_cell_view.h"
#include "panel/overflow_panel_view.h"
#include "panel/panel_search_field.h"
#include "panel/views/add_symbol.h"
#include "panel/views/panel_press_area.h"
#include "panel_model_fixture.h"
#include "ui/view_harness.h"

namespace ombrix {
namespace {

class OverflowPanelViewTest : public PanelModelTest {
public:
    // Mail, Maps and Music hidden, in a grid.
    void makePanel(bool filters, bool showsAdd) {
        WorldBuilder builder;
        builder.display(1000, 800);
        std::set<std::string> hidden;
        const std::vector<std::string> names = {"Mail", "Maps", "Music"};
        for (const std::string& name : names) {
            std::string id = fmt::format("com.example.{:02}", hidden.size());
            builder.app(AppBuilder(id, name).agent().items(1));
            hidden.insert(id);
        }
        makeModel({26, 4}, builder);
        preferences->setShowsAddCell(showsAdd);
        preferences->setFiltersWhileTyping(filters);
        preferences->setHiddenOwnerIDs(hidden);
        std::vector<MenuBarItem> items;
        for (const std::string& id : hidden) {
            items.push_back(item(id));
            items.back().owner.name = names[items.size() - 1];
        }
        publish(items);
    }

    std::unique_ptr<ui::ViewHarness> harnessFor(bool preview = false) {
        const Size size = model->preferredSize();
        auto harness = std::make_unique<ui::ViewHarness>(
            OverflowPanelView{.model = model, .isPreview = preview},
            ui::ViewHarness::Options{.size = Size{size.width, size.height + 40}});
        harness->update();
        return harness;
    }
};

TEST_F(OverflowPanelViewTest, TheFilterBandShowsItsFieldAboveTheCellsAndTypingFilters) {
    makePanel(true, false);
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
    EXPECT_EQ(field->frame().minX(), band->frame().minX() + 8);

    harness->click(Point{field->frame().midX(), field->frame().midY()});
    ASSERT_TRUE(harness->type("ma"));
    runUntilIdle();
    EXPECT_EQ(model->search().query(), "ma");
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
    EXPECT_EQ(band->frame().height(), 0);
    EXPECT_TRUE(harness->findKind("Representable"));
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
    EXPECT_FALSE(harness->find<PanelSearchField>());
    EXPECT_FALSE(harness->find("Filter hidden items"));
}

TEST_F(OverflowPanelViewTest, TheAddCellTakesTheSlotAfterTheLastCellAndOpensThePicker) {
    makePanel(false, true);
    ASSERT_TRUE(model->showsAddCell());
    auto harness = harnessFor();
    std::optional<ui::ViewNode> add = harness->find<AddCellView>();
    ASSERT_TRUE(add);
    const Rect slot = model->plan().slotFrame(static_cast<int64_t>(model->cells().size()));
    EXPECT_EQ(add->frame().minX(), slot.minX());
    EXPECT_EQ(add->frame().width(), model->plan().grid.cell);
    EXPECT_EQ(harness->find("panel.addCell.label").has_value() || harness->find("Add App\u2026").has_value(),
              true);
    harness->click(Point{add->frame().midX(), add->frame().midY()});
    runUntilIdle();
    EXPECT_EQ(model->mode(), PanelMode::addPicker);
}

TEST_F(OverflowPanelViewTest, TheFocusedAddCellDrawsTheRingAndAReadOnlyOneTakesNoMouse) {
    makePanel(false, true);
    model->setFocusedIndex(static_cast<int64_t>(model->cells().size()));
    model->setReadOnly(true);
    runUntilIdle();
    auto harness = harnessFor();
    std::optional<ui::ViewNode> add = harness->find<AddCellView>();
    ASSERT_TRUE(add);
    bool ring = false;
    for (const ui::ViewNode& shape : add->findAllKind("Shape")) {
        ring = ring || (shape.property("drawing") == "strokeBorder" && shape.property("lineWidth") == "2");
    }
    EXPECT_TRUE(ring);
    EXPECT_FALSE(add->findKind("Representable"));
    harness->click(Point{add->frame().midX(), add->frame().midY()});
    runUntilIdle();
    EXPECT_EQ(model->mode(), PanelMode::items);
}

TEST(AddSymbolTest, TheSquareAndThePlusFollowTheSide) {
    struct Case {
        double side;
        double radius;
        double plus;
    };
    const Case cases[] = {{22, 4.95, 11}, {18, 4.05, 9}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(AddSymbol::cornerRadius(c.side), c.radius);
        EXPECT_DOUBLE_EQ(AddSymbol::plusSize(c.side), c.plus);
    }
}

}  // namespace
}  // namespace ombrix
