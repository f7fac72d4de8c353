/*
 * Checks the system-item tile pieces. tile() maps unit ids to a symbol name and tint. draw() and
 * drawSymbol() render a tile at a point side and scale. image() and symbolImage() reuse pictures
 * kept in a caller-owned Pictures store, keyed by tile, side and scale, and ImageKey compares and
 * hashes those numbers. It also covers how unitInputs turns menu bar items into records, how
 * openMenuBarSettings falls back when a URL is refused, the settings title per major version, and
 * how SystemItemTileView renders under both contrast settings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "item-rows/menu_bar_items_settings_view.h"
#include "item-rows/system_item_tile.h"
#include "item-rows/system_item_tile_view.h"
#include "item-rows/system_item_ui.h"
#include "menubar/program_context.h"
#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"
#include "ui/view_harness.h"

namespace ombrix {
namespace {
namespace system_item_tile_test {

using testing::AppBuilder;
using testing::WorldBuilder;
using Tint = SystemItemTile::Tint;

// A non-system id and an unknown system id both give nullopt instead of a default tile.
TEST(SystemItemTileTest, TilesFollowTheUnitsSymbolAndTheTintTable) {
    const struct {
        const char* id;
        std::optional<SystemItemTile> expected;
    } cases[] = {
        {"system:sound", SystemItemTile{"speaker.wave.2", Tint::pink}},
        {"system:now-playing", SystemItemTile{"play.fill", Tint::deepOrange}},
        {"system:battery", SystemItemTile{"battery.100percent", Tint::deepGreen}},
        {"system:bluetooth", SystemItemTile{"link", Tint::gray}},
        {"system:user", SystemItemTile{"person.crop.circle", Tint::gray}},
        {"system:screen-mirroring", SystemItemTile{"rectangle.on.rectangle", Tint::blue}},
        {"com.example.app", std::nullopt},
        {"system:nothing", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SystemItemTile::tile(c.id), c.expected) << c.id;
    }
}

class SystemItemTilePictureTest : public testing::WorldTest {};

TEST_F(SystemItemTilePictureTest, TheTileFillsItsSideAndTheBareSymbolNeedsTheSymbol) {
    auto world = build(WorldBuilder());
    const SymbolLibrary& symbols = *world->platform().symbols;
    const SystemItemTile tile = *SystemItemTile::tile("system:wifi");
    // The side is in points and the scale multiplies it: side 20 at scale 2 gives an image 40
    // pixels wide and 20 points wide.
    const Image drawn = tile.draw(symbols, 20, 2);
    EXPECT_EQ(drawn.width(), 40);
    EXPECT_DOUBLE_EQ(drawn.pointWidth(), 20);
    // drawSymbol reports whether the library has the symbol; for an unknown name it returns false,
    // while draw still returns a 20-point square.
    ASSERT_TRUE(tile.drawSymbol(symbols, 20, 2));
    const SystemItemTile unknown{"no.such.symbol", Tint::gray};
    EXPECT_FALSE(unknown.drawSymbol(symbols, 20, 2));
    EXPECT_DOUBLE_EQ(unknown.draw(symbols, 20, 2).pointHeight(), 20) << "a plain square without symbol";
}

// image and symbolImage return shared pointers, so equal pointers mean the stored picture was
// handed back again.
TEST_F(SystemItemTilePictureTest, TheProgramKeepsOnePicturePerTileSideAndScale) {
    auto world = build(WorldBuilder());
    const SymbolLibrary& symbols = *world->platform().symbols;
    const SystemItemTile wifi = *SystemItemTile::tile("system:wifi");
    const SystemItemTile sound = *SystemItemTile::tile("system:sound");
    const struct {
        const char* name;
        SystemItemTile tile;
        double side;
        double scale;
        bool same;
    } cases[] = {
        {"the same tile, side and scale", wifi, 20, 2, true},
        {"another side", wifi, 28, 2, false},
        {"another scale", wifi, 20, 1, false},
        {"another tile", sound, 20, 2, false},
    };
    for (const auto& c : cases) {
        // A fresh store per case: the first call stores Wi-Fi at side 20 and scale 2, and the
        // second call must return that same pointer only when tile, side and scale all match.
        SystemItemTile::Pictures pictures;
        const std::shared_ptr<const Image> first = wifi.image(pictures, symbols, 20, 2);
        const std::shared_ptr<const Image> second = c.tile.image(pictures, symbols, c.side, c.scale);
        ASSERT_TRUE(first && second) << c.name;
        EXPECT_EQ(first == second, c.same) << c.name;
        // Pixel width is side times scale: 28 × 2 = 56 and 20 × 1 = 20.
        EXPECT_EQ(second->width(), static_cast<int>(c.side * c.scale)) << c.name;
        const std::shared_ptr<const Image> firstSymbol = wifi.symbolImage(pictures, symbols, 20, 2);
        const std::shared_ptr<const Image> secondSymbol =
            c.tile.symbolImage(pictures, symbols, c.side, c.scale);
        ASSERT_TRUE(firstSymbol && secondSymbol) << c.name;
        EXPECT_EQ(firstSymbol == secondSymbol, c.same) << c.name;
        // Whole tiles and bare symbols sit in separate stores, tiles and symbols, so the same key
        // gives different pictures.
        EXPECT_NE(first, firstSymbol) << "the bare symbol is a picture of its own";
    }
    // Each keeper of pictures has its own.
    SystemItemTile::Pictures one;
    SystemItemTile::Pictures other;
    // Two stores never share a picture, even for equal keys.
    EXPECT_NE(wifi.image(one, symbols, 20, 2), wifi.image(other, symbols, 20, 2));
}

TEST_F(SystemItemTilePictureTest, ASymbolTheLibraryLacksIsNotKept) {
    auto world = build(WorldBuilder());
    const SymbolLibrary& symbols = *world->platform().symbols;
    SystemItemTile::Pictures pictures;
    const SystemItemTile unknown{"no.such.symbol", Tint::gray};
    // A missing symbol yields nullptr and adds nothing to the symbol store.
    EXPECT_EQ(unknown.symbolImage(pictures, symbols, 20, 2), nullptr);
    EXPECT_EQ(pictures.symbols.count(), 0u);
    // The whole tile still draws, as a plain square.
    EXPECT_NE(unknown.image(pictures, symbols, 20, 2), nullptr);
    // The tile store does keep the plain square drawn for the unknown symbol.
    EXPECT_EQ(pictures.tiles.count(), 1u);
}

// Keys compare sides and scales as numbers, so 0.0 equals -0.0, and equal keys must hash alike for
// hashed lookup to find them. A different side or tint makes the keys differ.
TEST(SystemItemTileImageKeyTest, SidesAndScalesAreKeysAsNumbers) {
    const SystemItemTile tile{"wifi", Tint::blue};
    const SystemItemTile::ImageKeyHash hash;
    const SystemItemTile::ImageKey positive{tile, 0.0, 2};
    const SystemItemTile::ImageKey negative{tile, -0.0, 2};
    EXPECT_EQ(positive, negative);
    EXPECT_EQ(hash(positive), hash(negative));
    EXPECT_EQ((SystemItemTile::ImageKey{tile, 20, -0.0}), (SystemItemTile::ImageKey{tile, 20, 0.0}));
    EXPECT_EQ(hash({tile, 20, -0.0}), hash({tile, 20, 0.0}));
    EXPECT_NE((SystemItemTile::ImageKey{tile, 20, 2}), (SystemItemTile::ImageKey{tile, 28, 2}));
    EXPECT_NE((SystemItemTile::ImageKey{tile, 20, 2}),
              (SystemItemTile::ImageKey{{"wifi", Tint::pink}, 20, 2}));
}

// Records keep item order. Each key joins the id's two parts with a slash, and the owner bundle id
// and accessibility identifier pass through. An item lacking them keeps both fields nullopt rather
// than empty strings, and an empty input gives no records.
TEST(SystemItemUITest, UnitInputsJoinTheKeyAndKeepMissingFieldsMissing) {
    MenuBarItem sound;
    sound.id = {"com.apple.controlcenter", "id:com.apple.menuextra.sound"};
    sound.owner.bundleID = "com.apple.controlcenter";
    sound.axIdentifier = "com.apple.menuextra.sound";
    MenuBarItem loose;
    loose.id = {"pid42", "idx:0"};
    const std::vector<SystemItemUnits::Record> records = SystemItemUI::unitInputs({sound, loose});
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0], (SystemItemUnits::Record{"com.apple.controlcenter/id:com.apple.menuextra.sound",
                                                   "com.apple.controlcenter", "com.apple.menuextra.sound"}));
    EXPECT_EQ(records[1], (SystemItemUnits::Record{"pid42/idx:0", std::nullopt, std::nullopt}));
    EXPECT_TRUE(SystemItemUI::unitInputs({}).empty());
}

class OpenMenuBarSettingsTest : public testing::WorldTest {};

// Three worlds trace the fallback. First, the pane URL opens. When that URL is refused, an
// installed but not running System Settings app is opened by file URL. When the URL is refused and
// the world has no such app, the program beeps once.
TEST_F(OpenMenuBarSettingsTest, FallsBackFromThePaneToSystemSettingsToTheBeep) {
    const std::string pane = MenuBarItemsSettingsView::kControlCenterSettingsURL;
    {
        auto world = build(WorldBuilder());
        Platform platform = world->platform();
        MenuBarItemsSettingsView::openMenuBarSettings(*platform.workspace, *platform.application);
        EXPECT_EQ(world->openedURLs(), std::vector<std::string>{pane});
        EXPECT_EQ(world->beepCount(), 0);
    }
    {
        auto world = build(WorldBuilder().app(AppBuilder("com.apple.systempreferences", "System Settings")
                                                  .path("/System/Applications/System Settings.app")
                                                  .notRunning()));
        world->refuseURL(pane);
        Platform platform = world->platform();
        MenuBarItemsSettingsView::openMenuBarSettings(*platform.workspace, *platform.application);
        EXPECT_EQ(world->openedURLs(),
                  (std::vector<std::string>{pane, "file:///System/Applications/System Settings.app"}));
        EXPECT_EQ(world->beepCount(), 0);
    }
    {
        auto world = build(WorldBuilder());
        world->refuseURL(pane);
        Platform platform = world->platform();
        MenuBarItemsSettingsView::openMenuBarSettings(*platform.workspace, *platform.application);
        EXPECT_EQ(world->beepCount(), 1);
    }
}

// Major 15 names the Control Center pane, and 26 and 27 name the Menu Bar pane; each title ends in
// a single ellipsis character.
TEST(OpenMenuBarSettingsTitleTest, NamesThePaneAsTheRunningMacOSDoes) {
    const struct {
        int major;
        const char* title;
    } cases[] = {
        {15, "Open Control Center Settings\u2026"},
        {26, "Open Menu Bar Settings\u2026"},
        {27, "Open Menu Bar Settings\u2026"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            MenuBarItemsSettingsView::openMenuBarSettingsTitle(OSVersionFlags(OSVersion{c.major, 0, 0})),
            c.title)
            << c.major;
    }
}

TEST(SystemItemTileViewTest, TheTileFillsItsSideInTheTintsGradientAndBordersItWithIncreasedContrast) {
    testing::TestRuntime runtime;
    // Renders the view at standard and increased contrast and checks frame size, gradient
    // direction, border and accessibility for each.
    for (const ui::ColorSchemeContrast contrast :
         {ui::ColorSchemeContrast::standard, ui::ColorSchemeContrast::increased}) {
        ui::EnvironmentValues environment;
        environment.colorSchemeContrast = contrast;
        ui::ViewHarness harness(SystemItemTileView{.tile = {"wifi", Tint::deepGreen}, .side = 20},
                                ui::ViewHarness::Options{.size = {20, 20}, .environment = environment});
        const Image shot = harness.render();
        EXPECT_EQ(harness.root().frame().size, (Size{20, 20}));
        // The bottom shows the tint itself, the top the tint blended toward white.
        const Rgba8 bottom = shot.pixel(20, 35);
        const Rgba8 top = shot.pixel(20, 5);
        EXPECT_NEAR(bottom.g, 138, 12);
        EXPECT_GT(top.r, bottom.r);
        // Only increased contrast adds a shape drawn with strokeBorder.
        bool bordered = false;
        for (const ui::ViewNode& shape : harness.root().findAllKind("Shape")) {
            bordered = bordered || shape.property("drawing") == "strokeBorder";
        }
        EXPECT_EQ(bordered, contrast == ui::ColorSchemeContrast::increased);
        // No accessibility node is found under the tile's symbol name.
        EXPECT_EQ(harness.accessibility().find("wifi"), nullptr);
    }
}

}  // namespace system_item_tile_test
}  // namespace
}  // namespace ombrix
