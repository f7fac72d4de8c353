// The Notifications tab's indicator and dot sections over the model: which rows show for each sign,
// the pickers' options, the brief seconds, the sign's colour against the system red, the preview tiles by
// pixels, the footer, and the tab that waits for the object graph.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "choosing_menus.h"
#include "notification_settings_fixture.h"
#include "panel/chevron/chevron_pictures.h"
#include "runtime/files.h"
#include "runtime/png.h"
#include "settings/panel-notifications/indicator_preview.h"
#include "settings/panel-notifications/notifications_settings_view.h"
#include "settings/panel-notifications/notifications_tab_sections.h"
#include "settings/theme/colour_names.h"
#include "settings/theme/freeform_color_link.h"
#include "sim/sim_world.h"
#include "ui/platform_environment.h"
#include "ui/view_harness.h"

namespace ombrix {
namespace {
namespace notifications_tab_test {

// Accessibility label of the sign's pop-up, through which `choose` and `labelledControl` find that
// menu.
constexpr const char* kIndicatorLabel = "When a hidden app has a notification";

// Adds to the notification settings fixture the services the section reads, a menus double that
// records the open menu and picks from it, and one colour panel shared by every harness it builds.
class NotificationsTabTest : public NotificationSettingsTest {
protected:
    static constexpr Size kSize{520, 560};

    void SetUp() override {
        NotificationSettingsTest::SetUp();
        makeThree();
        // A fresh services object per test, so a `makeModel` set by one test never reaches
        // another.
        tabServices = std::make_shared<NotificationsTabServices>();
        const Platform platform = world->platform();
        // The closure copies the `Platform` value, so its symbols and bundles stay reachable after
        // `SetUp` returns.
        tabServices->chevronPicture = [platform](MenuBarSymbol symbol) {
            return ChevronPictures::symbolImages(symbol, false, *platform.symbols, *platform.bundles);
        };
        tabServices->genericAppIcon = platform.workspace->genericApplicationIcon();
        // The same value goes into each harness's environment, so the well and any other colour
        // control in a test contend for one panel.
        colorPanel = SharedColorPanel{platform.colorPanel, std::make_shared<ColorPanelOwner>()};
    }

    // Pads the view by 10 and pins it to the top of a `kSize` frame over a grey that matches the
    // scheme, then lays it out once so tests can query it at once.
    std::unique_ptr<ui::ViewHarness> show(ui::View view, ui::ColorScheme scheme = ui::ColorScheme::light) {
        ui::ViewHarness::Options options;
        options.size = kSize;
        options.environment.colorScheme = scheme;
        // Upcast to the platform's menu type, so a pop-up's menu opens in the double, where
        // `menus->open` and `menus->choose` can reach it.
        options.environment.set(ui::menusKey, std::shared_ptr<Menus>(menus));
        options.environment.set(sharedColorPanelKey, colorPanel);
        const render::Color background = scheme == ui::ColorScheme::dark ? render::Color{0.16, 0.16, 0.16, 1}
                                                                         : render::Color{0.96, 0.96, 0.96, 1};
        auto made =
            std::make_unique<ui::ViewHarness>(view.padding(10)
                                                  .frame(kSize.width, kSize.height, ui::Alignment::top())
                                                  .background(ui::ShapeStyle::color(background)),
                                              options);
        made->update();
        return made;
    }
    std::unique_ptr<ui::ViewHarness> showSection(ui::ColorScheme scheme = ui::ColorScheme::light) {
        return show(IndicatorSection{notificationModel, tabServices}, scheme);
    }
    // Clicks the labelled pop-up's centre, picks `title` from the menu that opened, then lets the
    // choice reach the stored settings before redrawing.
    void choose(ui::ViewHarness& harness, const std::string& label, const std::string& title) {
        const std::optional<ui::AccessibilityNode> popUp = labelledControl(harness, label);
        ASSERT_TRUE(popUp) << label;
        harness.click(popUp->frame.center());
        ASSERT_TRUE(menus->open) << label;
        menus->choose(title);
        // Without draining pending work first, `update` would redraw the rows for the old
        // settings.
        runUntilIdle();
        harness.update();
    }
    void refresh(ui::ViewHarness& harness) {
        runUntilIdle();
        harness.update();
    }
    // Reads back through the preferences, so assertions check what was persisted rather than what
    // the view shows.
    NotificationSettings stored() const { return preferences->panelConfig().notificationSettings(); }
    // Runs until idle so the model sees the change, but the harness does not redraw; callers that
    // then read the view call `update` themselves.
    void edit(const std::function<void(NotificationSettings&)>& change) {
        preferences->editNotificationSettings(change);
        runUntilIdle();
    }
    // The frame of the preview among the section's views.
    static std::optional<Rect> previewFrame(ui::ViewHarness& harness) {
        // Walks the view tree depth-first from the root; the result stays empty when no preview is
        // on screen.
        std::optional<Rect> found;
        const std::function<void(const ui::ViewNode&)> walk = [&](const ui::ViewNode& node) {
            if (node.value<IndicatorPreview>()) {
                // `value_or` keeps the first preview met, so a later match never overwrites it.
                found = found.value_or(node.frame());
            }
            for (const ui::ViewNode& child : node.children()) {
                walk(child);
            }
        };
        walk(harness.root());
        return found;
    }

    std::shared_ptr<ChoosingMenus> menus = std::make_shared<ChoosingMenus>();
    std::shared_ptr<NotificationsTabServices> tabServices;
    SharedColorPanel colorPanel;
};

// Each case stores the cell-dot and brief flags first and then picks the sign through the menu, so
// the rows on screen depend on all three.
TEST_F(NotificationsTabTest, TheRowsFollowTheSignTheCellDotsAndBriefShowing) {
    struct Case {
        ChevronIndicator indicator;
        bool cellDots;
        bool briefly;
        std::vector<std::string> shown;
        std::vector<std::string> hidden;
    };
    // The table shows that Colour stays for `off` and for `countTemplate` only while cell dots are
    // on, while `count`, `dot` and `appIcon` show it either way; For appears only with the app's
    // icon shown briefly.
    const Case cases[] = {
        {ChevronIndicator::dot,
         true,
         false,
         {"Colour", "On a new notification", "Show only briefly", "Preview"},
         {"The number counts", "For"}},
        {ChevronIndicator::off,
         true,
         false,
         {"Colour"},
         {"The number counts", "On a new notification", "Show only briefly", "Preview"}},
        {ChevronIndicator::off, false, false, {}, {"Colour", "Show only briefly", "Preview"}},
        {ChevronIndicator::count,
         false,
         false,
         {"The number counts", "Colour", "Preview"},
         {"On a new notification"}},
        {ChevronIndicator::countTemplate,
         false,
         false,
         {"The number counts", "Preview"},
         {"Colour", "On a new notification"}},
        {ChevronIndicator::countTemplate, true, false, {"The number counts", "Colour"}, {}},
        {ChevronIndicator::appIcon,
         false,
         true,
         {"Colour", "Show only briefly", "For", "Preview"},
         {"The number counts", "On a new notification"}},
    };
    // One harness serves every case, so each case also checks that the section redraws after the
    // previous sign.
    auto section = showSection();
    for (const Case& c : cases) {
        // Failures name the sign's menu title and the flags that are on, for example "The app's
        // icon, briefly".
        SCOPED_TRACE(settingsTitle(c.indicator) + (c.cellDots ? ", dots" : "") +
                     (c.briefly ? ", briefly" : ""));
        edit([&](NotificationSettings& settings) {
            settings.showsCellDots = c.cellDots;
            settings.showsBriefly = c.briefly;
        });
        choose(*section, kIndicatorLabel, settingsTitle(c.indicator));
        EXPECT_EQ(stored().indicator, c.indicator);
        for (const std::string& title : c.shown) {
            EXPECT_TRUE(section->findText(title)) << title;
        }
        for (const std::string& title : c.hidden) {
            EXPECT_FALSE(section->findText(title)) << title;
        }
        // Picking a sign writes only the indicator; the flags set by `edit` must survive it.
        EXPECT_TRUE(stored().showsBriefly == c.briefly && stored().showsCellDots == c.cellDots)
            << "another sign keeps the other settings";
    }
}

// With default settings, the section shows the dot sign, no attention effect, no brief stepper and
// no Use Red button.
TEST_F(NotificationsTabTest, NothingStoredShowsADotInSystemRedWithItsFooter) {
    auto section = showSection();
    EXPECT_EQ(labelledControl(*section, kIndicatorLabel)->value, "A dot");
    EXPECT_EQ(labelledControl(*section, "On a new notification")->value, "Nothing");
    // Use Red appears only once a colour is stored.
    EXPECT_FALSE(section->find("Use Red"));
    // The well shows the system red, and VoiceOver names it.
    EXPECT_EQ(labelledControl(*section, "Colour")->value, "red");
    EXPECT_FALSE(section->findText("For"));
    // Default settings give the badge footer, the same text that `count` gives in the footer-order
    // test.
    EXPECT_TRUE(section->findText(
        "Ombrix reads the badges hidden apps put on their Dock icons. A number shows up to 99, then 99+."));

    // The menus list their options in order.
    const struct {
        const char* label;
        std::vector<std::string> options;
    } menusCases[] = {
        {kIndicatorLabel,
         {"Nothing", "A dot", "A number", "A number in the menu bar's colour", "The app's icon"}},
        {"On a new notification", {"Nothing", "Breathe 3 times", "Turn green for 3 s"}},
    };
    // Opens each pop-up, reads its items in menu order and closes the menu again before the next
    // one.
    for (const auto& c : menusCases) {
        const std::optional<ui::AccessibilityNode> popUp = labelledControl(*section, c.label);
        ASSERT_TRUE(popUp) << c.label;
        section->click(popUp->frame.center());
        ASSERT_TRUE(menus->open);
        std::vector<std::string> titles;
        for (const std::shared_ptr<MenuItem>& item : menus->open->items) {
            titles.push_back(item->title);
        }
        EXPECT_EQ(titles, c.options) << c.label;
        menus->choose("");
    }
    // The count-source picker exists only for number signs, so the sign is switched to "A number"
    // first.
    choose(*section, kIndicatorLabel, "A number");
    choose(*section, "The number counts", "All notifications");
    EXPECT_EQ(stored().countSource, CountSource::notifications);
    // The attention picker is hidden for number signs, so the sign goes back to the dot before
    // that picker is used.
    edit([](NotificationSettings& settings) { settings.indicator = ChevronIndicator::dot; });
    // `edit` does not redraw, and `choose` finds the pop-up in the last rendered tree.
    section->update();
    choose(*section, "On a new notification", "Breathe 3 times");
    EXPECT_EQ(stored().attention, AttentionEffect::breathe);
}

TEST_F(NotificationsTabTest, TheBriefSecondsShowClampedAndStoreTheDefaultAsUnset) {
    auto section = showSection();
    // The seconds run from 3 to 30, and the default of 5 is stored as unset: stored 2 shows 3 and
    // steps to 4, stored 45 shows 30 and steps to 29, stepping 6 down or 4 up lands on 5 and
    // stores nullopt, and 30 stays at 30 when stepped up.
    const struct {
        std::optional<int64_t> stored;
        const char* shown;
        const char* arrow;
        std::optional<int64_t> after;
    } cases[] = {
        {std::nullopt, "5 s", "Increment", 6},
        {6, "6 s", "Decrement", std::nullopt},
        {2, "3 s", "Increment", 4},
        {45, "30 s", "Decrement", 29},
        {4, "4 s", "Increment", std::nullopt},
        {30, "30 s", "Increment", 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        edit([&](NotificationSettings& settings) {
            settings.showsBriefly = true;
            settings.briefSeconds = c.stored;
        });
        // The stepper's value comes from the stored settings, so it must be redrawn after each
        // `edit`.
        section->update();
        const std::optional<ui::AccessibilityNode> stepper = labelledControl(*section, "For");
        ASSERT_TRUE(stepper);
        EXPECT_EQ(stepper->value, c.shown);
        EXPECT_TRUE(section->findText(c.shown));
        // The arrows are children of the stepper's accessibility node, found by their names.
        const ui::AccessibilityNode* arrow = stepper->find(c.arrow);
        ASSERT_TRUE(arrow);
        section->click(arrow->frame.center());
        // The click's write reaches the preferences only after pending work runs.
        runUntilIdle();
        EXPECT_EQ(stored().briefSeconds, c.after);
    }
    // The footer of brief showing holds even with no sign, where its switch is hidden.
    edit([](NotificationSettings& settings) { settings.indicator = ChevronIndicator::off; });
    section->update();
    EXPECT_FALSE(section->findText("Show only briefly"));
    // `showsBriefly` is still true from the last case, so the brief footer is returned even with
    // the sign off.
    EXPECT_EQ(
        IndicatorSection::footer(stored()),
        "After a new notification the dot, the number or the app's icon shows for this long, then the menu "
        "bar icon is back. Its tooltip still names the apps.");
}

// The footer depends on the settings alone: the app's icon has its own text, and brief showing
// takes precedence over it.
TEST_F(NotificationsTabTest, FootersComeInTheirOrder) {
    NotificationSettings settings;
    settings.indicator = ChevronIndicator::appIcon;
    EXPECT_TRUE(
        IndicatorSection::footer(settings).starts_with("The icon of the hidden app whose notification"));
    settings.showsBriefly = true;
    EXPECT_TRUE(IndicatorSection::footer(settings).starts_with("After a new notification"));
    // Back to defaults, so the `showsBriefly` set above does not hide the count footer.
    settings = {};
    settings.indicator = ChevronIndicator::count;
    EXPECT_TRUE(IndicatorSection::footer(settings).starts_with("Ombrix reads the badges"));
}

// A picked colour is stored only if it converts and is not one of the system reds; storing nullopt
// means "use the system red".
TEST_F(NotificationsTabTest, APickedColourIsStoredUnlessItIsTheSystemRedOrDoesNotConvert) {
    auto section = showSection();
    const std::optional<ui::AccessibilityNode> well = labelledControl(*section, "Colour");
    ASSERT_TRUE(well);
    // With nothing stored, the panel opens on the system red as the light harness shows it: 255,
    // 59 and 48 out of 255.
    section->click(well->frame.center());
    ASSERT_TRUE(world->colorPanelHasTarget()) << "the well shows the colour panel";
    EXPECT_EQ(world->colorPanelShownColor(), (SRGBComponents{1, 59.0 / 255, 48.0 / 255, 1}));
    EXPECT_FALSE(world->colorPanelShowsAlpha()) << "the sign's colour has no opacity";
    // The picks and refreshes all go through the same section, so each step starts from the state
    // the previous one left.
    const auto pick = [&](double red, double green, double blue, PanelColorSpace space) {
        ASSERT_TRUE(world->pickColor({red, green, blue, 1, space}));
        refresh(*section);
    };

    // An sRGB pick is stored with its components unchanged.
    const RGBAColor blue{0.2, 0.6, 1, 1};
    pick(0.2, 0.6, 1, PanelColorSpace::sRGB);
    EXPECT_EQ(stored().color, blue);
    EXPECT_TRUE(section->find("Use Red"));

    pick(0, 0, 0, PanelColorSpace::other);  // a colour that does not convert
    EXPECT_EQ(stored().color, blue) << "the well keeps the stored colour";
    // The well's spoken value follows the stored colour, so it still names the blue.
    EXPECT_EQ(labelledControl(*section, "Colour")->value, ColourNames::spokenName(blue));

    pick(1, 69.0 / 255, 58.0 / 255, PanelColorSpace::sRGB);  // the dark appearance's red
    // The dark appearance's red is also taken as the system red, so the stored colour is cleared
    // and Use Red goes away again.
    EXPECT_EQ(stored().color, std::nullopt);
    EXPECT_FALSE(section->find("Use Red"));

    pick(0.2, 0.6, 1, PanelColorSpace::sRGB);
    // A blue is stored first so that Use Red is on screen; clicking it clears the stored colour.
    ASSERT_TRUE(section->click("Use Red"));
    refresh(*section);
    EXPECT_EQ(stored().color, std::nullopt);
}

// The well, like a theme colour link, is one of several users of the shared panel: the last one to
// attach gets the picks, and hiding the well releases the panel.
TEST_F(NotificationsTabTest, TheWellSharesTheColourPanelWithTheOtherColourControls) {
    edit([](NotificationSettings& settings) { settings.indicator = ChevronIndicator::dot; });
    auto section = showSection();
    const auto openWell = [&] {
        const std::optional<ui::AccessibilityNode> well = labelledControl(*section, "Colour");
        ASSERT_TRUE(well);
        section->click(well->frame.center());
        refresh(*section);
    };

    // A control that had the panel before lets go later: the well keeps it.
    std::vector<RGBAColor> themeColours;
    // The theme link attaches first, with green, and records every colour it is handed.
    const std::shared_ptr<FreeformColorLink> theme = FreeformColorLink::make();
    theme->attach(colorPanel, RGBAColor{0, 1, 0, 1}, [&](const RGBAColor& c) { themeColours.push_back(c); });
    // The well takes the panel after the theme link; the link's later `detach` must leave the well
    // as the panel's target.
    openWell();
    theme->detach();
    ASSERT_TRUE(world->pickColor({0.2, 0.6, 1, 1, PanelColorSpace::sRGB}));
    refresh(*section);
    EXPECT_EQ(stored().color, (RGBAColor{0.2, 0.6, 1, 1}));
    EXPECT_TRUE(themeColours.empty());

    // Another control takes the panel over: the sign keeps its colour.
    theme->attach(colorPanel, RGBAColor{0, 1, 0, 1}, [&](const RGBAColor& c) { themeColours.push_back(c); });
    EXPECT_TRUE(world->colorPanelShowsAlpha());
    ASSERT_TRUE(world->pickColor({0, 0, 1, 1, PanelColorSpace::sRGB}));
    refresh(*section);
    EXPECT_EQ(stored().color, (RGBAColor{0.2, 0.6, 1, 1}));
    // Only the theme link gets the pick, and exactly once.
    EXPECT_EQ(themeColours.size(), 1u);
    theme->detach();

    // The well leaves the screen with the panel: later picks change nothing.
    openWell();
    edit([](NotificationSettings& settings) {
        settings.indicator = ChevronIndicator::off;
        settings.showsCellDots = false;
    });
    refresh(*section);
    ASSERT_FALSE(labelledControl(*section, "Colour"));
    // Leaving the screen drops the well's hold on the panel, so no pick can reach the stored
    // colour afterwards.
    EXPECT_FALSE(world->colorPanelHasTarget());
    ASSERT_TRUE(world->pickColor({1, 1, 0, 1, PanelColorSpace::sRGB}));
    refresh(*section);
    EXPECT_EQ(stored().color, (RGBAColor{0.2, 0.6, 1, 1}));
}

// Each scheme's preview holds a light tile and a dark tile; each is checked by sampling the
// rendered pixels at points derived from the preview's frame and the chevron's size.
TEST_F(NotificationsTabTest, ThePreviewDrawsTheRedDotOnTheChevronsCornerOnALightAndADarkTile) {
    const std::optional<ChevronPicture> chevron = tabServices->chevronPicture(preferences->menuBarSymbol());
    ASSERT_TRUE(chevron) << "the symbol has a picture";
    // The sampler assumes 2 pixels per point and truncates, so a point at x 20.7 reads pixel
    // column 41.
    const double scale = 2;
    // The chevron's size in points places its top-right corner, where the dot is drawn.
    const double width = chevron->image.pointWidth();
    const double height = chevron->image.pointHeight();
    for (const auto& [scheme, file] :
         {std::pair{ui::ColorScheme::light, "notifications-indicator-light.png"},
          std::pair{ui::ColorScheme::dark, "notifications-indicator-dark.png"}}) {
        auto section = showSection(scheme);
        const Image picture = section->render();
        const std::optional<std::vector<uint8_t>> png = encodePng(picture);
        ASSERT_TRUE(png);
        // The render is saved to the test output folder so it can be looked at; a failed write
        // ends the test.
        ASSERT_TRUE(writeFileAtomically(std::filesystem::path(OMBRIX_SETTINGS_TEST_OUTPUT_DIR) / file, *png))
            << file;
        const std::optional<Rect> preview = previewFrame(*section);
        ASSERT_TRUE(preview) << file;
        const auto at = [&](double x, double y) {
            return picture.pixel(static_cast<int>(x * scale), static_cast<int>(y * scale));
        };
        // The tiles are centred vertically in the preview's frame.
        const double tileTop = preview->midY() - IndicatorPreview::kTileHeight / 2;
        const struct {
            double left;
            int grey;
        } tiles[] = {{preview->minX(), 230}, {preview->minX() + IndicatorPreview::kTileWidth + 8, 51}};
        for (const auto& tile : tiles) {
            SCOPED_TRACE(tile.grey);
            // Three points inside the tile's left edge at mid height, only the tile's grey shows;
            // within 3 levels of that grey counts as a match.
            const Rgba8 corner = at(tile.left + 3, tileTop + IndicatorPreview::kTileHeight / 2);
            EXPECT_NEAR(corner.r, tile.grey, 3) << file;
            EXPECT_NEAR(corner.g, tile.grey, 3) << file;
            // The dot's centre on the chevron's top-right corner, the chevron centred in its tile.
            const Rgba8 dot = at(tile.left + IndicatorPreview::kTileWidth / 2 + width / 2,
                                 tileTop + IndicatorPreview::kTileHeight / 2 - height / 2);
            // Strong red with weak green and blue, in either tile.
            EXPECT_GT(dot.r, 220) << file;
            EXPECT_LT(dot.g, 110) << file;
            EXPECT_LT(dot.b, 110) << file;
        }
    }
}

// One click on the switch stores false, so the cell dots start on.
TEST_F(NotificationsTabTest, ADotsSwitchWritesTheCellDots) {
    auto dots = show(CellDotSection{notificationModel});
    EXPECT_TRUE(
        dots->findText("A dot shows on an app icon, and on a menu bar icon pictured before its "
                       "notification came."));
    ASSERT_TRUE(dots->click("Dots on icons"));
    refresh(*dots);
    EXPECT_FALSE(stored().showsCellDots);
}

// `makeModel` returns null until the flag is set and counts each model it hands out.
TEST_F(NotificationsTabTest, TheTabIsEmptyUntilTheGraphExistsThenMakesItsModelOnce) {
    bool graph = false;
    int made = 0;
    tabServices->makeModel = [this, &graph, &made]() -> std::shared_ptr<NotificationSettingsModel> {
        if (!graph) {
            return nullptr;
        }
        ++made;
        return notificationModel;
    };
    NotificationsSettingsView view;
    view.services = tabServices;
    auto tab = show(view);
    // Nothing is shown while no model can be made, even after a second.
    runUntilIdle();
    EXPECT_FALSE(tab->findText("Menu Bar Icon"));
    advance(seconds(1));
    tab->update();
    EXPECT_FALSE(tab->findText("Menu Bar Icon")) << "no graph yet";

    graph = true;
    // After the graph appears, one retry interval is enough for the view to try again and show its
    // sections.
    advance(NotificationsSettingsView::kRetryInterval);
    tab->update();
    EXPECT_TRUE(tab->findText("Menu Bar Icon")) << "within one retry of the graph's coming";
    EXPECT_TRUE(tab->findText("In the panel"));
    EXPECT_TRUE(tab->findText("Apps"));
    // Two more seconds leave the count at 1, so retries stop once a model exists.
    advance(seconds(2));
    tab->update();
    EXPECT_EQ(made, 1);
}

}  // namespace notifications_tab_test
}  // namespace
}  // namespace ombrix
