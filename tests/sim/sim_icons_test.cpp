/*
 * Checks the icons the simulated workspace hands out for file paths. An app bundle in the world
 * gets a tile coloured from its identifier, or from its path when it has none, and the tile
 * carries its own picture, its symbol or its name's initial. Any other path gets the generic file
 * icon. Each test builds a world, asks the workspace by path and compares the pixels with what
 * SimIcons draws directly, so both must draw the same image for the same identifier, name and
 * symbol.
 */
#include <memory>

#include <gtest/gtest.h>

#include "sim/sim_icons.h"
#include "sim/sim_scenario.h"
#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace sim_icons_test {

using testing::AppBuilder;
using testing::WorldBuilder;

class SimIconsTest : public testing::WorldTest {};

// The pixel just inside the tile's left edge, half way down: the tile's fill.
Rgba8 tileFill(const Image& icon) {
    // x is 4 points turned into pixels by the icon's scale, so on a 2x icon it reads pixel 8; y is
    // half the pixel height.
    return icon.pixel(static_cast<int>(4 * icon.scale()), icon.height() / 2);
}

TEST_F(SimIconsTest, BundlesGetTheirOwnTileAndOtherPathsTheGenericFileIcon) {
    // Three apps: two with identifiers and one with none, whose bundle lives at its own path
    // outside /Applications.
    auto world = build(WorldBuilder()
                           .app(AppBuilder("com.example.red", "Red"))
                           .app(AppBuilder("com.example.blue", "Blue"))
                           .app(AppBuilder("", "Loose").noBundleIdentifier().path("/Users/x/Loose.app")));
    auto workspace = world->platform().workspace;

    const Image red = workspace->iconForFile("/Applications/Red.app");
    const Image blue = workspace->iconForFile("/Applications/Blue.app");
    ASSERT_FALSE(red.isEmpty());
    // The width is compared in points, so it equals kSide whatever pixel scale the icon has.
    EXPECT_DOUBLE_EQ(red.pointWidth(), SimIcons::kSide);
    // Deterministic per identifier, and different identifiers give different tiles.
    EXPECT_TRUE(red.hasSamePixels(workspace->iconForFile("/Applications/Red.app")));
    // Red and Blue differ only in identifier, so differing pixels show that the identifier picks
    // the tile.
    EXPECT_FALSE(red.hasSamePixels(blue));
    // appTileColor gives components from 0 to 1; each is scaled by 255 and allowed 1 of rounding
    // against the 8-bit fill read back.
    const render::Color expected = SimIcons::appTileColor("com.example.red");
    const Rgba8 fill = tileFill(red);
    EXPECT_NEAR(fill.r, expected.r * 255, 1);
    EXPECT_NEAR(fill.g, expected.g * 255, 1);
    EXPECT_NEAR(fill.b, expected.b * 255, 1);
    // A bundle without an identifier is keyed by its path.
    EXPECT_TRUE(workspace->iconForFile("/Users/x/Loose.app")
                    .hasSamePixels(SimIcons::appIcon("/Users/x/Loose.app", "Loose")));

    // The generic application icon must differ from a real app's tile and, below, from the generic
    // file icon.
    const Image generic = workspace->genericApplicationIcon();
    EXPECT_FALSE(generic.isEmpty());
    EXPECT_FALSE(generic.hasSamePixels(red));
    // "/Applications/Gone.app" names no app in this world, so even a bundle-shaped path falls
    // back, as do a plain file and the empty path.
    for (const char* path : {"/Applications/Gone.app", "/etc/hosts", ""}) {
        SCOPED_TRACE(path);
        const Image icon = workspace->iconForFile(path);
        EXPECT_TRUE(icon.hasSamePixels(SimIcons::genericFileIcon()));
        EXPECT_FALSE(icon.hasSamePixels(generic));
    }
}

TEST_F(SimIconsTest, AnAppsIconIsItsPictureItsSymbolOrItsInitialOnItsTile) {
    ImageResult picture = Image::create(64, 64, 2.0);
    ASSERT_TRUE(picture.ok());
    picture.image->fill(Rgba8{200, 30, 30, 255});
    SimScenario scenario;
    // Returns a pointer to the spec just pushed; each call's result is used at once, before the
    // next push_back can move the vector's elements.
    auto app = [&](const char* identifier, const char* name) {
        SimAppSpec spec;
        spec.bundleIdentifier = identifier;
        spec.name = name;
        spec.kind = SimAppKind::agent;
        scenario.apps.push_back(spec);
        return &scenario.apps.back();
    };
    // A picture supplied as the icon comes back unchanged, with no tile drawn around it.
    app("com.example.drawn", "Drawn")->icon.png = std::make_shared<const Image>(*picture.image);
    app("com.example.weather", "Weather")->icon.symbol = "cloud.sun";
    app("com.example.anna", "Anna");
    app("com.example.bert", "Bert");
    // Built with SimWorld::make straight from the scenario, so each spec's icon reaches the
    // workspace.
    auto world = SimWorld::make(scenario, runtime().home());
    auto workspace = world->platform().workspace;

    EXPECT_TRUE(workspace->iconForFile("/Applications/Drawn.app").hasSamePixels(*picture.image));
    const Image weather = workspace->iconForFile("/Applications/Weather.app");
    EXPECT_TRUE(weather.hasSamePixels(SimIcons::appIcon("com.example.weather", "Weather", "cloud.sun")));
    const Image anna = workspace->iconForFile("/Applications/Anna.app");
    EXPECT_TRUE(anna.hasSamePixels(SimIcons::appIcon("com.example.anna", "Anna")));
    // The mark is drawn: neither the symbol nor the letter leaves the plain tile.
    EXPECT_FALSE(weather.hasSamePixels(SimIcons::appIcon("com.example.weather")));
    EXPECT_FALSE(anna.hasSamePixels(SimIcons::appIcon("com.example.anna")));
    // Same identifier, so the same tile colour: only the initial taken from the name tells these
    // two apart.
    EXPECT_FALSE(SimIcons::appIcon("com.example.anna", "Anna")
                     .hasSamePixels(SimIcons::appIcon("com.example.anna", "Bert")));
}

}  // namespace sim_icons_test
}  // namespace
}  // namespace ombrix
