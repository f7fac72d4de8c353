// The desktop picture: who draws it on each macOS, how the compositor draws a file, and what the
// workspace and the files report of it.
#include <gtest/gtest.h>

#include "runtime/png.h"
#include "sim/compositor.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace sim_desktop_picture_test {

using testing::WorldBuilder;

// Encodes a solid-colour PNG and returns its bytes as a string for placeFile.
std::string solidPicture(int width, int height, Rgba8 colour) {
    ImageResult made = Image::create(width, height);
    made.image->fill(colour);
    std::vector<uint8_t> png = *encodePng(*made.image);
    return std::string(png.begin(), png.end());
}

class SimDesktopPictureTest : public testing::WorldTest {};

TEST_F(SimDesktopPictureTest, DesktopWindowsBelongToTheDockOrTheWallpaperAgent) {
    // One macOS major version, with the desktop windows expected on it.
    struct Case {
        int major;
        std::vector<std::pair<std::string, bool>> expected;  // owner and on screen, front to back
    };
    // On 15 the Dock owns the only desktop window. On 26 WindowManager and Wallpaper each own one,
    // and 27 adds a second Wallpaper window that is off screen.
    for (const Case& c : {
             Case{15, {{"Dock", true}}},
             Case{26, {{"WindowManager", true}, {"Wallpaper", true}}},
             Case{27, {{"WindowManager", true}, {"Wallpaper", true}, {"Wallpaper", false}}},
         }) {
        auto world = build(WorldBuilder().version(c.major));
        std::vector<std::pair<std::string, bool>> desktop;
        for (const SimWindowView& w : world->screen().windows) {
            if (w.kind == SimWindowKind::desktop) {
                desktop.emplace_back(w.ownerName, w.isOnScreen);
                // Every desktop window covers the first display's bounds.
                EXPECT_EQ(w.bounds, world->screen().displays.front().bounds);
            }
        }
        EXPECT_EQ(desktop, c.expected) << c.major;
    }
}

TEST_F(SimDesktopPictureTest, CompositorDrawsThePictureFileOverItsFillAndTheWorkspaceReportsIt) {
    // A 1000 × 500 display, drawn at 1.0 below, so pixel coordinates match the display's points.
    auto world = build(WorldBuilder().display(1000, 500, 1));
    const uint32_t display = world->screen().displays.front().displayID;
    world->placeFile("/Library/Desktop Pictures/Red.png", solidPicture(100, 100, Rgba8{255, 0, 0, 255}),
                     FileResourceValues{false, std::nullopt, std::nullopt});
    DesktopImageOptions fit;
    // imageScaling 0 fits the picture whole: the 100 × 100 square grows to 500 × 500 to match the
    // height and spans x 250 to 750. The blue fill covers the rest, so pixel 500 is red and pixel
    // 50 is blue.
    fit.imageScaling = PropertyListValue(0);
    fit.fillColor = Rgba8{0, 0, 255, 255};
    // The URL escapes the space as %20, while placeFile took the plain path; both name the same
    // file.
    ASSERT_TRUE(world->setDesktopPicture(display, "file:///Library/Desktop%20Pictures/Red.png", fit));

    Compositor compositor;
    const Image drawn = compositor.drawDisplay(world->screen(), display, 1.0);
    EXPECT_EQ(drawn.pixel(500, 400), (Rgba8{255, 0, 0, 255}));  // the square fitted in the middle
    EXPECT_EQ(drawn.pixel(50, 400), (Rgba8{0, 0, 255, 255}));   // the fill beside it

    Platform platform = world->platform();
    EXPECT_EQ(platform.workspace->desktopImageURL(display), "file:///Library/Desktop%20Pictures/Red.png");
    // The workspace returns the options exactly as they were set.
    EXPECT_EQ(platform.workspace->desktopImageOptions(display), fit);
    EXPECT_EQ(platform.fileSystem->resourceValues("/Library/Desktop Pictures/Red.png"),
              (FileResourceValues{false, std::nullopt, std::nullopt}));
    // A path that was never placed has no resource values.
    EXPECT_EQ(platform.fileSystem->resourceValues("/Library/Desktop Pictures/Missing.png"), std::nullopt);
    // An unknown display ID makes setDesktopPicture return false.
    EXPECT_FALSE(world->setDesktopPicture(display + 7, std::nullopt));
}

}  // namespace sim_desktop_picture_test
}  // namespace
}  // namespace ombrix
