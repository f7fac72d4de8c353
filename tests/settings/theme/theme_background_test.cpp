/*
 * Renders the theme backgrounds at one pixel per point and checks sampled pixels: the wash's
 * gradient stops and glow in light and dark, where a wallpaper picture is placed and cropped, that
 * a missing picture falls back to the wash, and the default scenario's picture behind a preview.
 * Several of these renders are also saved as preview pictures. The last test hosts a
 * WindowScreenReader in a window spanning a two-display world and checks when it reports the
 * window's screen. All pixel checks go through the shared near and renderAt helpers.
 */
#include "settings/theme/theme_background.h"

#include <gtest/gtest.h>

#include "scenario_wallpaper.h"
#include "settings/theme/window_screen_reader.h"
#include "support/world_builder.h"
#include "ui/containers.h"
#include "ui/hosting_view.h"
#include "ui/primitives.h"
#include "ui/view_harness.h"

namespace ombrix {
namespace {
namespace theme_background_test {

using testing::WorldBuilder;

// Compares red, green and blue only, each within the tolerance. Alpha is ignored, so a pixel that
// differs only in opacity still matches.
bool near(Rgba8 pixel, Rgba8 expected, int tolerance = 6) {
    return std::abs(pixel.r - expected.r) <= tolerance && std::abs(pixel.g - expected.g) <= tolerance &&
           std::abs(pixel.b - expected.b) <= tolerance;
}

// Scale 1 makes pixel coordinates equal points, so pixel (399, 139) is the bottom-right corner of
// a 400×140 view.
Image renderAt(ui::View view, Size size, ui::ColorScheme scheme = ui::ColorScheme::light) {
    ui::ViewHarness::Options options;
    options.size = size;
    options.scale = 1;
    options.environment.colorScheme = scheme;
    ui::ViewHarness harness(std::move(view), options);
    return harness.render();
}

class ThemeBackgroundTest : public testing::RuntimeTest {};

TEST_F(ThemeBackgroundTest, WashRunsItsStopsCornerToCornerWithAGlowRightOfCentre) {
    struct Case {
        ui::ColorScheme scheme;
        const char* file;
        Rgba8 first;
        Rgba8 last;
        Rgba8 glow;
    };
    // At this size the glow centre works out to (0.74 × 400, 0.34 × 140) = (296, 47.6), sampled at
    // row 48 with the looser tolerance of 12.
    const Size size{400, 140};
    for (const Case& c : {
             Case{ui::ColorScheme::light,
                  "theme-wash-light.png",
                  {142, 165, 195, 255},
                  {221, 212, 198, 255},
                  {253, 252, 251, 255}},
             Case{ui::ColorScheme::dark,
                  "theme-wash-dark.png",
                  {23, 34, 53, 255},
                  {61, 53, 44, 255},
                  {129, 138, 160, 255}},
         }) {
        const Image picture = renderAt(ThemeWash{}, size, c.scheme);
        testing::savePreviewPicture(picture, c.file);
        // The corner samples hold the first and last stops, so the stops run from the top-left to
        // the bottom-right.
        EXPECT_TRUE(near(picture.pixel(0, 0), c.first)) << c.file;
        EXPECT_TRUE(near(picture.pixel(399, 139), c.last)) << c.file;
        // The glow's centre lies at (0.74 w, 0.34 h).
        EXPECT_TRUE(near(picture.pixel(296, 48), c.glow, 12)) << c.file;
    }
}

TEST_F(ThemeBackgroundTest, PictureSitsInTheTopTrailingCornerAndWithoutOneTheWashShows) {
    // An 800 × 300 region whose right half is red and left half blue, at two pixels per point.
    ImageResult region = Image::create(1600, 600, 2);
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 1600; ++x) {
            region.image->setPixel(x, y, x < 800 ? Rgba8{0, 0, 255, 255} : Rgba8{255, 0, 0, 255});
        }
    }
    // An 800 × 300 point picture against a 400 × 140 view, so the picture is larger than the view
    // in both directions.
    const ThemeWallpaper::Picture picture{*region.image, 2, Size{800, 300}, 0.2};
    const Image drawn = renderAt(ThemeBackground{picture}, Size{400, 140});
    // Pinned top-trailing, the view shows the picture's trailing 400 points, which are exactly its
    // red half, so even the bottom-left pixel is red. The extra 160 points of height are cut off
    // below.
    EXPECT_TRUE(near(drawn.pixel(399, 0), Rgba8{255, 0, 0, 255}));
    EXPECT_TRUE(near(drawn.pixel(0, 139), Rgba8{255, 0, 0, 255}));
    // Wider than it is offered, the picture is cut at the leading side: its blue half is not drawn.
    EXPECT_TRUE(near(drawn.pixel(0, 0), Rgba8{255, 0, 0, 255}));

    // With no picture, the background draws pixel for pixel the same as a bare wash.
    EXPECT_TRUE(
        renderAt(ThemeBackground{}, Size{400, 140}).hasSamePixels(renderAt(ThemeWash{}, Size{400, 140})));
}

class ThemeBackgroundScenarioTest : public testing::WorldTest {};

TEST_F(ThemeBackgroundScenarioTest, TheScenarioPictureBehindAPreview) {
    std::optional<testing::ScenarioWallpaper> scene = testing::loadScenarioWallpaper(runtime().home());
    ASSERT_TRUE(scene);
    // The wallpaper's picture is read only after the main loop has gone idle.
    runUntilIdle();
    const std::shared_ptr<ThemeWallpaper>& wallpaper = scene->wallpaper;
    ASSERT_TRUE(wallpaper->picture());
    const Image drawn = renderAt(ThemeBackground{wallpaper->picture()}, Size{400, 140});
    testing::savePreviewPicture(drawn, "theme-background.png");
    // The preview's top-right corner is the picture's.
    const Image& region = wallpaper->picture()->image;
    // Top-trailing placement puts the picture's top-right pixel at the view's top-right, compared
    // here with a tolerance of 12.
    EXPECT_TRUE(near(drawn.pixel(399, 0), region.pixel(region.width() - 1, 0), 12));
    EXPECT_FALSE(drawn.hasSamePixels(renderAt(ThemeWash{}, Size{400, 140})));
}

class WindowScreenReaderTest : public testing::WorldTest {};

TEST_F(WindowScreenReaderTest, ReportsAfterComingIntoAWindowAndOnEachScreenChangeNeverOnLeaving) {
    // A 1440×900 display and a 1280×800 display, both at scale 1, with the second starting at x =
    // 1440.
    auto world =
        build(WorldBuilder().display(1440, 900, 1).display(1280, 800, 1, std::nullopt, Point{1440, 0}));
    Platform platform = world->platform();
    std::shared_ptr<Window> window =
        platform.windows->makeWindow(Rect(100, 100, 300, 200), WindowStyleMask::titled);
    std::vector<std::optional<DisplayID>> reports;
    // Builds the hosted root over a white background, with or without the reader. Swapping to
    // reader(false) takes the reader out of the window's tree.
    auto reader = [&reports](bool present) {
        return ui::zstack({ui::color(render::Color::white()),
                           ui::when(present, ui::representable(WindowScreenReader(
                                                 [&reports](std::optional<DisplayID> screen) {
                                                     reports.push_back(screen);
                                                 })))});
    };
    ui::HostingView host(reader(true), window);
    window->orderFront();
    // Nothing is reported synchronously. The first report comes once the loop runs, and it names
    // the first display.
    EXPECT_TRUE(reports.empty());
    runUntilIdle();
    const std::vector<SimDisplayView> displays = world->screen().displays;
    ASSERT_EQ(reports, (std::vector<std::optional<DisplayID>>{displays[0].displayID}));

    // The second display lies right of the first.
    window->setFrame(Rect(1440 + 100, 100, 300, 200));
    runUntilIdle();
    ASSERT_EQ(reports.size(), 2u);
    // The frame at x = 1540 lies wholly on the second display, and exactly one more report
    // follows.
    EXPECT_EQ(reports.back(), displays[1].displayID);

    // Once the reader has left the tree, moving the window back to the first display adds no
    // report, not even an empty one for leaving.
    host.setRoot(reader(false));
    runUntilIdle();
    window->setFrame(Rect(100, 100, 300, 200));
    runUntilIdle();
    EXPECT_EQ(reports.size(), 2u);
}

}  // namespace theme_background_test
}  // namespace
}  // namespace ombrix
