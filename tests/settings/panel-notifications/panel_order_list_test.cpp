// The Panel tab's order list over its model: the empty state and its link to Menu Bar Items, the rows'
// captions, menus and accessibility actions, a drag, and its pictures in light and dark.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "panel_settings_fixture.h"
#include "platform/menu.h"
#include "runtime/files.h"
#include "runtime/png.h"
#include "settings/panel-notifications/panel_order_list.h"
#include "settings/settings_window_controller.h"
#include "ui/view_harness.h"

namespace ombrix {
namespace {
namespace panel_order_list_test {

using Row = PanelSettingsModel::Row;

// Builds the order list over the fixture's model and, when a test makes one, a Settings window;
// otherwise `settingsWindow` stays null.
class PanelOrderListTest : public PanelSettingsModelTest {
protected:
    static constexpr Size kSize{480, 200};

    // The list on a window's background of the scheme.
    std::unique_ptr<ui::ViewHarness> harness(ui::ColorScheme scheme = ui::ColorScheme::light) {
        ui::ViewHarness::Options options;
        options.size = kSize;
        options.environment.colorScheme = scheme;
        const render::Color background = scheme == ui::ColorScheme::dark ? render::Color{0.16, 0.16, 0.16, 1}
                                                                         : render::Color{0.96, 0.96, 0.96, 1};
        // `model` and `settingsWindow` are read when `harness` is called, so a test that rebuilds
        // the model with `makeLetters` needs a new harness, as `single` does.
        auto made =
            std::make_unique<ui::ViewHarness>(ui::View(PanelOrderList{model, settingsWindow})
                                                  .padding(10)
                                                  .frame(kSize.width, kSize.height, ui::Alignment::top())
                                                  .background(ui::ShapeStyle::color(background)),
                                              options);
        made->update();
        return made;
    }
    // Separators become "—" and disabled items get " (off)", so a whole menu can be compared as
    // one vector.
    static std::vector<std::string> titles(const Menu& menu) {
        std::vector<std::string> found;
        for (const std::shared_ptr<MenuItem>& item : menu.items) {
            found.push_back(item->isSeparator ? "—" : item->title + (item->isEnabled ? "" : " (off)"));
        }
        return found;
    }
    // Returns no actions when no accessibility node has that name.
    static std::vector<std::string> actions(ui::ViewHarness& harness, const std::string& name) {
        std::vector<std::string> names;
        const ui::AccessibilityNode tree = harness.accessibility();
        if (const ui::AccessibilityNode* node = tree.find(name)) {
            for (const ui::AccessibilityAction& action : node->actions) {
                names.push_back(action.name);
            }
        }
        return names;
    }

    std::shared_ptr<SettingsWindowController> settingsWindow;
};

// The caption joins the real name, "Not running" and "Position not seen yet", whichever apply,
// with " · "; a running app whose position is known has no caption at all, not an empty one.
TEST(PanelOrderRowTest, TheCaptionJoinsWhatAppliesWithMiddleDots) {
    const auto row = [](std::optional<std::string> realName, bool running, bool unknown) {
        Row made;
        made.realName = std::move(realName);
        made.isRunning = running;
        made.isPositionUnknown = unknown;
        return made;
    };
    const struct {
        Row row;
        std::optional<std::string> caption;
    } cases[] = {
        {row("WeatherDrop", false, true), "WeatherDrop \u00B7 Not running \u00B7 Position not seen yet"},
        {row(std::nullopt, false, false), "Not running"},
        {row(std::nullopt, true, true), "Position not seen yet"},
        {row(std::nullopt, true, false), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PanelOrderRow::caption(c.row), c.caption);
    }
}

// No app is hidden here, so the list shows its empty state.
TEST_F(PanelOrderListTest, WithNoRowItSaysSoAndChoosingAppsSelectsMenuBarItems) {
    makeModel({26, 4}, WorldBuilder());
    // The Choose Apps link selects a tab in this window, so the window has to exist before the
    // harness is made.
    settingsWindow = makeSettingsWindow();
    auto list = harness();
    EXPECT_TRUE(list->findText("No apps are hidden"));
    ASSERT_TRUE(list->click("Choose Apps…"));
    runUntilIdle();
    EXPECT_EQ(settingsWindow->selection()->tab(), SettingsTab::menuBarItems);
}

// The first row cannot move up and the last cannot move down, in the context menus and in the
// accessibility actions alike.
TEST_F(PanelOrderListTest, MenusAndActionsOfferOnlyTheMovesTheModelAllows) {
    makeLetters({"a", "b", "c"});
    EXPECT_EQ(titles(*PanelOrderRow::menu(model, "com.example.a")),
              (std::vector<std::string>{"Move to Top (off)", "Move to Bottom", "—", "Remove from Ombrix"}));
    EXPECT_EQ(titles(*PanelOrderRow::menu(model, "com.example.b")),
              (std::vector<std::string>{"Move to Top", "Move to Bottom", "—", "Remove from Ombrix"}));
    EXPECT_EQ(titles(*PanelOrderRow::menu(model, "com.example.c")),
              (std::vector<std::string>{"Move to Top", "Move to Bottom (off)", "—", "Remove from Ombrix"}));

    auto list = harness();
    // Each row is one element, named by its name.
    EXPECT_EQ(actions(*list, "A"), std::vector<std::string>{"Move Down"});
    EXPECT_EQ(actions(*list, "B"), (std::vector<std::string>{"Move Up", "Move Down"}));
    EXPECT_EQ(actions(*list, "C"), std::vector<std::string>{"Move Up"});

    // Moving C up swaps it with B, both in the stored entries and in the model's rows.
    ASSERT_TRUE(list->performAction("C", "Move Up"));
    runUntilIdle();
    EXPECT_EQ(storedLetters(), (Strings{"a", "c", "b"}));
    EXPECT_EQ(rowLetters(), (Strings{"a", "c", "b"}));

    // The rows are checked right after the menu action with no run until idle, so the model
    // updates its rows at once.
    PanelOrderRow::menu(model, "com.example.a")->itemTitled("Move to Bottom")->action();
    EXPECT_EQ(rowLetters(), (Strings{"c", "b", "a"}));
    // Removing a row also clears the app's hidden flag.
    PanelOrderRow::menu(model, "com.example.b")->itemTitled("Remove from Ombrix")->action();
    EXPECT_EQ(rowLetters(), (Strings{"c", "a"}));
    EXPECT_FALSE(preferences->isHidden("com.example.b"));

    // With one row, neither move is enabled and the row offers no accessibility actions.
    makeLetters({"a"});
    EXPECT_EQ(
        titles(*PanelOrderRow::menu(model, "com.example.a")),
        (std::vector<std::string>{"Move to Top (off)", "Move to Bottom (off)", "—", "Remove from Ombrix"}));
    auto single = harness();
    EXPECT_TRUE(actions(*single, "A").empty());
}

TEST_F(PanelOrderListTest, DraggingTheFirstRowBelowTheThirdStoresTheNewOrder) {
    makeLetters({"a", "b", "c", "d"});
    auto list = harness();
    const std::optional<ui::ViewNode> first = list->findText("A");
    const std::optional<ui::ViewNode> third = list->findText("C");
    ASSERT_TRUE(first && third);
    // Dropping 4 points below C's bottom edge places A after C: a, b, c, d becomes b, c, a, d.
    list->drag(first->frame().center(), Point{third->frame().center().x, third->frame().maxY() + 4});
    runUntilIdle();
    EXPECT_EQ(storedLetters(), (Strings{"b", "c", "a", "d"}));
    // A manual reorder switches the sort to custom.
    EXPECT_EQ(mainRecord().sort, PanelSort::custom);
    list->update();
    EXPECT_LT(list->findText("C")->frame().minY(), list->findText("A")->frame().minY()) << "the list follows";
}

TEST_F(PanelOrderListTest, PicturesInLightAndDarkShowTheRowsAndTheirCaptions) {
    // Notes is running with an icon; WeatherDrop is not running and never published, so its
    // position stays unseen; the system sound item is hidden as well.
    makeModel({26, 4},
              WorldBuilder()
                  .app(AppBuilder("com.example.notes", "Notes").agent().items(1))
                  .app(AppBuilder("com.example.drop", "WeatherDrop").agent().notRunning()),
              {"com.example.notes", "com.example.drop", "system:sound"});
    // A panel label is set, yet the caption still begins with the real name, WeatherDrop.
    preferences->setPanelLabel("Weather", "com.example.drop");
    publish({item("com.example.notes")});
    model->setSort(PanelSort::menuBar);
    for (const auto& [scheme, file] : {std::pair{ui::ColorScheme::light, "panel-order-list-light.png"},
                                       std::pair{ui::ColorScheme::dark, "panel-order-list-dark.png"}}) {
        auto list = harness(scheme);
        const Image picture = list->render();
        const std::optional<std::vector<uint8_t>> png = encodePng(picture);
        ASSERT_TRUE(png);
        ASSERT_TRUE(writeFileAtomically(std::filesystem::path(OMBRIX_SETTINGS_TEST_OUTPUT_DIR) / file, *png))
            << file;
        EXPECT_TRUE(list->findText("WeatherDrop \u00B7 Not running \u00B7 Position not seen yet")) << file;
        // The system sound item's row is titled "Sound".
        EXPECT_TRUE(list->findText("Sound")) << file;
    }
}

}  // namespace panel_order_list_test
}  // namespace
}  // namespace ombrix
