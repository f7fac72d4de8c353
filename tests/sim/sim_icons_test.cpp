#include <gtest/gtest.h>

#include "sim/sim_icons.h"
#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {

using testing::AppBuilder;
using testing::WorldBuilder;

class SimIconsTest : public testing::WorldTest {};

// The pixel just inside the tile's left edge, half way down: the tile's fill.
Rgba8 tileFill(const Image& icon) {
    return icon.pixel(static_cast<int>(4 * icon.scale()), icon.height() / 2);
}

TEST_F(SimIconsTest, BundlesGetTheirOwnTileAndOtherPathsTheGenericFileIcon) {
    auto world = build(WorldBuilder()
                           .app(AppBuilder("com.example.red", "Red"))
                           .app(AppBuilder("com.example.blue", "Blue"))
                           .app(AppBuilder("", "Loose").noBundleIdentifier().path("/Users/x/Loose.app")));
    auto workspace = world->platform().workspace;

    const Image red = workspace->iconForFile("/Applications/Red.app");
    const Image blue = workspace->iconForFile("/Applications/Blue.app");
    ASSERT_FALSE(red.isEmpty());
    EXPECT_DOUBLE_EQ(red.pointWidth(), SimIcons::kSide);
    // Deterministic per identifier, and different identifiers give different tiles.
    EXPECT_TRUE(red.hasSamePixels(workspace->iconForFile("/Applications/Red.app")));
    EXPECT_FALSE(red.hasSamePixels(blue));
    const render::Color expected = SimIcons::appTileColor("com.example.red");
    const Rgba8 fill = tileFill(red);
    EXPECT_NEAR(fill.r, expected.r * 255, 1);
    EXPECT_NEAR(fill.g, expected.g * 255, 1);
    EXPECT_NEAR(fill.b, expected.b * 255, 1);
    // A bundle without an identifier is keyed by its path.
    EXPECT_TRUE(
        workspace->iconForFile("/Users/x/Loose.app").hasSamePixels(SimIcons::appIcon("/Users/x/Loose.app")));

    const Image generic = workspace->genericApplicationIcon();
    EXPECT_FALSE(generic.isEmpty());
    EXPECT_FALSE(generic.hasSamePixels(red));
    for (const char* path : {"/Applications/Gone.app", "/etc/hosts", ""}) {
        SCOPED_TRACE(path);
        const Image icon = workspace->iconForFile(path);
        EXPECT_TRUE(icon.hasSamePixels(SimIcons::genericFileIcon()));
        EXPECT_FALSE(icon.hasSamePixels(generic));
    }
}

}  // namespace
}  // namespace ombrix
