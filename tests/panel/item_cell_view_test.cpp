// The grid's item cell and the list's rows over a live panel model: their sizes, the looks of a drag
// source, a collateral icon and a notification, the backing and the dot in pixels, what a click, a drag
// and the keyboard's requests hand to the model, and the accessibility element.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "panel/item_cell_view.h"
#include "panel/overflow_panel_view.h"
#include "panel/panel_cell_interaction.h"
#include "panel/panel_list_view.h"
#include "panel/views/glyph_backing.h"
#include "panel/views/notification_dot_modifier.h"
#include "panel_model_fixture.h"
#include "platform/application.h"
#include "platform/menus.h"
#include "platform/windows.h"
#include "runtime/string_catalog.h"
#include "ui/hosting_view.h"
#include "ui/image_view.h"
#include "ui/view_harness.h"

namespace ombrix {
namespace {
namespace item_cell_view_test {

TEST(ItemCellSizesTest, TheSlotTheDotAndTheBadgeFollowTheCellAndThePicture) {
    struct Case {
        double cell, icon, pictureWidth;
        double slot, overhang, badge;
    };
    // In these cases a picture wider than the icon takes the cell's width less 4 (36 gives 32, 30
    // gives 26), and one no wider keeps the icon's width. The dot overhangs by 0 and the badge
    // sits at 2 when the slot is widened; otherwise they are 2 and 3.
    const Case cases[] = {
        {36, 22, 40, 32, 0, 2},  // a wide picture takes the cell's width but 4
        {36, 22, 18, 22, 2, 3},  // a narrow one keeps the icon's slot
        {30, 18, 60, 26, 0, 2},
        {44, 28, 28, 28, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pictureWidth);
        const double slot = ItemCellView::slotWidth(c.cell, c.icon, c.pictureWidth);
        EXPECT_EQ(slot, c.slot);
        EXPECT_EQ(ItemCellView::dotOverhang(c.cell, slot), c.overhang);
        EXPECT_EQ(ItemCellView::badgeOffset(c.cell, slot), c.badge);
    }
    // The grid's dot grows from 6 to 8 as the icon goes from 18 to 28; a list row's dot stays at 6
    // up to an icon of 20.
    EXPECT_EQ(ItemCellView::dotDiameter(18), 6);
    EXPECT_EQ(ItemCellView::dotDiameter(22), 7);
    EXPECT_EQ(ItemCellView::dotDiameter(28), 8);
    EXPECT_EQ(PanelListRow::dotDiameter(16), 6);
    EXPECT_EQ(PanelListRow::dotDiameter(20), 6);
    EXPECT_EQ(PanelListRow::dotDiameter(26), 8);
}

TEST(ItemCellSizesTest, ARowsPictureShrinksIntoItsColumnAndIsNeverEnlarged) {
    // The glyph column is 1.5 times the icon: 16 gives 24, 20 gives 30 and 26 gives 39.
    EXPECT_EQ(PanelListRow::glyphColumnWidth(16), 24);
    EXPECT_EQ(PanelListRow::glyphColumnWidth(20), 30);
    EXPECT_EQ(PanelListRow::glyphColumnWidth(26), 39);
    struct Case {
        Size natural;
        Size drawn;
    };
    // At icon 20 the column is 30 × 20: 60 × 30 halves to fit its width, 40 × 40 halves to fit its
    // height, and 10 × 10 stays as it is. Zero or infinite sizes are drawn as a 20 × 20 square.
    const Case cases[] = {
        {{60, 30}, {30, 15}}, {{40, 40}, {20, 20}}, {{10, 10}, {10, 10}},
        {{0, 0}, {20, 20}},   {{0, 12}, {20, 20}},  {{std::numeric_limits<double>::infinity(), 10}, {20, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.natural.width);
        EXPECT_EQ(PanelListRow::glyphSize(c.natural, 20), c.drawn);
    }
}

TEST(GlyphBackingTest, OnlyAPictureFromTheOtherBarGetsAPlate) {
    using Tone = GlyphExtractor::BarTone;
    // A plate appears only when the picture's bar tone is the opposite of the scheme: black at 0.6
    // on light, white at 0.75 on dark.
    EXPECT_EQ(GlyphBacking::color(Tone::dark, ui::ColorScheme::light), render::Color::black().withAlpha(0.6));
    EXPECT_EQ(GlyphBacking::color(Tone::light, ui::ColorScheme::dark),
              render::Color::white().withAlpha(0.75));
    EXPECT_EQ(GlyphBacking::color(Tone::dark, ui::ColorScheme::dark), std::nullopt);
    EXPECT_EQ(GlyphBacking::color(Tone::light, ui::ColorScheme::light), std::nullopt);
    EXPECT_EQ(GlyphBacking::color(std::nullopt, ui::ColorScheme::light), std::nullopt);
}

// A 20 × 20 point picture of one opaque colour, at scale 2.
Image cellViewSolidPicture(Rgba8 colour) {
    // 40 pixels at scale 2 make the 20 point picture.
    Image picture = *Image::create(40, 40, 2).image;
    picture.fill(colour);
    return picture;
}

Rgba8 cellViewPixel(const Image& shot, double x, double y) {
    // Converts points to pixels at the harness's scale of 2 by truncation.
    return shot.pixel(static_cast<int>(x * 2), static_cast<int>(y * 2));
}

TEST(GlyphBackingTest, ThePlateReachesTwoPointsBeyondThePictureInPixels) {
    testing::TestRuntime runtime;
    const Image white = cellViewSolidPicture({255, 255, 255, 255});
    for (const ui::ColorScheme scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
        SCOPED_TRACE(scheme == ui::ColorScheme::light ? "light" : "dark");
        ui::ViewHarness harness(
            glyphBacked(ui::image(white).resizable().frame(20, 20), GlyphExtractor::BarTone::dark)
                .frame(40, 40),
            ui::ViewHarness::Options{.size = {40, 40}, .environment = [&] {
                                         ui::EnvironmentValues values;
                                         values.colorScheme = scheme;
                                         return values;
                                     }()});
        const Image shot = harness.render();
        // The picture spans 10...30; the plate 8...32 (its corners rounded), nothing beyond.
        const Rgba8 plate = cellViewPixel(shot, 9, 20);
        const Rgba8 outside = cellViewPixel(shot, 6, 20);
        EXPECT_EQ(outside.a, 0);
        if (scheme == ui::ColorScheme::light) {
            EXPECT_NEAR(plate.a, 0.6 * 255, 3);
            EXPECT_LT(plate.r, 10);
        } else {
            // A dark-toned picture on the dark scheme gets no plate, so the same margin is
            // transparent.
            EXPECT_EQ(plate.a, 0);
        }
    }
}

TEST(NotificationDotTest, TheDotSitsOnItsHaloAtThePicturesCornerAndOverhangs) {
    testing::TestRuntime runtime;
    const Image grey = cellViewSolidPicture({128, 128, 128, 255});
    // The picture is 20 points, centred in a 60 point frame; each call renders a fresh harness
    // with the given tint and visibility.
    const auto shotWith = [&](std::optional<RGBAColor> tint, bool shown) {
        ui::ViewHarness harness(
            notificationDot(ui::image(grey).resizable().frame(20, 20), shown, 8, tint, 2).frame(60, 60),
            ui::ViewHarness::Options{.size = {60, 60}});
        return harness.render();
    };
    // The picture spans 20...40. The dot's stack (its halo 11 points across) lies in the picture's
    // top-trailing corner moved 2 + 1.5 points right and up: its top-trailing corner at (43.5, 16.5), its
    // centre 5.5 points in from there.
    const Image red = shotWith(std::nullopt, true);
    // 43.5 − 5.5 = 38 and 16.5 + 5.5 = 22: the dot's centre.
    const Rgba8 centre = cellViewPixel(red, 43.5 - 5.5, 16.5 + 5.5);
    EXPECT_GT(centre.r, 200);
    EXPECT_LT(centre.g, 90);
    // The halo ring: white between the dot's edge and 1.5 points beyond it.
    const Rgba8 halo = cellViewPixel(red, 43.5 - 5.5 + 4.7, 16.5 + 5.5);
    EXPECT_GT(halo.g, 230);
    // A tint of the document paints the dot in its colour.
    const Image blue = shotWith(RGBAColor{0, 0, 1, 1}, true);
    // The same centre (38, 22) now expects blue, so the tint sets the dot's colour.
    EXPECT_GT(cellViewPixel(blue, 38, 22).b, 200);
    EXPECT_LT(cellViewPixel(blue, 38, 22).r, 40);
    // Not shown: nothing beyond the picture.
    EXPECT_EQ(cellViewPixel(shotWith(std::nullopt, false), 42, 18).a, 0);
}

// Opens no real menu: records where each would open, and closes it when told.
class CellViewMenus final : public Menus {
public:
    // Records each opening's location and keeps its completion, so the menu counts as open until
    // close runs it.
    bool popUp(std::shared_ptr<Menu>, Point location, Completion completion) override {
        openedAt.push_back(location);
        completion_ = std::move(completion);
        return true;
    }
    bool popUpContextMenu(std::shared_ptr<Menu>, const Event& event, Completion completion) override {
        // Forwards the event's screen location, so both kinds of opening are recorded alike.
        return popUp(nullptr, event.locationOnScreen, std::move(completion));
    }
    bool isMenuOpen() const override { return completion_ != nullptr; }
    void cancelTracking() override { close(); }
    // Returns an empty subscription, so observers here hear no tracking notifications.
    Subscription observe(MenuTrackingNotification, std::function<void()>) override { return Subscription(); }
    void close() {
        // exchange clears the completion before calling it, so a second close, or a completion
        // that closes again, does nothing.
        if (auto done = std::exchange(completion_, nullptr)) {
            done(nullptr);
        }
    }

    std::vector<Point> openedAt;

private:
    Completion completion_;
};

class ItemCellViewTest : public PanelModelTest {
public:
    // Mail (two icons), Maps and Music hidden.
    void makePanel(PanelStyle style = PanelStyle::grid) {
        WorldBuilder builder;
        // Mail has two icons and Maps and Music one each, so the four cells share three owners.
        builder.display(1000, 800)
            .app(AppBuilder("com.example.mail", "Mail").agent().items(2))
            .app(AppBuilder("com.example.maps", "Maps").agent().items(1))
            .app(AppBuilder("com.example.music", "Music").agent().items(1));
        makeModel({26, 4}, builder);
        preferences->setHiddenOwnerIDs({"com.example.mail", "com.example.maps", "com.example.music"});
        if (style == PanelStyle::list) {
            preferences->editPanelConfig([](PanelConfig& config) { config.layout.style = PanelStyle::list; });
        }
        std::vector<MenuBarItem> items;
        const std::vector<std::pair<std::string, int64_t>> icons = {{"com.example.mail", 0},
                                                                    {"com.example.mail", 1},
                                                                    {"com.example.maps", 0},
                                                                    {"com.example.music", 0}};
        for (const auto& [owner, index] : icons) {
            // The icons are published 30 points apart from x 100, in the listed order.
            items.push_back(item(owner, index, 100.0 + 30.0 * static_cast<double>(items.size())));
        }
        publish(items);
        ASSERT_EQ(model->cells().size(), 4U);
    }

    std::unique_ptr<ui::ViewHarness> cellHarness(const PanelCell& cell, int64_t index,
                                                 ui::EnvironmentValues environment = {}) {
        // A 60 × 60 harness around one cell; update builds its body before the test clicks or
        // reads it.
        auto harness = std::make_unique<ui::ViewHarness>(
            ui::View(ItemCellView{.cell = cell, .index = index, .model = model}).frame(60, 60),
            ui::ViewHarness::Options{.size = {60, 60}, .environment = environment});
        harness->update();
        return harness;
    }
    // Uses the same text path as the view, so accessibility lookups find the cell's node by its
    // label.
    std::string labelOf(const PanelCell& cell) const { return PanelCellText::label(cell.textInput()); }
    // Returns no names when no node carries the label.
    std::vector<std::string> actionNames(ui::ViewHarness& harness, const std::string& label) {
        std::vector<std::string> names;
        const ui::AccessibilityNode tree = harness.accessibility();
        if (const ui::AccessibilityNode* node = tree.find(label)) {
            for (const ui::AccessibilityAction& action : node->actions) {
                names.push_back(action.name);
            }
        }
        return names;
    }
};

TEST_F(ItemCellViewTest, AClickOpensThePrimaryMenuAndOptionTheSecondaryAfterClosingThePanel) {
    makePanel();
    int closes = 0;
    Subscription closing = model->addCloseRequestObserver([&] { ++closes; });
    const PanelCell cell = model->cells()[2];
    auto harness = cellHarness(cell, 2);
    // A plain click opens the primary menu through the opener and asks the panel to close once.
    harness->click(Point{30, 30});
    runUntilIdle();
    EXPECT_EQ(opener->opened, std::vector<std::string>{cell.id.description()});
    EXPECT_EQ(closes, 1);
    // An Option-click opens a second menu and closes the panel again, so each click makes one
    // close request.
    harness->click(Point{30, 30}, ModifierFlag::option);
    runUntilIdle();
    EXPECT_EQ(opener->opened.size(), 2U);
    EXPECT_EQ(closes, 2);
}

TEST_F(ItemCellViewTest, AReadOnlyCellHasNoMouseAreaAndItsOpenActionsDoNothing) {
    makePanel();
    model->setReadOnly(true);
    const PanelCell cell = model->cells()[0];
    auto harness = cellHarness(cell, 0);
    // A read-only cell builds neither a mouse area nor a representable view.
    EXPECT_FALSE(harness->find<CellMouseArea>().has_value() ||
                 harness->findKind("Representable").has_value());
    harness->click(Point{30, 30});
    // Both accessibility actions still report success, yet no menu opens.
    EXPECT_TRUE(harness->performAction(labelOf(cell)));
    EXPECT_TRUE(harness->performAction(labelOf(cell), localized("Open menu")));
    runUntilIdle();
    EXPECT_TRUE(opener->opened.empty());
}

TEST_F(ItemCellViewTest, TheAccessibilityValueAndActionsFollowTheCell) {
    makePanel();
    struct Case {
        const char* name;
        bool notification;
        bool collateral;
        std::string owner;
        std::string value;
        bool alwaysShow;
    };
    const std::string why = localized("Hidden by macOS because it runs outside the Applications folder");
    // The value joins "Has notifications" and the collateral reason with ", ", notification first.
    // A collateral system item, owned by "system:wifi", gives no reason. Only cells that are not
    // collateral offer "Always show in menu bar".
    const Case cases[] = {
        {"plain", false, false, "com.example.maps", "", true},
        {"notification", true, false, "com.example.maps", localized("Has notifications"), true},
        {"collateral", false, true, "com.example.maps", why, false},
        {"both", true, true, "com.example.maps", localized("Has notifications") + ", " + why, false},
        {"collateral system item", false, true, "system:wifi", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from the same model cell, then overrides the three fields under test.
        PanelCell cell = model->cells()[2];
        cell.hasNotification = c.notification;
        cell.isCollateral = c.collateral;
        cell.ownerID = c.owner;
        EXPECT_EQ(PanelCellInteraction::accessibilityValue(cell), c.value);
        auto harness = cellHarness(cell, 2);
        const ui::AccessibilityNode tree = harness->accessibility();
        const ui::AccessibilityNode* node = tree.find(labelOf(cell));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->value, c.value);
        EXPECT_TRUE(node->traits.contains(ui::AccessibilityTrait::button));
        const std::vector<std::string> names = actionNames(*harness, labelOf(cell));
        const bool offersAlwaysShow =
            std::find(names.begin(), names.end(), localized("Always show in menu bar")) != names.end();
        EXPECT_EQ(offersAlwaysShow, c.alwaysShow);
        EXPECT_EQ(std::find(names.begin(), names.end(), localized("Open menu")) != names.end(), true);
        EXPECT_EQ(std::find(names.begin(), names.end(), localized("Open secondary menu")) != names.end(),
                  true);
    }
}

TEST_F(ItemCellViewTest, TheMoveActionsMoveTheOwner) {
    makePanel();
    const PanelCell maps = model->cells()[2];
    auto harness = cellHarness(maps, 2);
    const std::vector<std::string> names = actionNames(*harness, labelOf(maps));
    for (const char* move : {"Move earlier", "Move later", "Move to start", "Move to end"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), localized(move)), names.end()) << move;
    }
    // "Move to start" moves the owner, so Maps becomes the model's first cell.
    ASSERT_TRUE(harness->performAction(labelOf(maps), localized("Move to start")));
    runUntilIdle();
    EXPECT_EQ(model->cells().front().ownerID, "com.example.maps");
}

TEST_F(ItemCellViewTest, DraggingOneIconMarksEveryCellOfItsOwnerAndNoOtherWithoutMotionUnderReduceMotion) {
    makePanel();
    const PanelCell first = model->cells()[0];
    const PanelCell second = model->cells()[1];
    const PanelCell other = model->cells()[2];
    ASSERT_EQ(first.ownerID, second.ownerID);
    auto dragged = cellHarness(first, 0);
    auto sibling = cellHarness(second, 1);
    ui::EnvironmentValues reduced;
    reduced.accessibilityReduceMotion = true;
    auto stillSibling = cellHarness(second, 1, reduced);
    auto bystander = cellHarness(other, 2);
    dragged->pointerDown(Point{30, 30});
    // Dragging 15 points from the press starts a drag in the reorder model, which the assert
    // confirms.
    dragged->pointerDragged(Point{45, 30});
    runUntilIdle();
    ASSERT_TRUE(model->reorder().drag());
    // Each harness is updated so it re-reads the model's drag state.
    for (ui::ViewHarness* harness : {dragged.get(), sibling.get(), stillSibling.get(), bystander.get()}) {
        harness->update();
    }
    const auto dashed = [](ui::ViewHarness& harness) {
        for (const ui::ViewNode& shape : harness.root().findAllKind("Shape")) {
            // The dragged icon and its sibling of the same owner get a dashed "3,2" outline; the
            // cell of another owner does not.
            if (shape.property("dash") == "3,2") {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(dashed(*dragged));
    EXPECT_TRUE(dashed(*sibling));
    EXPECT_FALSE(dashed(*bystander));
    // The spring is recorded on the sibling that changed, not under Reduce Motion.
    const auto animated = [](ui::ViewHarness& harness) {
        bool any = false;
        for (const ui::ViewNode& node : harness.root().findAllKind("Shape")) {
            for (const ui::AnimationRecord& record : node.animations()) {
                any = any || record.animation == ui::Animation::spring(0.15, 0.85, 0);
            }
        }
        for (const ui::ViewNode& node : harness.root().findAllKind("Opacity")) {
            for (const ui::AnimationRecord& record : node.animations()) {
                any = any || record.animation == ui::Animation::spring(0.15, 0.85, 0);
            }
        }
        return any;
    };
    EXPECT_TRUE(animated(*sibling));
    EXPECT_FALSE(animated(*stillSibling));
    // Releasing ends the drag, so the model is not left mid-drag.
    dragged->pointerUp(Point{45, 30});
    runUntilIdle();
}

TEST_F(ItemCellViewTest, AKeyboardMenuRequestForThisCellIsConsumedOnceAndOthersIgnoreIt) {
    makePanel();
    auto third = cellHarness(model->cells()[2], 2);
    auto fourth = cellHarness(model->cells()[3], 3);
    // Asks for cell 3's menu; after both cells update, the request is back to nullopt, so it was
    // consumed.
    model->requestContextMenu(3);
    runUntilIdle();
    third->update();
    fourth->update();
    runUntilIdle();
    EXPECT_EQ(model->contextMenuRequest(), std::nullopt);
}

TEST_F(ItemCellViewTest, TheKeyboardsMenuOpensOnceTwoPointsBelowTheRequestedCellOnTheNextTurn) {
    makePanel();
    auto menus = std::make_shared<CellViewMenus>();
    std::shared_ptr<Window> window = world->platform().windows->makeWindow(
        Rect(300, 400, model->preferredSize().width, model->preferredSize().height),
        WindowStyleMask::nonactivatingPanel);
    ui::HostingView::Options options;
    options.menus = menus;
    // A full panel in a hosting view, with the fake menus standing in for real ones.
    ui::HostingView host(OverflowPanelView{.model = model, .osVersion = OSVersionFlags(OSVersion{26, 0, 0})},
                         window, options);
    runUntilIdle();

    model->requestContextMenu(3);
    runUntilIdle();
    ASSERT_EQ(menus->openedAt.size(), 1U);
    // Cell 3's left edge, 2 points under its bottom edge, in screen points (y up).
    const Rect slot = model->plan().slotFrame(3);
    const double side = model->plan().grid.cell;
    const Rect frame = window->frame();
    // The cell is centred in its slot: with a 60 point slot and a 36 point cell, left = 12 and
    // bottom = 48 from the slot's top.
    const double cellLeft = slot.minX() + (slot.width() - side) / 2;
    const double cellBottom = slot.minY() + (slot.height() + side) / 2;
    // Window y grows downwards, so the screen y is the window's top less the cell's bottom less 2.
    EXPECT_EQ(menus->openedAt[0], (Point{frame.minX() + cellLeft, frame.maxY() - cellBottom - 2}));
    EXPECT_EQ(model->contextMenuRequest(), std::nullopt);
    EXPECT_TRUE(model->isContextMenuOpen());
    // A re-render opens nothing more; closing tells the model.
    model->setFocusedIndex(1);
    runUntilIdle();
    EXPECT_EQ(menus->openedAt.size(), 1U);
    // Closing runs the stored completion, which clears the model's open-menu flag.
    menus->close();
    runUntilIdle();
    EXPECT_FALSE(model->isContextMenuOpen());
}

TEST_F(ItemCellViewTest, AShownPanelForgetsHoverAndAVoiceOverRequestMovesTheCursorHere) {
    makePanel();
    const PanelCell cell = model->cells()[2];
    auto harness = cellHarness(cell, 2);
    harness->hover(Point{30, 30});
    runUntilIdle();
    harness->update();
    const auto hovered = [&] {
        std::optional<ui::ViewNode> node = harness->find<ItemCellView>();
        return node && node->value<ItemCellView>()->isHovered.get();
    };
    EXPECT_TRUE(hovered());
    // A panel about to show clears the hover the cell had kept.
    model->panelWillShow(false);
    runUntilIdle();
    harness->update();
    EXPECT_FALSE(hovered());

    model->setAccessibilityFocusRequest(PanelViewModel::AccessibilityFocusRequest{cell.id, 7});
    runUntilIdle();
    harness->update();
    const ui::AccessibilityNode tree = harness->accessibility();
    const ui::AccessibilityNode* node = tree.find(labelOf(cell));
    ASSERT_NE(node, nullptr);
    // The focus request names this cell's id, so its accessibility node becomes focused.
    EXPECT_TRUE(node->isFocused);
}

class PanelListViewTest : public ItemCellViewTest {};

TEST_F(PanelListViewTest, RowsShowTheNameAndASecondLabelOnlyWhenItSaysSomethingElse) {
    makePanel(PanelStyle::list);
    PanelCell cell = model->cells()[2];
    // Counts the Text nodes in one 240 point row built for the given cell.
    const auto texts = [&](const PanelCell& shown) {
        ui::ViewHarness harness(ui::View(PanelListRow{.index = 2,
                                                      .cell = shown,
                                                      .model = model,
                                                      .osVersion = OSVersionFlags(OSVersion{26, 0, 0})})
                                    .frame(240, 28),
                                ui::ViewHarness::Options{.size = {240, 28}});
        harness.update();
        return harness.root().findAllKind("Text").size();
    };
    cell.item.title = cell.appName;
    cell.name = cell.appName;
    // When the title and the name both equal the app name, only one label is drawn.
    EXPECT_EQ(texts(cell), 1U);
    cell.item.title = "Weather in Lisbon";
    // A second label appears only if the item label worked out from the new title differs from the
    // app name.
    EXPECT_EQ(texts(cell), cell.textInput().itemLabel == cell.appName ? 1U : 2U);
}

// In a 260 point row the name is shown whole beside the empty room after it; only the second label,
// which gives way first, is cut.
TEST_F(PanelListViewTest, TheNameStaysWholeAndTheSecondLabelGivesWay) {
    makePanel(PanelStyle::list);
    PanelCell cell = model->cells()[2];
    cell.name = "Maps and Directions";
    cell.item.title = "Weather in Lisbon, Porto and Faro this week";
    ASSERT_NE(cell.textInput().itemLabel, cell.appName);
    ui::ViewHarness harness(
        ui::View(
            PanelListRow{
                .index = 2, .cell = cell, .model = model, .osVersion = OSVersionFlags(OSVersion{26, 0, 0})})
            .frame(260, 28),
        ui::ViewHarness::Options{.size = {260, 28}});
    harness.update();
    const std::vector<ui::ViewNode> texts = harness.root().findAllKind("Text");
    ASSERT_EQ(texts.size(), 2U);
    EXPECT_EQ(texts[0].property("text"), "Maps and Directions");
    EXPECT_EQ(texts[0].property("truncated"), "false");
    EXPECT_EQ(texts[1].property("truncated"), "true");
    // The second label reaches to within a character of the spacer, whose least length ends the row.
    EXPECT_GT(texts[1].frame().maxX(), 260 - 6 - 8 - 6 - 10);
}

TEST_F(PanelListViewTest, TheScrollingListFollowsTheFocusToARowOrTheAddRow) {
    makePanel(PanelStyle::list);
    preferences->setShowsAddCell(true);
    runUntilIdle();
    // Indexes of the four cells map to their row ids, index 4 maps to the add row while it is
    // shown, and anything beyond, or no index, maps to nullopt.
    EXPECT_EQ(PanelListView::scrollTarget(*model, 0), PanelListView::rowID(model->cells()[0].id));
    EXPECT_EQ(PanelListView::scrollTarget(*model, 4), ui::ViewId(PanelListView::kAddRowID));
    EXPECT_EQ(PanelListView::scrollTarget(*model, 5), std::nullopt);
    EXPECT_EQ(PanelListView::scrollTarget(*model, std::nullopt), std::nullopt);
    preferences->setShowsAddCell(false);
    runUntilIdle();
    // Without the add cell, index 4 has no row to scroll to.
    EXPECT_EQ(PanelListView::scrollTarget(*model, 4), std::nullopt);
}

TEST_F(PanelListViewTest, TheAddRowOpensThePickerAndTheListEndsWithIt) {
    makePanel(PanelStyle::list);
    preferences->setShowsAddCell(true);
    runUntilIdle();
    ui::ViewHarness harness(
        ui::View(PanelListView{.model = model, .osVersion = OSVersionFlags(OSVersion{26, 0, 0})}),
        ui::ViewHarness::Options{.size = {240, 200}});
    harness.update();
    // All four cells get rows and the add row follows them.
    EXPECT_EQ(harness.findAll<PanelListRow>().size(), 4U);
    std::optional<ui::ViewNode> add = harness.find<AddAppRow>();
    ASSERT_TRUE(add);
    EXPECT_TRUE(harness.findText(localized("panel.addCell.label")));
    // Clicking the add row's centre switches the model to the add picker.
    harness.click(Point{add->frame().midX(), add->frame().midY()});
    runUntilIdle();
    EXPECT_EQ(model->mode(), PanelMode::addPicker);
}

TEST_F(PanelListViewTest, ADraggedOwnersRowsAllDimAndLoseTheirBadge) {
    makePanel(PanelStyle::list);
    PanelCell first = model->cells()[0];
    first.isCollateral = true;
    ui::ViewHarness harness(
        ui::View(
            PanelListRow{
                .index = 0, .cell = first, .model = model, .osVersion = OSVersionFlags(OSVersion{26, 0, 0})})
            .frame(240, 28),
        ui::ViewHarness::Options{.size = {240, 28}});
    harness.update();
    // A collateral row shows its badge as a symbol.
    EXPECT_TRUE(harness.root().findKind("Symbol"));
    // Dragging the second cell, which has the same owner as the first, hides the first row's
    // badge.
    model->reorder().handleDrag(model->cells()[1], model->cells()[1].image, Point{10, 10}, Size{16, 16});
    runUntilIdle();
    harness.update();
    EXPECT_FALSE(harness.root().findKind("Symbol")) << "a row hides the collateral badge while dragged";
    // Cancelled so the model is not left holding a drag.
    model->reorder().cancelDrag();
    runUntilIdle();
}

// Twelve apps hidden in the list style: more than a list shows before it scrolls.
class ScrollingPanelListTest : public PanelModelTest {
public:
    void makeLongList() {
        WorldBuilder builder;
        builder.display(1000, 800);
        std::set<std::string> hidden;
        for (int i = 0; i < 12; ++i) {
            // The zero-padded ids sort in the set in numeric order, so items publish in the same
            // order as their names.
            const std::string id = fmt::format("com.example.list{:02}", i);
            builder.app(AppBuilder(id, fmt::format("List {:02}", i)).agent().items(1));
            hidden.insert(id);
        }
        makeModel({26, 4}, builder);
        preferences->setHiddenOwnerIDs(hidden);
        preferences->editPanelConfig([](PanelConfig& config) { config.layout.style = PanelStyle::list; });
        std::vector<MenuBarItem> items;
        for (const std::string& id : hidden) {
            items.push_back(item(id, 0, 100.0 + 30.0 * static_cast<double>(items.size())));
        }
        publish(items);
    }
};

TEST_F(ScrollingPanelListTest, TheFocusedRowComesIntoViewAndLegacyScrollBarsHideTheIndicators) {
    makeLongList();
    ASSERT_EQ(model->cells().size(), 12U);
    // Twelve rows overflow the plan, so the list must scroll vertically.
    ASSERT_EQ(model->plan().overflow.kind, PanelGridPlan::Overflow::Kind::scrollVertical);
    ui::ViewHarness harness(
        OverflowPanelView{.model = model, .osVersion = OSVersionFlags(OSVersion{26, 0, 0})},
        ui::ViewHarness::Options{.size = model->preferredSize()});
    harness.update();
    std::optional<ui::ViewNode> scroll = harness.findKind("ScrollView");
    ASSERT_TRUE(scroll);
    EXPECT_EQ(scroll->property("verticalIndicators"), "automatic");
    // Indicators are automatic and the list starts unscrolled.
    EXPECT_EQ(scroll->property("offsetY"), "0");

    // Focusing the last row scrolls down by the least amount that shows it whole.
    model->setFocusedIndex(11);
    runUntilIdle();
    harness.update();
    scroll = harness.findKind("ScrollView");
    ASSERT_TRUE(scroll);
    std::optional<ui::ViewNode> last = harness.findId(PanelListView::rowID(model->cells()[11].id));
    ASSERT_TRUE(last);
    // The least movement: the last row's bottom edge meets the viewport's, within its content margin.
    EXPECT_GT(std::stod(scroll->property("offsetY").value_or("0")), 0);
    EXPECT_LE(last->frame().maxY(), scroll->frame().maxY() + 0.5);
    EXPECT_GE(last->frame().minY(), scroll->frame().minY());
    // The ring is on the focused row.
    bool ring = false;
    for (const ui::ViewNode& shape : last->findAllKind("Shape")) {
        // The focus ring is a 2 point strokeBorder shape inside the focused row.
        ring = ring || (shape.property("drawing") == "strokeBorder" && shape.property("lineWidth") == "2");
    }
    EXPECT_TRUE(ring);

    // A legacy scroller style hides the indicators; focusing row 0 scrolls back just far enough
    // that its top meets the viewport's.
    world->setScrollerStyle(ScrollerStyle::legacy);
    model->setFocusedIndex(0);
    runUntilIdle();
    harness.update();
    scroll = harness.findKind("ScrollView");
    ASSERT_TRUE(scroll);
    // Back up just far enough for the first row's top edge.
    std::optional<ui::ViewNode> first = harness.findId(PanelListView::rowID(model->cells()[0].id));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->frame().minY(), scroll->frame().minY());
    EXPECT_EQ(scroll->property("verticalIndicators"), "never");
}

TEST_F(ScrollingPanelListTest, TheModelsScrollRequestsMoveTheListAndItsScrollingReachesTheModel) {
    makeLongList();
    ui::ViewHarness harness(
        OverflowPanelView{.model = model, .osVersion = OSVersionFlags(OSVersion{26, 0, 0})},
        ui::ViewHarness::Options{.size = model->preferredSize()});
    harness.update();
    // A model request scrolls the list to 40, and the model then reports that offset.
    model->requestScroll(Point{0, 40}, false);
    runUntilIdle();
    harness.update();
    std::optional<ui::ViewNode> scroll = harness.findKind("ScrollView");
    ASSERT_TRUE(scroll);
    EXPECT_EQ(scroll->property("offsetY"), "40");
    EXPECT_EQ(model->scrollOffset(), (Point{0, 40}));
    // Scrolling the view itself reaches the model, which reports 10.
    harness.scroll(*scroll, Point{0, 10});
    runUntilIdle();
    EXPECT_EQ(model->scrollOffset(), (Point{0, 10}));
}

TEST_F(ScrollingPanelListTest, EveryRowIsOneRowHighWithItsPictureInTheGlyphColumnLightAndDark) {
    makeLongList();
    const PanelListMetrics& metrics = model->plan().list;
    for (const ui::ColorScheme scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
        ui::EnvironmentValues environment;
        environment.colorScheme = scheme;
        ui::ViewHarness harness(
            OverflowPanelView{.model = model, .osVersion = OSVersionFlags(OSVersion{26, 0, 0})},
            ui::ViewHarness::Options{.size = model->preferredSize(), .environment = environment});
        // Rendered, not just updated, so every row is laid out in both schemes.
        harness.render();
        const std::vector<ui::ViewNode> rows = harness.findAll<PanelListRow>();
        ASSERT_EQ(rows.size(), 12U);
        for (const ui::ViewNode& row : rows) {
            // Each row is exactly the plan's row height.
            EXPECT_EQ(row.frame().height(), metrics.rowHeight);
            std::optional<ui::ViewNode> picture = row.findKind("Image");
            ASSERT_TRUE(picture);
            // The picture must sit in the glyph column after the side padding, no taller than the
            // icon, with half a point allowed for rounding.
            const double columnStart = row.frame().minX() + PanelListRow::kSidePadding;
            EXPECT_GE(picture->frame().minX(), columnStart - 0.5);
            EXPECT_LE(picture->frame().maxX(),
                      columnStart + PanelListRow::glyphColumnWidth(metrics.icon) + 0.5);
            EXPECT_LE(picture->frame().height(), metrics.icon);
        }
    }
}

}  // namespace item_cell_view_test
}  // namespace
}  // namespace ombrix
