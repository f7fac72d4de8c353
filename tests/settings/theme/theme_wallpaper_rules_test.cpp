/*
 * Checks the rules behind the Theme wallpaper preview. These rules map the desktop's scaling
 * options to a Scaling and place a picture on a screen by it. They also crop the preview corner
 * below the bar, cap thumbnail sizes, decide which file URLs may be read or which fallback
 * applies, rank windows to capture, spot blank shots and average luminance. The LinkedFiles file
 * system answers only symbolic-link lookups from a fixed map, so source() can be checked against
 * links that point into or out of the picture folders. The last tests cover the preview rules:
 * menu bar appearance names, the panel's origin under the chevron, and defaults flags.
 */
#include "settings/theme/theme_wallpaper_rules.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/file_system.h"
#include "settings/theme/theme_preview_rules.h"
#include "settings/theme/theme_wallpaper_capture.h"

namespace ombrix {
namespace {
namespace theme_wallpaper_rules_test {

using namespace ThemeWallpaperRules;

// A file system that knows only its symbolic links, each a path and the path it resolves to.
class LinkedFiles final : public FileSystem {
public:
    // Each map entry is a path and the path it resolves to.
    explicit LinkedFiles(std::map<std::string, std::string> links) : links_(std::move(links)) {}
    std::string homeDirectory() const override { return "/Users/x"; }
    std::string resolvingSymbolicLinks(const std::string& path) const override {
        auto it = links_.find(path);
        // A path with no entry resolves to itself.
        return it == links_.end() ? path : it->second;
    }
    std::string displayName(const std::string& path) const override { return path; }
    // Every file exists, and directory listings and property lists always come back empty.
    bool fileExists(const std::string&) const override { return true; }
    std::optional<std::vector<DirectoryEntry>> contentsOfDirectory(const std::string&) const override {
        return std::nullopt;
    }
    std::optional<PropertyListValue> propertyList(const std::string&) const override { return std::nullopt; }

private:
    std::map<std::string, std::string> links_;
};

TEST(ThemeWallpaperRulesTest, ScalingFollowsTheDesktopOptions) {
    struct Case {
        uint64_t scaling;
        std::optional<bool> clipping;
        Scaling expected;
    };
    // Scaling 3 is fill unless clipping is explicitly false, in which case it is fit. 0 is fit, 1
    // is stretch and 2 is centre. An unknown value such as 7 falls back to fit.
    for (const Case& c :
         {Case{3, true, Scaling::fill}, Case{3, std::nullopt, Scaling::fill}, Case{3, false, Scaling::fit},
          Case{0, true, Scaling::fit}, Case{1, false, Scaling::stretch},
          Case{2, std::nullopt, Scaling::center}, Case{7, true, Scaling::fit}}) {
        EXPECT_EQ(scaling(c.scaling, c.clipping), c.expected) << c.scaling;
    }
}

TEST(ThemeWallpaperRulesTest, PlacementFillsFitsStretchesOrCentres) {
    struct Case {
        Size pixels;
        Size screen;
        double scale;
        Scaling scaling;
        Placement expected;
    };
    const Size screen{1000, 500};
    // The pixel size is divided by the scale to get points. 2000x2000 at scale 2 is 1000x1000
    // points. Fill covers the 1000x500 screen at 1000x1000, centred at y = (500-1000)/2 = -250.
    // Fit shrinks to 500x500 at x = (1000-500)/2 = 250. Centre keeps 3000x1000 pixels as 1500x500
    // points at x = -250. A scale of 0.5 places the picture exactly as scale 1 does.
    for (const Case& c : {
             Case{{2000, 2000}, screen, 2, Scaling::fill, {{1000, 1000}, {0, -250}}},
             Case{{2000, 2000}, screen, 2, Scaling::fit, {{500, 500}, {250, 0}}},
             Case{{2000, 2000}, screen, 2, Scaling::stretch, {{1000, 500}, {0, 0}}},
             Case{{3000, 1000}, screen, 2, Scaling::center, {{1500, 500}, {-250, 0}}},
             Case{{3000, 1000}, screen, 1, Scaling::center, {{3000, 1000}, {-1000, -250}}},
             Case{{3000, 1000}, screen, 0.5, Scaling::center, {{3000, 1000}, {-1000, -250}}},
             // A picture without a size is stretched, whatever the scaling.
             Case{{0, 1000}, screen, 2, Scaling::fill, {{1000, 500}, {0, 0}}},
             Case{{3000, -1}, screen, 2, Scaling::center, {{1000, 500}, {0, 0}}},
         }) {
        EXPECT_EQ(placement(c.pixels, c.screen, c.scale, c.scaling), c.expected);
    }
}

TEST(ThemeWallpaperRulesTest, CropTakesTheTopRightCornerBelowTheBar) {
    // The arguments are screen size, bar height and preview size. The crop is right-aligned, so x
    // = 1280-800 = 480. A 250-high screen cannot hold 24 + 300, so the crop is clipped to 250 high
    // and starts at y 0.
    EXPECT_EQ(cropRect({1280, 250}, 24, {800, 300}), Rect(480, 0, 800, 250));
    // A screen narrower than the preview gives the full 600 width at x 0. The crop starts below
    // the 24-point bar because 24 + 300 fits in 1000.
    EXPECT_EQ(cropRect({600, 1000}, 24, {800, 300}), Rect(0, 24, 600, 300));
    // A negative bar height starts the crop at y 0.
    EXPECT_EQ(cropRect({1440, 900}, -5, {800, 300}), Rect(640, 0, 800, 300));
}

TEST(ThemeWallpaperRulesTest, ThumbnailIsNoLargerThanThePictureOrTheScreenShows) {
    // The limit is the screen's longer side in pixels, 1800 x 2 = 3600, because the 6000-pixel
    // picture is larger.
    EXPECT_EQ(thumbnailMaxPixelSize({1800, 1200}, 2, {6000, 4000}), 3600);
    EXPECT_EQ(thumbnailMaxPixelSize({1800, 1200}, 1, {6000, 4000}), 1800);
    // The picture's own 1000-pixel longer side is the smaller limit.
    EXPECT_EQ(thumbnailMaxPixelSize({1800, 1200}, 2, {1000, 800}), 1000);
    // A screen smaller than a pixel still asks for at least 1.
    EXPECT_EQ(thumbnailMaxPixelSize({0.2, 0.1}, 1, {6000, 4000}), 1);
}

TEST(ThemeWallpaperRulesTest, PicturePathsAreThePictureFoldersOutsidePhotos) {
    struct Case {
        const char* path;
        bool inside;
    };
    // The data-volume prefix and ".." are resolved before matching. Photos libraries are excluded
    // whether the extension is ".photoslibrary" or ".PhotosLibrary". "PicturesElsewhere" shows
    // that folders match by whole path component, not by text prefix.
    for (const Case& c : {
             Case{"/System/Volumes/Data/Users/x/Pictures/a.jpg", true},
             Case{"/Users/x/Pictures/../Pictures/b.png", true},
             Case{"/System/Library/Desktop Pictures/Sonoma.heic", true},
             Case{"/Users/x/Library/Application Support/com.apple.wallpaper/w.heic", true},
             Case{"/Users/x/Pictures/Photos Library.photoslibrary/originals/a.jpg", false},
             Case{"/Users/x/Pictures/Old.PhotosLibrary/a.jpg", false},
             Case{"/Users/x/Desktop/a.jpg", false},
             Case{"/Users/x/PicturesElsewhere/a.jpg", false},
         }) {
        EXPECT_EQ(isPicturePath(c.path, "/Users/x"), c.inside) << c.path;
    }
    // The home directory yields 9 picture folders.
    EXPECT_EQ(pictureFolders("/Users/x").size(), 9u);
    EXPECT_EQ(standardizedPath("/System/Volumes/Data"), "/");
}

TEST(ThemeWallpaperRulesTest, SourceReadsOnlyPictureFilesAndTheirLinks) {
    // out.jpg lies in Pictures but resolves to the Desktop. in.jpg lies on the Desktop but
    // resolves into Pictures. moved.jpg resolves to the system desktop pictures.
    const LinkedFiles files({
        {"/Users/x/Pictures/out.jpg", "/Users/x/Desktop/a.jpg"},
        {"/Users/x/Desktop/in.jpg", "/Users/x/Pictures/a.jpg"},
        {"/Users/x/Pictures/moved.jpg", "/Library/Desktop Pictures/m.jpg"},
    });
    struct Case {
        std::optional<std::string> url;
        int major;
        Source expected;
    };
    // No URL means no fallback, and a non-file URL is protected. A link is refused when either its
    // own path or its target lies outside the picture folders. A link that passes loads its
    // resolved path. Percent escapes are decoded, so %20 becomes a space. A ".default" system
    // wallpaper is read on major version 26 but becomes the placeholder on 27.
    for (const Case& c : {
             Case{std::nullopt, 26, Fallback::none},
             Case{"https://example.com/a.jpg", 26, Fallback::protected_},
             Case{"file:///Users/x/Desktop/a.jpg", 26, Fallback::protected_},
             Case{"file:///Users/x/Pictures/out.jpg", 26, Fallback::protected_},
             Case{"file:///Users/x/Desktop/in.jpg", 26, Fallback::protected_},
             Case{"file:///Users/x/Pictures/moved.jpg", 26, Load{"/Library/Desktop Pictures/m.jpg"}},
             Case{"file:///Users/x/Pictures/a%20b.jpg", 26, Load{"/Users/x/Pictures/a b.jpg"}},
             Case{"file:///System/Library/Wallpapers/.default/x.heic", 27, Fallback::placeholder},
             Case{"file:///System/Library/Wallpapers/.default/x.heic", 26,
                  Load{"/System/Library/Wallpapers/.default/x.heic"}},
         }) {
        EXPECT_EQ(source(c.url, "/Users/x", OSVersionFlags(OSVersion{c.major, 0, 0}), files), c.expected)
            << c.url.value_or("(none)");
    }
}

TEST(ThemeWallpaperRulesTest, CandidatesRankByLayerThenOwnerAndKeepOneOffScreenWindowLast) {
    const Rect display(0, 0, 1440, 900);
    const int64_t desktop = -2147483623;
    const WindowCandidate dock{"com.apple.dock", desktop, display, true};
    const WindowCandidate agent{"com.apple.wallpaper.agent", desktop, display, true};
    const WindowCandidate manager{"com.apple.WindowManager", desktop - 1, display, true};
    const WindowCandidate hiddenAgent{"com.apple.wallpaper.agent", desktop, display, false};
    const WindowCandidate app{"com.example.app", desktop, display, true};
    const WindowCandidate aboveDesktop{"com.apple.dock", 0, display, true};
    const WindowCandidate slightlySmaller{"com.apple.dock", desktop, Rect(0, 0, 1439, 900), true};
    const WindowCandidate tooSmall{"com.apple.dock", desktop, Rect(0, 0, 1438.5, 900), true};
    struct Case {
        std::vector<WindowCandidate> candidates;
        int major;
        std::vector<std::size_t> expected;
    };
    // Expected values are indices into the candidate list, best first. On 26 the wallpaper agent
    // outranks the dock, and on 25 the order flips. A window on a higher layer beats the owner
    // order. On 27 a single off-screen agent window is kept last and its duplicate dropped, while
    // 26 drops it. Unknown owners and windows above the desktop layer are left out. Windows more
    // than one point narrower than the display are left out too: 1439 passes, 1438.5 does not.
    for (const Case& c : {
             Case{{dock, agent}, 26, {1, 0}},
             Case{{dock, agent}, 25, {0, 1}},
             // The higher layer wins over the owners' order.
             Case{{manager, agent}, 26, {1, 0}},
             Case{{hiddenAgent, dock, hiddenAgent}, 27, {1, 0}},
             Case{{hiddenAgent, dock}, 26, {1}},
             Case{{app, aboveDesktop, tooSmall}, 26, {}},
             Case{{slightlySmaller}, 25, {0}},
         }) {
        EXPECT_EQ(rankCandidates(c.candidates, desktop, OSVersionFlags(OSVersion{c.major, 0, 0}), display),
                  c.expected);
    }
}

TEST(ThemeWallpaperRulesTest, BlankIsOneFlatColourOrNothingOpaque) {
    // Every third byte is 102 and the rest are 100, so channels differ by 2 and still count as one
    // flat colour.
    std::vector<uint8_t> flat(16 * 16 * 4);
    for (std::size_t i = 0; i < flat.size(); ++i) {
        flat[i] = static_cast<uint8_t>(100 + (i % 3 == 0 ? 2 : 0));
    }
    EXPECT_TRUE(isBlank(flat));
    std::vector<uint8_t> oneOff = flat;
    // Byte 77 goes from 100 to 103, and this spread is too wide to be flat.
    oneOff[77] = static_cast<uint8_t>(oneOff[77] + 3);
    EXPECT_FALSE(isBlank(oneOff));
    std::vector<uint8_t> clear(16 * 16 * 4, 0);
    // Setting only a red byte leaves every alpha at 0, so nothing is opaque and the buffer is
    // blank.
    clear[0] = 255;
    EXPECT_TRUE(isBlank(clear));
    // Three bytes are less than one RGBA pixel, which also counts as blank.
    EXPECT_TRUE(isBlank(std::vector<uint8_t>{1, 2, 3}));
}

TEST(ThemeWallpaperRulesTest, LuminanceOfOpaquePixelsOnly) {
    EXPECT_EQ(meanLuminance(std::vector<uint8_t>{255, 255, 255, 0}), std::nullopt);
    EXPECT_DOUBLE_EQ(*meanLuminance(std::vector<uint8_t>{255, 255, 255, 255}), 1);
    EXPECT_DOUBLE_EQ(*meanLuminance(std::vector<uint8_t>{0, 0, 0, 255}), 0);
    // Premultiplied half-transparent white is white; the transparent pixel is left out of the mean.
    EXPECT_DOUBLE_EQ(*meanLuminance(std::vector<uint8_t>{128, 128, 128, 128, 0, 0, 0, 255, 9, 9, 9, 0}), 0.5);
    EXPECT_EQ(meanLuminance(std::vector<uint8_t>{}), std::nullopt);
}

TEST(ThemeWallpaperRulesTest, FallbackAndFailureTexts) {
    EXPECT_EQ(rawValue(Fallback::protected_), "protected");
    EXPECT_EQ(fallbackFromRawValue("placeholder"), Fallback::placeholder);
    // Raw values must match exactly, so the capitalised "Slow" gives nothing.
    EXPECT_EQ(fallbackFromRawValue("Slow"), std::nullopt);
    EXPECT_EQ(ThemeWallpaperCapture::logText(ThemeWallpaperCapture::Failure::windowNotFound), "no candidate");
}

TEST(ThemePreviewRulesTest, MenuBarAppearanceFromItsName) {
    using ThemePreviewRules::MenuBarAppearance;
    struct Case {
        std::optional<std::string_view> name;
        std::optional<MenuBarAppearance> expected;
    };
    // Dark and vibrant-dark names are dark, and aqua and vibrant-light are light. Empty, missing
    // or other names give no appearance.
    for (const Case& c :
         {Case{"NSAppearanceNameDarkAqua", MenuBarAppearance::dark},
          Case{"NSAppearanceNameVibrantDark", MenuBarAppearance::dark},
          Case{"NSAppearanceNameAqua", MenuBarAppearance::light},
          Case{"NSAppearanceNameVibrantLight", MenuBarAppearance::light}, Case{"", std::nullopt},
          Case{std::nullopt, std::nullopt}, Case{"Graphite", std::nullopt}}) {
        EXPECT_EQ(ThemePreviewRules::menuBarAppearance(c.name), c.expected) << c.name.value_or("(none)");
    }
}

TEST(ThemePreviewRulesTest, PanelHangsUnderTheChevronInsideThePreview) {
    const Size preview{400, 140};
    const Size panel{260, 200};
    // The arguments are chevron rect, panel size and preview size. With no chevron the panel is
    // right-aligned with an 8-point margin: 400 - 260 - 8 = 132. The top is always 30.
    EXPECT_EQ(ThemePreviewRules::panelOrigin(std::nullopt, panel, preview), (Point{132, 30}));
    // A chevron centred at 20 would put the panel at 20 - 130 = -110. It is clamped to the 8-point
    // margin.
    EXPECT_EQ(ThemePreviewRules::panelOrigin(Rect(10, 0, 20, 24), panel, preview), (Point{8, 30}));
    // The panel is centred under the chevron's middle: 200 - 130 = 70.
    EXPECT_EQ(ThemePreviewRules::panelOrigin(Rect(190, 0, 20, 24), panel, preview), (Point{70, 30}));
    // A panel wider than the preview keeps the margins.
    EXPECT_EQ(ThemePreviewRules::panelOrigin(std::nullopt, {900, 200}, preview), (Point{8, 30}));
}

TEST(ThemePreviewRulesTest, DefaultsFlagReadsBoolsAndTheNumberOne) {
    struct Case {
        std::optional<PropertyListValue> value;
        bool expected;
    };
    // Only true or the integer 1 read as set. False, 2, the string "1" and a missing value are all
    // false.
    for (const Case& c : {Case{PropertyListValue(true), true}, Case{PropertyListValue(1), true},
                          Case{PropertyListValue(false), false}, Case{PropertyListValue(2), false},
                          Case{PropertyListValue("1"), false}, Case{std::nullopt, false}}) {
        EXPECT_EQ(ThemePreviewRules::defaultsFlag(c.value), c.expected);
    }
}

}  // namespace theme_wallpaper_rules_test
}  // namespace
}  // namespace ombrix
