// The screen capturer against the simulated Mac's capture service, on the virtual clock, and glyphs cut
// out of the pictures it takes.
#include "pictures/menu_bar_capturer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "pictures/glyph_extractor.h"
#include "runtime/png.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace screen_capturer_test {

using testing::AppBuilder;
using testing::ItemBuilder;
using testing::WorldBuilder;
using CaptureError = MenuBarCapturer::CaptureError;
using Kind = WindowCaptureError::Kind;

// The display ID every bar capture here asks for.
constexpr DisplayID kMainDisplay = 1;

class ScreenCapturerTest : public testing::WorldTest {
protected:
    // Defaults to macOS 26 at 2× on a 1440 × 900 pt display, with a weather app whose item is a
    // plain glyph and a paint app whose item is the coloured picture.
    WorldBuilder barWorld(int major = 26, double scale = 2) {
        return WorldBuilder()
            .version(major)
            .display(1440, 900, scale)
            .app(AppBuilder("com.example.weather", "Weather").item(ItemBuilder().autosaveName("weather")))
            .app(AppBuilder("com.example.paint", "Paint")
                     .item(ItemBuilder().autosaveName("paint").png(colouredPicture()).coloured()));
    }

    // The capturer gets the platform's screen capture, permissions and displays, plus the
    // program's own pid, which the strip test expects to be left out of display pictures.
    std::shared_ptr<MenuBarCapturer> capturerFor(const std::shared_ptr<SimWorld>& world) {
        const Platform platform = world->platform();
        return std::make_shared<MenuBarCapturer>(MenuBarCapturer::Services{
            platform.screenCapture, platform.permissions, platform.displays, world->ownPID()});
    }

    // A white square with an orange middle.
    std::filesystem::path colouredPicture() {
        // Dereferences the creation result directly, so a failed creation is not handled here.
        Image image = *Image::create(32, 32).image;
        image.fill(Rgba8{255, 255, 255, 255});
        // Pixels 10 to 21 on each axis, a 12 × 12 orange block in the 32 × 32 square.
        for (int y = 10; y < 22; ++y) {
            for (int x = 10; x < 22; ++x) {
                image.setPixel(x, y, Rgba8{255, 140, 0, 255});
            }
        }
        const std::filesystem::path path = runtime().home() / "paint.png";
        const auto bytes = *encodePng(image);
        // The PNG is written under the runtime's home, so each built world reads it from there.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // An unknown autosave name fails the test but returns an empty view, so the caller carries on.
    static SimStatusItemView item(const std::shared_ptr<SimWorld>& world, const std::string& autosaveName) {
        for (const SimStatusItemView& view : world->screen().items) {
            if (view.autosaveName == autosaveName) {
                return view;
            }
        }
        ADD_FAILURE() << "no item " << autosaveName;
        return {};
    }

    // The item's window as the window list shows it.
    static StatusWindow windowOf(const std::shared_ptr<SimWorld>& world, const SimStatusItemView& view) {
        for (const SimWindowView& w : world->screen().windows) {
            if (w.number == view.windowNumber) {
                return StatusWindow{w.number, w.ownerPID, w.bounds, w.isOnScreen};
            }
        }
        ADD_FAILURE() << "no window for " << view.autosaveName;
        return {};
    }
};

// Turns either outcome into one string, the error's text or the method's raw name, so a single
// comparison covers both.
std::string textOf(const MenuBarCapturer::BarResult& result) {
    if (const auto* error = std::get_if<CaptureError>(&result)) {
        return error->text();
    }
    return std::string(BarCapture::rawValue(std::get<BarCapture>(result).method));
}

TEST_F(ScreenCapturerTest, BarPicturesReuseTheirContentForTwoSeconds) {
    auto world = build(barWorld());
    auto capturer = capturerFor(world);
    ASSERT_EQ(textOf(capturer->captureBar(kMainDisplay, 24)), "menubarWindow");
    // At 1900 ms the bar picture reuses the first content fetch.
    advance(std::chrono::milliseconds(1900));
    EXPECT_EQ(textOf(capturer->captureBar(kMainDisplay, 24)), "menubarWindow");
    EXPECT_EQ(world->shareableContentFetches(), 1);
    // At exactly 2000 ms the content is fetched again, so it is reused for less than two seconds.
    advance(std::chrono::milliseconds(100));
    EXPECT_EQ(textOf(capturer->captureBar(kMainDisplay, 24)), "menubarWindow");
    EXPECT_EQ(world->shareableContentFetches(), 2);
    // Window pictures always fetch afresh and leave the bar's cache alone.
    capturer->captureWindows({windowOf(world, item(world, "weather"))});
    EXPECT_EQ(world->shareableContentFetches(), 3);
    EXPECT_EQ(textOf(capturer->captureBar(kMainDisplay, 24)), "menubarWindow");
    EXPECT_EQ(world->shareableContentFetches(), 3);
}

TEST_F(ScreenCapturerTest, AMissingMenubarWindowIsLookedForAgainOnlyInCachedContent) {
    auto world = build(barWorld());
    auto capturer = capturerFor(world);
    world->setMenuBarHidden(true);
    const std::string notOnScreen = "the menu bar of display 1 is not on screen";
    EXPECT_EQ(textOf(capturer->captureBar(kMainDisplay, 24)), notOnScreen);
    EXPECT_EQ(world->shareableContentFetches(), 1);
    // One second later, well inside the reuse span, the missing window still causes a new fetch.
    advance(std::chrono::seconds(1));
    EXPECT_EQ(textOf(capturer->captureBar(kMainDisplay, 24)), notOnScreen);
    EXPECT_EQ(world->shareableContentFetches(), 2);
    // Cached content without the bar's window is not trusted: the bar is back, and found.
    world->setMenuBarHidden(false);
    // After a fetch that finds no bar window, the next request fetches again, and this time it
    // finds the bar.
    advance(std::chrono::seconds(1));
    EXPECT_EQ(textOf(capturer->captureBar(kMainDisplay, 24)), "menubarWindow");
    EXPECT_EQ(world->shareableContentFetches(), 3);
}

TEST_F(ScreenCapturerTest, AFailedOrEmptyMenubarPictureFallsBackToTheDisplayStrip) {
    struct Case {
        std::string name;
        SimScreenCaptureSwitches switches;
        bool warmCache;  // a bar picture just before fills the cache
        std::string expected;
        int fetches;  // in the request itself
    };
    // Each switch set picks how the simulated service fails: blank pictures, a number of failed
    // bar pictures, a failing strip, or a failing content fetch.
    SimScreenCaptureSwitches blank;
    blank.menuBarPictureBlank = true;
    SimScreenCaptureSwitches blankBoth = blank;
    blankBoth.displayPictureBlank = true;
    SimScreenCaptureSwitches failsOnce;
    failsOnce.menuBarPictureFailures = 1;
    SimScreenCaptureSwitches failsTwice;
    failsTwice.menuBarPictureFailures = 2;
    SimScreenCaptureSwitches bothFail = failsOnce;
    bothFail.displayPictureFails = true;
    SimScreenCaptureSwitches emptyAndStripFails = blank;
    emptyAndStripFails.displayPictureFails = true;
    SimScreenCaptureSwitches fetchFails;
    fetchFails.fetchFails = "the service is busy";
    const std::vector<Case> cases = {
        {"empty window picture", blank, false, "displayStrip", 1},
        {"empty strip too", blankBoth, false, "displayStrip", 1},
        // Fresh content: straight to the strip, which fetches again, as the failure emptied the cache.
        {"window fails with fresh content", failsOnce, false, "displayStrip", 2},
        // Cached content: fetched again and pictured once more.
        {"window fails once with cached content", failsOnce, true, "menubarWindow", 1},
        // Both pictures fail; each failure empties the cache, so the strip fetches again.
        {"window fails twice with cached content", failsTwice, true, "displayStrip", 2},
        {"window and strip fail", bothFail, false,
         "capture failed: window: The screenshot of the window failed.; strip: The screenshot of the display "
         "failed.",
         2},
        {"empty window, strip fails", emptyAndStripFails, false,
         "capture failed: window: the Menubar window's picture is empty; strip: The screenshot of the "
         "display "
         "failed.",
         1},
        {"no content", fetchFails, false, "shareable content unavailable: the service is busy", 1},
    };
    // Each case builds its own world, so a warm cache or failure counts never carry over between
    // cases.
    for (const Case& c : cases) {
        auto world = build(barWorld());
        auto capturer = capturerFor(world);
        if (c.warmCache) {
            ASSERT_EQ(textOf(capturer->captureBar(kMainDisplay, 24)), "menubarWindow") << c.name;
        }
        // Taken after any warming, so fetches counts only the request under test.
        const int before = world->shareableContentFetches();
        world->setScreenCaptureSwitches(c.switches);
        const auto result = capturer->captureBar(kMainDisplay, 24);
        EXPECT_EQ(textOf(result), c.expected) << c.name;
        EXPECT_EQ(world->shareableContentFetches() - before, c.fetches) << c.name;
        // A strip spans the full display width: 1440 × 24 pt, 2880 pixels at 2×.
        if (const auto* capture = std::get_if<BarCapture>(&result);
            capture && capture->method == BarCapture::Method::displayStrip) {
            EXPECT_EQ(capture->axRect, Rect(0, 0, 1440, 24)) << c.name;
            EXPECT_EQ(capture->image.width(), 2880) << c.name;
            EXPECT_EQ(capture->scale, 2) << c.name;
        }
    }
}

TEST_F(ScreenCapturerTest, TheStripLeavesOutTheProgramsOwnWindowsAndTakesTheBarsHeight) {
    auto world = build(barWorld());
    auto capturer = capturerFor(world);
    SimScreenCaptureSwitches blank;
    blank.menuBarPictureBlank = true;
    world->setScreenCaptureSwitches(blank);
    for (const auto& [height, pixels] : std::vector<std::pair<std::optional<double>, int>>{
             {std::nullopt, 48}, {30.0, 60}, {0.0, 2}, {2000.0, 1800}}) {
        const auto result = capturer->captureBar(kMainDisplay, height);
        ASSERT_TRUE(std::holds_alternative<BarCapture>(result));
        EXPECT_EQ(std::get<BarCapture>(result).image.height(), pixels);
        const SimScreenshotRecord shot = world->screenshots().back();
        EXPECT_EQ(shot.filter.kind, ContentFilter::Kind::display);
        // The strip pictures the display with the program's own process excluded.
        EXPECT_EQ(shot.filter.excludedProcesses, std::vector<pid_t>{world->ownPID()});
    }
}

TEST_F(ScreenCapturerTest, WithoutPermissionNothingIsFetched) {
    auto world = build(barWorld());
    auto capturer = capturerFor(world);
    // With permission refused, no fetch is made; the bar request fails, each requested window gets
    // its own error, and an empty request gives an empty answer.
    world->setScreenCaptureAllowed(false);
    EXPECT_EQ(textOf(capturer->captureBar(kMainDisplay, 24)), "Screen Recording is not granted");
    const StatusWindow weather = windowOf(world, item(world, "weather"));
    const auto shots = capturer->captureWindows({weather});
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(std::get<WindowCaptureError>(shots.at(weather.id)).text(), "Screen Recording is not granted");
    EXPECT_EQ(world->shareableContentFetches(), 0);
    EXPECT_TRUE(capturer->captureWindows({}).empty());
}

TEST_F(ScreenCapturerTest, EachStatusWindowGetsOneAnswer) {
    struct Case {
        std::string name;
        int major;
        bool barHidden;  // every status window off the screen
        SimScreenCaptureSwitches switches;
        // How the request is made from the weather item's window.
        std::function<std::vector<StatusWindow>(StatusWindow)> request;
        std::optional<WindowCaptureError> expected;  // none: a picture
        bool refuseTheWindow = false;                // its shots are refused with -3811
    };
    // Requests the weather window unchanged.
    auto same = [](StatusWindow w) { return std::vector<StatusWindow>{w}; };
    SimScreenCaptureSwitches declined;
    declined.fetchDeclined = true;
    SimScreenCaptureSwitches unavailable;
    unavailable.fetchFails = "no content";
    SimScreenCaptureSwitches shotDeclined;
    shotDeclined.shotsDeclined = true;
    const std::vector<Case> cases = {
        {"on screen", 26, false, {}, same, std::nullopt},
        {"asked twice",
         26,
         false,
         {},
         [](StatusWindow w) {
             // The same window twice still gets one answer, keyed by its id.
             return std::vector<StatusWindow>{w, w};
         },
         std::nullopt},
        {"moved by 1 pt",
         26,
         false,
         {},
         [](StatusWindow w) {
             // A frame off by 1 pt is still pictured, while the 1.5 pt case below is reported as
             // moved.
             w.frame = w.frame.offsetBy(1, 0);
             return std::vector<StatusWindow>{w};
         },
         std::nullopt},
        {"moved by 1.5 pt",
         26,
         false,
         {},
         [](StatusWindow w) {
             w.frame = w.frame.offsetBy(-1.5, 0);
             return std::vector<StatusWindow>{w};
         },
         WindowCaptureError{Kind::moved, ""}},
        {"not listed",
         26,
         false,
         {},
         [](StatusWindow w) {
             // An id absent from the window list is reported as not listed.
             w.id = 99999;
             return std::vector<StatusWindow>{w};
         },
         WindowCaptureError{Kind::notListed, ""}},
        {"hidden on 26", 26, true, {}, same, WindowCaptureError{Kind::offScreenRefused, ""}},
        {"hidden on 15", 15, true, {}, same, std::nullopt},
        {"refused on screen",
         26,
         false,
         {},
         same,
         WindowCaptureError{Kind::failed, "The window cannot be captured off the screen."},
         true},
        {"fetch declined", 26, false, declined, same, WindowCaptureError{Kind::declined, ""}},
        {"no content", 26, false, unavailable, same,
         WindowCaptureError{Kind::contentUnavailable, "no content"}},
        {"shot declined", 26, false, shotDeclined, same, WindowCaptureError{Kind::declined, ""}},
    };
    // Taken by value, so the refusal case can put the actual window id into its own copy of the
    // switches.
    for (Case c : cases) {
        auto world = build(barWorld(c.major));
        auto capturer = capturerFor(world);
        world->setMenuBarHidden(c.barHidden);
        const StatusWindow weather = windowOf(world, item(world, "weather"));
        // A hidden bar takes every status window off the screen; this checks that before the
        // capture.
        ASSERT_EQ(weather.isOnScreen, !c.barHidden) << c.name;
        if (c.refuseTheWindow) {
            c.switches.refusedWindows = {weather.id};
        }
        world->setScreenCaptureSwitches(c.switches);
        const std::vector<StatusWindow> request = c.request(weather);
        const auto answers = capturer->captureWindows(request);
        ASSERT_EQ(answers.size(), 1u) << c.name;
        // Answers are keyed by window id, and each request here uses a single id.
        const auto& answer = answers.at(request.front().id);
        if (c.expected) {
            ASSERT_TRUE(std::holds_alternative<WindowCaptureError>(answer)) << c.name;
            EXPECT_EQ(std::get<WindowCaptureError>(answer), *c.expected) << c.name;
        } else {
            ASSERT_TRUE(std::holds_alternative<WindowShot>(answer)) << c.name;
            const WindowShot& shot = std::get<WindowShot>(answer);
            EXPECT_EQ(shot.scale, 2) << c.name;
            // Width in pixels is the frame's width in points times 2, rounded.
            EXPECT_EQ(shot.image.width(), static_cast<int>(std::round(weather.frame.width() * 2))) << c.name;
        }
    }
}

TEST_F(ScreenCapturerTest, AHiddenWindowAsksForEveryWindowAndIsPicturedAtTheModesScale) {
    // macOS 15 at 1×, with the filter's scale unknown and the bar hidden: the window is still
    // pictured, and its scale of 1 comes from the display mode.
    auto world = build(barWorld(15, 1));
    auto capturer = capturerFor(world);
    SimScreenCaptureSwitches unknownScale;
    unknownScale.pointPixelScaleUnknown = true;
    world->setScreenCaptureSwitches(unknownScale);
    world->setMenuBarHidden(true);
    const auto answers = capturer->captureWindows({windowOf(world, item(world, "weather"))});
    ASSERT_TRUE(std::holds_alternative<WindowShot>(answers.begin()->second));
    EXPECT_EQ(std::get<WindowShot>(answers.begin()->second).scale, 1);
}

TEST_F(ScreenCapturerTest, ConfigurationsRoundHalfAwayAndAskForAtLeastOnePixel) {
    struct Case {
        Size size;
        double scale;
        int width;
        int height;
    };
    // Worked sizes: 10.25 × 2 = 20.5 rounds up to 21; 10.2 × 2 = 20.4 rounds to 20; 0.2 × 2 = 0.4
    // rounds to 0 and is raised to 1; a zero or negative size also gives 1.
    const std::vector<Case> cases = {
        {{0, 0}, 2, 1, 1},
        {{10.25, 24}, 2, 21, 48},
        {{10.2, 0.2}, 2, 20, 1},
        {{-5, 24}, 1, 1, 24},
    };
    for (const Case& c : cases) {
        const ScreenshotConfiguration config = MenuBarCapturer::configuration(c.size, c.scale);
        EXPECT_EQ(config.width, c.width) << c.size.width;
        EXPECT_EQ(config.height, c.height) << c.size.height;
        // No configuration includes the cursor.
        EXPECT_FALSE(config.showsCursor);
    }
}

TEST_F(ScreenCapturerTest, TheScaleIsTheFiltersElseTheDisplayModes) {
    // With the filter's scale known or unknown, a 1× display gives scale 1 and a 1440-pixel-wide
    // screenshot.
    for (const bool unknown : {false, true}) {
        auto world = build(barWorld(26, 1));
        auto capturer = capturerFor(world);
        SimScreenCaptureSwitches switches;
        switches.pointPixelScaleUnknown = unknown;
        world->setScreenCaptureSwitches(switches);
        const auto result = capturer->captureBar(kMainDisplay, 24);
        ASSERT_TRUE(std::holds_alternative<BarCapture>(result));
        EXPECT_EQ(std::get<BarCapture>(result).scale, 1) << unknown;
        EXPECT_EQ(world->screenshots().back().configuration.width, 1440) << unknown;
    }
}

TEST_F(ScreenCapturerTest, MethodsAreStoredByTheirNames) {
    for (const auto method : {BarCapture::Method::menubarWindow, BarCapture::Method::displayStrip,
                              BarCapture::Method::statusWindow}) {
        // Each method's raw name parses back to that method.
        EXPECT_EQ(BarCapture::parseMethod(BarCapture::rawValue(method)), method);
    }
    // A name that no method has parses to nothing, even a shortened one such as "strip".
    EXPECT_EQ(BarCapture::parseMethod("strip"), std::nullopt);
}

TEST_F(ScreenCapturerTest, GlyphsComeOutOfTheSimulatedBarsPictures) {
    struct Case {
        std::string name;
        int major;
        bool darkBar;
        std::string item;
        bool isTemplate;
        std::optional<GlyphExtractor::BarTone> tone;
        int width;  // of the glyph, in pixels
    };
    // The 16 pt icons at 2×: the circle's ring is 28 pixels wide.
    const std::vector<Case> cases = {
        {"template on a light bar", 15, false, "weather", true, std::nullopt, 28},
        {"template on a dark bar", 15, true, "weather", true, std::nullopt, 28},
        {"template on a light glass bar", 26, false, "weather", true, std::nullopt, 28},
        {"template on a dark glass bar", 26, true, "weather", true, std::nullopt, 28},
        // White with an orange middle: on a dark bar the white shows fully, so the glyph was made for a
        // dark bar; on a light bar the white stands out too little and mostly goes with the backdrop.
        {"coloured on a dark bar", 26, true, "paint", false, GlyphExtractor::BarTone::dark, 32},
        {"coloured on a light bar", 26, false, "paint", false, std::nullopt, 16},
    };
    for (const Case& c : cases) {
        auto world = build(barWorld(c.major));
        // The dark cases switch the appearance after the world is built, before the capturer is
        // made.
        if (c.darkBar) {
            world->setEffectiveAppearance(AppearanceName::darkAqua);
        }
        auto capturer = capturerFor(world);
        const auto bar = capturer->captureBar(kMainDisplay, 24);
        ASSERT_TRUE(std::holds_alternative<BarCapture>(bar)) << c.name << ": " << textOf(bar);
        const BarCapture& picture = std::get<BarCapture>(bar);
        EXPECT_EQ(picture.method, BarCapture::Method::menubarWindow);
        const SimStatusItemView view = item(world, c.item);
        const auto glyph =
            GlyphExtractor::extract(picture.image, true, view.frame, picture.axRect, picture.scale);
        ASSERT_TRUE(glyph) << c.name;
        EXPECT_EQ(glyph->isTemplate, c.isTemplate) << c.name;
        // Only the coloured icon on the dark bar reports a tone.
        EXPECT_EQ(glyph->barTone, c.tone) << c.name;
        EXPECT_EQ(glyph->bounds.width, c.width) << c.name;

        // The status window alone shows the same kind of glyph, without a backdrop.
        const StatusWindow window = windowOf(world, view);
        const auto shots = capturer->captureWindows({window});
        ASSERT_TRUE(std::holds_alternative<WindowShot>(shots.at(window.id))) << c.name;
        const WindowShot& shot = std::get<WindowShot>(shots.at(window.id));
        // The window shot covers only the window, so its frame serves as both the item's frame and
        // the picture's frame, and there is no glass pass.
        const auto alone = GlyphExtractor::extract(shot.image, false, window.frame, window.frame, shot.scale);
        ASSERT_TRUE(alone) << c.name;
        EXPECT_EQ(alone->isTemplate, c.isTemplate) << c.name;
    }
}

TEST_F(ScreenCapturerTest, TheGlassHazeIsClearedOnlyFromPicturesUnderGlass) {
    auto world = build(barWorld(26));
    auto capturer = capturerFor(world);
    const auto bar = capturer->captureBar(kMainDisplay, 24);
    ASSERT_TRUE(std::holds_alternative<BarCapture>(bar));
    const BarCapture& picture = std::get<BarCapture>(bar);
    const SimStatusItemView view = item(world, "weather");
    // The same bar picture is extracted twice, once with the glass pass and once without.
    const auto underGlass =
        GlyphExtractor::extract(picture.image, true, view.frame, picture.axRect, picture.scale);
    const auto asIs =
        GlyphExtractor::extract(picture.image, false, view.frame, picture.axRect, picture.scale);
    ASSERT_TRUE(underGlass);
    ASSERT_TRUE(asIs);
    // Without the haze pass the rim around the icon stays and the glyph spans nearly the whole tile.
    EXPECT_LT(underGlass->bounds.width, asIs->bounds.width - 8);
}

}  // namespace screen_capturer_test
}  // namespace
}  // namespace ombrix
