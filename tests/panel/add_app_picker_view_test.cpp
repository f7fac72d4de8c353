// The add picker's page over a live panel model: the header, the rows or the notice, the footer when
// Settings may be reached, scrolling from the ninth row on, the rows' hover, focus, accessibility and
// pictures (a system item's tile), and their sizes by the cell size in force.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "item-rows/system_item_tile_view.h"
#include "panel/add_app_picker_view.h"
#include "panel/panel_add_model.h"
#include "panel_model_fixture.h"
#include "ui/view_harness.h"

namespace ombrix {
namespace {
namespace add_app_picker_view_test {

// Builds a world of agent apps with one item each, publishes their items and opens the picker,
// then renders the picker's view over that model.
class AddAppPickerViewTest : public PanelModelTest {
public:
    // `apps` running apps with one item each, none hidden, and the picker open.
    void makePicker(int apps, OSVersion version = {26, 4},
                    InstallLocation location = InstallLocation::applications, bool canChooseApps = true,
                    PanelCellSize cellSize = PanelCellSize::medium) {
        WorldBuilder builder;
        // A 1000 × 800 display.
        builder.display(1000, 800);
        std::vector<std::string> ids;
        for (int i = 0; i < apps; ++i) {
            // IDs are com.example.pick00, pick01 and so on, two digits with a leading zero.
            ids.push_back(fmt::format("com.example.pick{:02}", i));
            builder.app(AppBuilder(ids.back(), fmt::format("Pick {:02}", i)).agent().items(1));
        }
        makeModel(version, builder);
        model->setCanChooseApps(canChooseApps);
        // The cell size is set through the main layout, so the rows read it as the size in force.
        preferences->editMainLayout([&](LayoutChoice& main) { main.cellSize = cellSize; });
        std::vector<MenuBarItem> items;
        for (const std::string& id : ids) {
            items.push_back(item(id, 0, 100.0, location));
            // The last two characters of the ID rebuild the app's name: com.example.pick03 gives
            // "Pick 03".
            items.back().owner.name = "Pick " + id.substr(id.size() - 2);
        }
        publish(items);
        // The picker is opened only after the items are published, and the loop is run so its
        // candidates exist before rendering.
        model->showPicker();
        runUntilIdle();
    }

    // The view is rendered once at the given size, 260 × 300 unless a test asks otherwise.
    std::unique_ptr<ui::ViewHarness> harnessFor(Size size = {260, 300}) {
        auto harness = std::make_unique<ui::ViewHarness>(ui::View(AddAppPickerView{.model = model}),
                                                         ui::ViewHarness::Options{.size = size});
        harness->update();
        return harness;
    }
};

TEST_F(AddAppPickerViewTest, WithoutCandidatesTheNoticeShowsUnderTheHeaderAndNothingScrolls) {
    for (const bool canChooseApps : {true, false}) {
        SCOPED_TRACE(canChooseApps);
        // With no apps there are no candidates. Only the footer depends on canChooseApps.
        makePicker(0, {26, 4}, InstallLocation::applications, canChooseApps);
        ASSERT_TRUE(model->add().candidates().empty());
        auto harness = harnessFor();
        EXPECT_TRUE(harness->find("Back"));
        EXPECT_TRUE(harness->findText("Add to Ombrix"));
        EXPECT_TRUE(harness->findText("No other app shows a menu bar icon"));
        EXPECT_FALSE(harness->find<CandidateRow>());
        EXPECT_FALSE(harness->findKind("ScrollView"));
        EXPECT_EQ(harness->find("Manage in Settings…").has_value(), canChooseApps);
    }
}

TEST_F(AddAppPickerViewTest, EightRowsStandStillAndANinthScrollsToFollowTheFocus) {
    // Eight rows fit without a scroll view.
    makePicker(8);
    auto still = harnessFor();
    EXPECT_EQ(still->findAll<CandidateRow>().size(), 8U);
    EXPECT_FALSE(still->findKind("ScrollView"));

    makePicker(12);
    // Twelve rows in a 200-point-tall harness need a scroll view that starts at the top.
    auto harness = harnessFor(Size{260, 200});
    std::optional<ui::ViewNode> scroll = harness->findKind("ScrollView");
    ASSERT_TRUE(scroll);
    EXPECT_EQ(scroll->property("verticalIndicators"), "automatic");
    EXPECT_EQ(scroll->property("offsetY"), "0");
    // The focus moves to the last row. Running the loop and updating the harness lets the scroll
    // follow, so the row's bottom lies inside the scroll view.
    model->add().setFocus(11);
    runUntilIdle();
    harness->update();
    EXPECT_NE(scroll->property("offsetY"), "0");
    const Rect last = harness->find("Pick 11")->frame();
    EXPECT_LE(last.maxY(), scroll->frame().maxY());
}

TEST_F(AddAppPickerViewTest, LegacyScrollBarsHideThePickersIndicators) {
    // Nine rows, one past eight, so there is a scroll view whose indicators the legacy style can
    // hide.
    makePicker(9);
    world->setScrollerStyle(ScrollerStyle::legacy);
    auto harness = harnessFor();
    std::optional<ui::ViewNode> scroll = harness->findKind("ScrollView");
    ASSERT_TRUE(scroll);
    EXPECT_EQ(scroll->property("verticalIndicators"), "never");
}

TEST_F(AddAppPickerViewTest, ARowIsOneButtonThatAddsItsOwnerAndReadsItsNote) {
    // At 27.2, with apps in the user's Applications folder, the row carries a note. It reads as
    // the row's accessibility value.
    makePicker(2, {27, 2}, InstallLocation::userApplications);
    auto harness = harnessFor();
    const ui::AccessibilityNode tree = harness->accessibility();
    const ui::AccessibilityNode* row = tree.find("Pick 00");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->value, "Also hides other apps outside Applications");
    EXPECT_EQ(row->hint, "Add an app to Ombrix");
    EXPECT_TRUE(row->traits.contains(ui::AccessibilityTrait::button));
    // The row is one button with no children. Pressing it hides its owner and returns the panel to
    // the items mode.
    EXPECT_TRUE(row->children.empty());
    ASSERT_TRUE(harness->performAction("Pick 00"));
    runUntilIdle();
    EXPECT_TRUE(preferences->hiddenOwnerIDs().contains("com.example.pick00"));
    EXPECT_EQ(model->mode(), PanelMode::items);
}

TEST_F(AddAppPickerViewTest, ASystemItemsRowHasItsOwnHintAndARowWithoutANoteAnEmptyValue) {
    makePicker(1, {26, 6});
    MenuBarItem app = item("com.example.pick00");
    app.owner.name = "Pick 00";
    MenuBarSnapshot snapshot = reading({app});
    // The scripted reading adds a window for system:sound. The scan consumes it, and leaving and
    // reopening the picker rebuilds the candidates so Sound is among them.
    snapshot.unitWindowIDs = {{"system:sound", 7}};
    readings->script.push_back(snapshot);
    catalog->requestScan("test", false);
    runUntilIdle();
    model->add().leavePicker();
    model->showPicker();
    runUntilIdle();
    auto harness = harnessFor();
    const ui::AccessibilityNode tree = harness->accessibility();
    const ui::AccessibilityNode* sound = tree.find("Sound");
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->hint, "Add a system item to Ombrix");
    // The app row has no note here, so its value is empty.
    EXPECT_EQ(sound->value, "");
    // A system item's picture is its tile at the icon's side; an app's is its icon.
    std::optional<ui::ViewNode> soundRow = harness->find("Sound");
    ASSERT_TRUE(soundRow);
    std::optional<ui::ViewNode> tile = soundRow->find<SystemItemTileView>();
    ASSERT_TRUE(tile);
    // The tile is 20 × 20, the picture size for the medium cell size used by default.
    EXPECT_EQ(tile->frame().size, (Size{20, 20}));
    EXPECT_FALSE(harness->find("Pick 00")->find<SystemItemTileView>());
    // Without a note the name stands alone, centred in the row.
    std::optional<ui::ViewNode> name = harness->findText("Pick 00");
    ASSERT_TRUE(name);
    const Rect row = harness->find("Pick 00")->frame();
    EXPECT_NEAR(name->frame().midY(), row.midY(), 0.5);
}

TEST_F(AddAppPickerViewTest, RowsTakeTheHeightAndPictureOfTheCellSizeInForce) {
    struct Case {
        PanelCellSize size;
        double height;
        double icon;
    };
    // Small and medium share a row height of 28 but differ in picture, 16 and 20 points; large is
    // 36 and 26.
    for (const Case& c : {Case{PanelCellSize::small, 28, 16}, Case{PanelCellSize::medium, 28, 20},
                          Case{PanelCellSize::large, 36, 26}}) {
        // The icon size is the one value that differs in every case, so it labels the trace.
        SCOPED_TRACE(c.icon);
        makePicker(1, {26, 4}, InstallLocation::applications, true, c.size);
        auto harness = harnessFor(Size{300, 300});
        std::optional<ui::ViewNode> row = harness->find("Pick 00");
        ASSERT_TRUE(row);
        EXPECT_EQ(row->frame().height(), c.height);
        // With a single row, the first Image found is that row's picture.
        std::optional<ui::ViewNode> picture = harness->findKind("Image");
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->frame().width(), c.icon);
    }
}

TEST_F(AddAppPickerViewTest, HoverIsForgottenWhenThePanelShowsAgain) {
    makePicker(2);
    // The focus is set before rendering, so the hovered row is also the focused one.
    model->add().setFocus(0);
    auto harness = harnessFor();
    const Rect first = harness->find("Pick 00")->frame();
    harness->hover(Point{first.midX(), first.midY()});
    runUntilIdle();
    const CandidateRow* row = harness->find<CandidateRow>()->value<CandidateRow>();
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->isHovered.get());
    // Focused and hovered: both the light background and the ring.
    std::vector<std::string> drawings;
    for (const ui::ViewNode& shape : harness->find<CandidateRow>()->findAllKind("Shape")) {
        drawings.push_back(shape.property("drawing").value_or(""));
    }
    // Focus and hover together draw two shapes, the background and the ring.
    EXPECT_EQ(drawings.size(), 2U);
    // Showing the panel again clears the hover, though the pointer never left the row.
    model->panelWillShow(false);
    runUntilIdle();
    harness->update();
    EXPECT_FALSE(harness->find<CandidateRow>()->value<CandidateRow>()->isHovered.get());
}

}  // namespace add_app_picker_view_test
}  // namespace
}  // namespace ombrix
