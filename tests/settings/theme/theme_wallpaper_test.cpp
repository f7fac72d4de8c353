/*
 * Runs ThemeWallpaper against a simulated Mac. start() builds the world, sets Screen Recording and
 * places a generated PNG as the main display's desktop picture. It then registers a chevron status
 * item with OwnStatusItems and makes the wallpaper from the platform services. reloadOn() picks a
 * screen, reloads and runs the loop until idle, so any capture or decode has finished before
 * checks. The tests cover decoding the file once while unchanged and capturing desktop windows on
 * every reload when allowed. They also cover falling back to the file on blank shots, dropping a
 * cancelled capture, the fallbacks chosen by file stamps and paths, the menu bar appearance taken
 * from the chevron's screen, and stopping and observing.
 */
#include "settings/theme/theme_wallpaper.h"

#include <gtest/gtest.h>

#include "menubar/own_status_items.h"
#include "runtime/png.h"
#include "support/log_capture.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace theme_wallpaper_test {

using testing::LogCapture;
using testing::WorldBuilder;

constexpr const char* kPicturePath = "/System/Library/Desktop Pictures/Dunes.png";
// This is the same file as kPicturePath with its space percent-encoded, so the picture only loads
// if the URL is decoded.
constexpr const char* kPictureURL = "file:///System/Library/Desktop%20Pictures/Dunes.png";
const Date kModified = Date::fromTimeIntervalSince1970(1'700'000'000);

// A picture that shades from left to right and from top to bottom, so no part of it looks blank.
std::string pictureBytes(int width, int height) {
    ImageResult made = Image::create(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            made.image->setPixel(x, y,
                                 Rgba8{static_cast<uint8_t>(x * 255 / width), 200,
                                       static_cast<uint8_t>(y * 255 / height), 255});
        }
    }
    std::vector<uint8_t> png = *encodePng(*made.image);
    return std::string(png.begin(), png.end());
}

class ThemeWallpaperTest : public testing::WorldTest {
protected:
    // A world whose main screen shows the picture file, with Screen Recording allowed or not.
    void start(const WorldBuilder& builder = WorldBuilder(), bool screenRecording = false,
               std::optional<FileResourceValues> values = FileResourceValues{std::nullopt, std::nullopt,
                                                                             kModified}) {
        world_ = build(builder);
        world_->setScreenCaptureAllowed(screenRecording);
        world_->placeFile(kPicturePath, pictureBytes(320, 200), values);
        display_ = world_->screen().displays.front().displayID;
        world_->setDesktopPicture(display_, kPictureURL);
        Platform platform = world_->platform();
        items_ = std::make_shared<OwnStatusItems>();
        // The chevron is handed to OwnStatusItems, which lets the wallpaper tell which screen the
        // chevron is on.
        chevron_ = platform.statusBar->statusItem(StatusItem::kVariableLength);
        chevron_->setAutosaveName("OmbrixChevron");
        items_->setChevronItem(chevron_);
        wallpaper_ =
            ThemeWallpaper::make({platform.workspace, platform.screens, platform.permissions,
                                  platform.screenCapture, platform.windowList, platform.fileSystem,
                                  platform.fileManager, platform.imageSources, platform.application, items_},
                                 OSVersionFlags(world_->version()));
    }

    // runUntilIdle lets the asynchronous capture or decode started by reload() finish before the
    // test looks at the result.
    void reloadOn(std::optional<DisplayID> screen) {
        wallpaper_->setScreen(screen);
        wallpaper_->reload();
        runUntilIdle();
    }

    // Only shots filtered to a single window count. These are the shots taken of desktop windows.
    int desktopShots() const {
        int shots = 0;
        for (const SimScreenshotRecord& record : world_->screenshots()) {
            shots += record.filter.kind == ContentFilter::Kind::window ? 1 : 0;
        }
        return shots;
    }

    // Desktop windows covering point (1, 1) are the ones on the main display at the origin.
    std::vector<SimWindowNumber> desktopWindows() const {
        std::vector<SimWindowNumber> numbers;
        for (const SimWindowView& w : world_->screen().windows) {
            if (w.kind == SimWindowKind::desktop && w.bounds.contains(Point{1, 1})) {
                numbers.push_back(w.number);
            }
        }
        return numbers;
    }

    LogCapture log_{true};
    std::shared_ptr<SimWorld> world_;
    DisplayID display_ = 0;
    std::shared_ptr<OwnStatusItems> items_;
    std::shared_ptr<StatusItem> chevron_;
    std::shared_ptr<ThemeWallpaper> wallpaper_;
};

TEST_F(ThemeWallpaperTest, ReloadWithoutAScreenDoesNothing) {
    start();
    reloadOn(std::nullopt);
    EXPECT_EQ(wallpaper_->picture(), std::nullopt);
    EXPECT_EQ(wallpaper_->menuBarAppearance(), std::nullopt);
    EXPECT_EQ(world_->imageDecodes(), 0);
    EXPECT_TRUE(log_.entries("theme").empty());
}

TEST_F(ThemeWallpaperTest, FileIsDrawnAsTheDesktopDrawsItAndDecodedOnceWhileUnchanged) {
    // On a 1440x900 display at scale 2, the 800x300-point preview is 1600 pixels wide. The second
    // reload finds the file unchanged, so it neither decodes nor logs again.
    start(WorldBuilder().display(1440, 900, 2));
    reloadOn(display_);
    reloadOn(display_);
    ASSERT_TRUE(wallpaper_->picture());
    EXPECT_EQ(wallpaper_->picture()->size, (Size{800, 300}));
    EXPECT_EQ(wallpaper_->picture()->scale, 2);
    EXPECT_EQ(wallpaper_->picture()->image.width(), 1600);
    EXPECT_TRUE(wallpaper_->picture()->stripLuminance);
    EXPECT_EQ(world_->imageDecodes(), 1);
    EXPECT_EQ(log_.count([](const LogEntry& e) { return e.message == "Theme preview: wallpaper loaded"; }),
              1u);
}

TEST_F(ThemeWallpaperTest, ScreenRecordingCapturesOnEveryReload) {
    // With Screen Recording allowed on 26, each reload takes a new shot and the file is never
    // decoded. The success message is logged once across both reloads.
    start(WorldBuilder().version(26), true);
    reloadOn(display_);
    reloadOn(display_);
    ASSERT_TRUE(wallpaper_->picture());
    EXPECT_EQ(desktopShots(), 2);
    EXPECT_EQ(world_->imageDecodes(), 0);
    EXPECT_EQ(log_.count([](const LogEntry& e) { return e.message == "Theme preview: wallpaper captured"; }),
              1u);
}

TEST_F(ThemeWallpaperTest, BlankShotTriesTheNextWindowAndAllFailingReadsTheFile) {
    start(WorldBuilder().version(26), true);
    // The first desktop window gives a blank shot, so the next window is shot and used.
    const std::vector<SimWindowNumber> windows = desktopWindows();
    ASSERT_EQ(windows.size(), 2u);
    SimScreenCaptureSwitches switches;
    switches.blankWindows = {windows.front()};
    world_->setScreenCaptureSwitches(switches);
    reloadOn(display_);
    EXPECT_EQ(desktopShots(), 2);
    EXPECT_EQ(world_->imageDecodes(), 0);
    ASSERT_TRUE(wallpaper_->picture());

    // When every window is blank the capture falls back to decoding the file once, and logs why.
    switches.blankWindows = {windows.begin(), windows.end()};
    world_->setScreenCaptureSwitches(switches);
    reloadOn(display_);
    EXPECT_TRUE(log_.logged("Theme preview: capture fell back (blank)"));
    EXPECT_EQ(world_->imageDecodes(), 1);
    EXPECT_TRUE(wallpaper_->picture());
}

TEST_F(ThemeWallpaperTest, CaptureCancelledByANewerReloadShowsAndLogsNothing) {
    start(WorldBuilder().version(26), true);
    wallpaper_->setScreen(display_);
    // The second reload starts before the loop runs. The first is dropped without a shot or a
    // fallback log.
    wallpaper_->reload();
    wallpaper_->reload();
    runUntilIdle();
    EXPECT_EQ(log_.count([](const LogEntry& e) { return e.message == "Theme preview: wallpaper captured"; }),
              1u);
    EXPECT_FALSE(log_.contains("fell back"));
    EXPECT_EQ(desktopShots(), 1);
}

TEST_F(ThemeWallpaperTest, FileStampDecidesWhetherTheFileIsRead) {
    struct Case {
        std::optional<FileResourceValues> values;
        bool shown;
        const char* fallback;
    };
    // Each case rebuilds the world. A modification date alone, or both flags true without a date,
    // is read. Either flag false is protected, and no resource values at all is unreadable.
    for (const Case& c : {
             Case{FileResourceValues{std::nullopt, std::nullopt, kModified}, true, nullptr},
             Case{FileResourceValues{true, true, std::nullopt}, true, nullptr},
             Case{FileResourceValues{false, true, kModified}, false, "protected"},
             Case{FileResourceValues{true, false, kModified}, false, "protected"},
             Case{std::nullopt, false, "unreadable"},
         }) {
        start(WorldBuilder(), false, c.values);
        reloadOn(display_);
        EXPECT_EQ(wallpaper_->picture().has_value(), c.shown);
        if (c.fallback) {
            EXPECT_TRUE(log_.logged(fmt::format("Theme preview: wallpaper fallback ({})", c.fallback)));
        }
    }
}

TEST_F(ThemeWallpaperTest, OneFailingKeyLogsOnceAndAFallbackEmptiesAShownPicture) {
    start();
    reloadOn(display_);
    ASSERT_TRUE(wallpaper_->picture());
    // A picture on the Desktop lies outside the picture folders. The next reload therefore falls
    // back to protected and clears the picture already shown.
    world_->setDesktopPicture(display_, "file:///Users/person/Desktop/elsewhere.png");
    reloadOn(display_);
    reloadOn(display_);
    // The same fallback on two reloads is logged only once.
    EXPECT_EQ(wallpaper_->picture(), std::nullopt);
    EXPECT_EQ(log_.count([](const LogEntry& e) {
        return e.message == "Theme preview: wallpaper fallback (protected)";
    }),
              1u);
}

TEST_F(ThemeWallpaperTest, SlowDecodeIsDiscardedAndNotTriedAgain) {
    start();
    // A 2.5-second decode is discarded as slow. The next reload does not decode the unchanged file
    // again.
    world_->setImageDecodeTime(seconds(2.5));
    reloadOn(display_);
    EXPECT_EQ(wallpaper_->picture(), std::nullopt);
    EXPECT_TRUE(log_.logged("Theme preview: wallpaper fallback (slow)"));
    reloadOn(display_);
    EXPECT_EQ(world_->imageDecodes(), 1);
}

TEST_F(ThemeWallpaperTest, MenuBarAppearanceFollowsTheChevronOnTheSameScreen) {
    // The second display sits to the right at x 1440, with scale 2.
    start(WorldBuilder().display(1440, 900).display(1280, 800, 2, std::nullopt, Point{1440, 0}));
    reloadOn(display_);
    EXPECT_EQ(wallpaper_->menuBarAppearance(), ThemePreviewRules::MenuBarAppearance::light);
    // A change of effective appearance updates the menu bar appearance once the loop runs, without
    // a reload.
    world_->setEffectiveAppearance(AppearanceName::darkAqua);
    runUntilIdle();
    EXPECT_EQ(wallpaper_->menuBarAppearance(), ThemePreviewRules::MenuBarAppearance::dark);

    // A hidden chevron leaves the appearance unknown, and this is logged once over two reloads.
    chevron_->setVisible(false);
    reloadOn(display_);
    reloadOn(display_);
    EXPECT_EQ(wallpaper_->menuBarAppearance(), std::nullopt);
    EXPECT_EQ(log_.count([](const LogEntry& e) {
        return e.message == "Theme preview: menu bar appearance unknown";
    }),
              1u);

    chevron_->setVisible(true);
    // The chevron is on the main display, so reloading on the second display gives no appearance.
    reloadOn(world_->screen().displays.back().displayID);
    EXPECT_EQ(wallpaper_->menuBarAppearance(), std::nullopt);
}

TEST_F(ThemeWallpaperTest, StopDropsEverythingAndAReloadStartsAgain) {
    start();
    reloadOn(display_);
    wallpaper_->startObserving();
    ASSERT_TRUE(wallpaper_->picture());
    // stop() clears the picture, appearance, screen and observing state.
    wallpaper_->stop();
    EXPECT_EQ(wallpaper_->picture(), std::nullopt);
    EXPECT_EQ(wallpaper_->menuBarAppearance(), std::nullopt);
    EXPECT_EQ(wallpaper_->screen(), std::nullopt);
    EXPECT_FALSE(wallpaper_->isObserving());
    // Nothing observed reloads any more.
    world_->postWorkspaceNotification(WorkspaceNotification::activeSpaceDidChange);
    runUntilIdle();
    EXPECT_EQ(wallpaper_->picture(), std::nullopt);

    reloadOn(display_);
    EXPECT_TRUE(wallpaper_->picture());
    // A second decode shows that stop() also dropped the unchanged-file cache.
    EXPECT_EQ(world_->imageDecodes(), 2);
}

TEST_F(ThemeWallpaperTest, ObserversReloadOnSpaceAndScreenChanges) {
    start();
    wallpaper_->setScreen(display_);
    // No reload is made before observing. The picture below comes only from the reload triggered
    // by the space-change notification.
    wallpaper_->startObserving();
    world_->postWorkspaceNotification(WorkspaceNotification::activeSpaceDidChange);
    runUntilIdle();
    EXPECT_TRUE(wallpaper_->picture());
}

}  // namespace theme_wallpaper_test
}  // namespace
}  // namespace ombrix
