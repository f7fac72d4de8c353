/*
 * Tests CustomIconRenderer. It turns a PanelPicture (a symbol, an emoji or a stored copy) into a
 * TemplatedImage with a square bitmap for each distinct screen scale. It also caches each picture
 * per point size. The fixture builds a simulated world and lets each test rebuild the renderer
 * over chosen screens. Its fake text measurer records font sizes, and its readCopy hook logs each
 * stored file name read. Further tests cover the frame math for symbols and emoji, the template
 * flag, the cache keys and how stored copies are read, forgotten and marked missing.
 */
#include "custom-icons/custom_icon_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "custom-icons/custom_icon_store.h"
#include "runtime/files.h"
#include "runtime/png.h"
#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace custom_icon_renderer_test {

using testing::WorldBuilder;

// Names in the store's own format. The one ending "-t.png" is drawn as a template, the other as
// full colour, and "x.png" below is refused.
constexpr const char* kOneColourCopy = "0B5F2D1C-0E5A-4B1E-9A0C-2F6B1C9E7D11-t.png";
constexpr const char* kColourCopy = "0B5F2D1C-0E5A-4B1E-9A0C-2F6B1C9E7D11.png";
constexpr const char* kOtherCopy = "7A0C2F6B-1C9E-4D11-8B5F-2D1C0E5A4B1E.png";

// Screens of the given backing scales.
class FixedScreens final : public Screens {
public:
    explicit FixedScreens(std::vector<double> scales) : scales_(std::move(scales)) {}
    // Only the scale is set on each ScreenInfo. mainScreen gives none, so only the list of scales
    // can decide the bitmaps.
    std::vector<ScreenInfo> screens() const override {
        std::vector<ScreenInfo> screens;
        for (double scale : scales_) {
            ScreenInfo screen;
            screen.backingScaleFactor = scale;
            screens.push_back(screen);
        }
        return screens;
    }
    std::optional<ScreenInfo> mainScreen() const override { return std::nullopt; }
    bool screensHaveSeparateSpaces() const override { return true; }

private:
    std::vector<double> scales_;
};

// A text measurer that remembers the font asked for and answers a fixed measure.
class RecordingMeasurer final : public render::TextMeasurer {
public:
    using TextMeasurer::measure;
    // Every call gets the same metrics, so emoji frames depend only on the font size asked, which
    // is recorded.
    render::TextMetrics measure(std::string_view, const render::Font& font) const override {
        fontSizes.push_back(font.size);
        return render::TextMetrics{10, 8, 2, {}};
    }
    // mutable because measure is const but must record each font size asked.
    mutable std::vector<double> fontSizes;
};

class CustomIconRendererTest : public testing::WorldTest {
protected:
    void SetUp() override {
        testing::WorldTest::SetUp();
        // The world gets its own bundle identifier, so the store's folder resolves and store() can
        // write copies.
        world = build(WorldBuilder().ownBundleIdentifier("com.example.own"));
        make(world->platform().screens);
    }
    // Replaces the renderer, so every cache starts empty. readCopy logs the file name before the
    // real PNG read, and the tests count reads with it.
    void make(std::shared_ptr<const Screens> screens) {
        const Platform platform = world->platform();
        CustomIconRenderer::Services services = CustomIconRenderer::Services::from(platform);
        services.screens = std::move(screens);
        services.textMeasurer = &measurer;
        services.readCopy = [this](const std::filesystem::path& path) {
            reads.push_back(path.filename().string());
            return CustomIconRenderer::readPNG(path);
        };
        renderer = std::make_unique<CustomIconRenderer>(std::move(services));
    }
    // Writes a copy of `side` pixels into the store's folder.
    void store(const std::string& name, int side) {
        const Platform platform = world->platform();
        // Dereferenced, since the default world has an Application Support folder.
        const std::string folder = *CustomIconStore::folderURL(*platform.fileManager, *platform.bundles);
        const std::filesystem::path host = platform.fileSystem->fileSystemRepresentation(folder);
        ASSERT_TRUE(makeFolders(host));
        Image image = *Image::create(side, side).image;
        const std::vector<uint8_t> bytes = *encodePng(image);
        ASSERT_TRUE(writeFileAtomically(host / name, std::span<const uint8_t>(bytes)));
    }
    // Renders the picture and returns each bitmap's pixel width. Along the way it checks that each
    // bitmap is square and carries the asked point size.
    std::vector<int> pixelSides(const PanelPicture& picture, double pointSize) {
        std::vector<int> sides;
        const std::optional<TemplatedImage> made = renderer->image(picture, pointSize);
        if (!made) {
            ADD_FAILURE() << picture.value << " at " << pointSize;
            return sides;
        }
        for (const TemplatedImage::Bitmap& bitmap : made->bitmaps) {
            EXPECT_EQ(bitmap.image.width(), bitmap.image.height());
            EXPECT_DOUBLE_EQ(bitmap.image.pointWidth(), pointSize);
            sides.push_back(bitmap.image.width());
        }
        return sides;
    }

    std::shared_ptr<SimWorld> world;
    RecordingMeasurer measurer;
    std::vector<std::string> reads;
    std::unique_ptr<CustomIconRenderer> renderer;
};

// Each side is ceil(pointSize × scale): 12.3 × 2 = 24.6 gives 25, and 12.5 × 2 = 25 exactly.
// Bitmaps come smallest first. Equal scales give one bitmap, and with no scale known a picture is
// drawn at 2×.
TEST_F(CustomIconRendererTest, DrawnPicturesHaveOneBitmapPerScreenScale) {
    const struct {
        const char* name;
        std::optional<std::vector<double>> scales;
        double pointSize;
        std::vector<int> sides;
    } cases[] = {
        {"a 1× and a 2× screen", std::vector<double>{2, 1}, 22, {22, 44}},
        {"rounded up", std::vector<double>{2}, 12.3, {25}},
        {"half a pixel", std::vector<double>{2}, 12.5, {25}},
        {"no screen: drawn at 2", std::vector<double>{}, 22, {44}},
        {"no screens at all", std::nullopt, 22, {44}},
        {"two screens of one scale", std::vector<double>{2, 2}, 22, {44}},
    };
    for (const auto& c : cases) {
        // nullopt scales hands the renderer a null Screens, not an empty list.
        make(c.scales ? std::make_shared<FixedScreens>(*c.scales) : nullptr);
        EXPECT_EQ(pixelSides(PanelPicture::symbol("star.fill"), c.pointSize), c.sides) << c.name;
        EXPECT_EQ(pixelSides(PanelPicture::emoji("\U0001F600"), c.pointSize), c.sides) << c.name;
    }
    make(std::make_shared<FixedScreens>(std::vector<double>{1, 2}));
    const TemplatedImage star = *renderer->image(PanelPicture::symbol("star.fill"), 22);
    // bitmap(scale) gives the bitmap of that scale. Scale 3 has no match, so it gets the largest,
    // 44 pixels.
    EXPECT_EQ(star.bitmap(1).width(), 22) << "a 1× target";
    EXPECT_EQ(star.bitmap(2).width(), 44) << "a 2× target";
    EXPECT_EQ(star.bitmap(3).width(), 44) << "no match: the largest";
}

TEST_F(CustomIconRendererTest, AWorldsScreensGiveTheScales) {
    // Two displays, at scale 1 and scale 2, give sides 22 and 44 at 22 points.
    world = build(WorldBuilder().display(1440, 900, 1).display(1728, 1117, 2, std::nullopt, Point{1440, 0}));
    make(world->platform().screens);
    EXPECT_EQ(pixelSides(PanelPicture::symbol("photo"), 22), (std::vector<int>{22, 44}));
}

// symbolFrame scales the natural size to touch the square's sides and centres it. For 30×20 in 21,
// the factor 21/30 = 0.7 gives 21×14 at y (21−14)/2 = 3.5. For 10×20 the factor 21/20 gives
// 10.5×21 at x 5.25.
TEST_F(CustomIconRendererTest, SymbolsKeepTheirProportionsAndFillTheSquare) {
    const struct {
        const char* name;
        std::optional<Size> natural;
        Rect expected;
    } cases[] = {
        {"wide: touches the sides", Size{30, 20}, Rect(0, 3.5, 21, 14)},
        {"tall", Size{10, 20}, Rect(5.25, 0, 10.5, 21)},
        {"smaller than the square: grows", Size{7, 7}, Rect(0, 0, 21, 21)},
        {"no natural size: the square", std::nullopt, Rect(0, 0, 21, 21)},
        {"no width: the square", Size{0, 20}, Rect(0, 0, 21, 21)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CustomIconRenderer::symbolFrame(c.natural, 21), c.expected) << c.name;
    }
    // A wide symbol of the simulated Mac leaves the top and bottom of its square clear.
    make(std::make_shared<FixedScreens>(std::vector<double>{2}));
    // At scale 2 the bitmap is 44 pixels. Row 2 lies above the wide symbol's band and row 22 is
    // its middle.
    const Image split = renderer->image(PanelPicture::symbol("rectangle.split.2x1"), 22)->bitmap(2);
    int topInk = 0;
    int middleInk = 0;
    for (int x = 0; x < split.width(); ++x) {
        topInk += split.pixel(x, 2).a;
        middleInk += split.pixel(x, 22).a;
    }
    EXPECT_EQ(topInk, 0);
    EXPECT_GT(middleInk, 0);
}

// emojiFrame only shrinks. 44×22 in 22 halves to 22×11 at y 5.5, and 11×44 becomes 5.5×22 at x
// 8.25. Smaller sizes stay as measured and are centred, e.g. 10×8 at (6, 7), and 0.5 at (22−0.5)/2
// = 10.75.
TEST_F(CustomIconRendererTest, EmojiAreMeasuredInASmallerFontAndOnlyShrink) {
    const struct {
        const char* name;
        Size measured;
        Rect expected;
    } cases[] = {
        {"wider than the square: shrinks", Size{44, 22}, Rect(0, 5.5, 22, 11)},
        {"taller than the square: shrinks", Size{11, 44}, Rect(8.25, 0, 5.5, 22)},
        {"smaller: stays, centred", Size{10, 8}, Rect(6, 7, 10, 8)},
        {"a hair: not blown up", Size{0.5, 0.5}, Rect(10.75, 10.75, 0.5, 0.5)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CustomIconRenderer::emojiFrame(c.measured, 22), c.expected) << c.name;
    }
    ASSERT_TRUE(renderer->image(PanelPicture::emoji("\U0001F600"), 22));
    // One measurement per screen of the world. The font is 0.86 of the point size, 18.92 at 22.
    ASSERT_EQ(measurer.fontSizes.size(), world->platform().screens->screens().size());
    EXPECT_DOUBLE_EQ(measurer.fontSizes.front(), 22 * 0.86);
}

// Both copies are written first, so the image cases can be read.
TEST_F(CustomIconRendererTest, TheTemplateFlagFollowsThePicture) {
    store(kOneColourCopy, 128);
    store(kColourCopy, 128);
    const struct {
        PanelPicture picture;
        bool isTemplate;
    } cases[] = {
        {PanelPicture::symbol("photo"), true},         {PanelPicture::emoji("\U0001F600"), false},
        {PanelPicture::emoji("1\uFE0F\u20E3"), false}, {PanelPicture::emoji("\u263A"), true},
        {PanelPicture::image(kOneColourCopy), true},   {PanelPicture::image(kColourCopy), false},
    };
    for (const auto& c : cases) {
        const std::optional<TemplatedImage> made = renderer->image(c.picture, 22);
        ASSERT_TRUE(made) << c.picture.value;
        // Symbols and "-t" copies are templates; of the emoji, only the last case is. isFullColour
        // gives the opposite of the flag in every case.
        EXPECT_EQ(made->isTemplate, c.isTemplate) << c.picture.value;
        EXPECT_EQ(made->isTemplate, !c.picture.isFullColour()) << c.picture.value;
    }
    // A stored copy keeps its own 128 pixels as its single bitmap, with the point width set to the
    // asked 28.
    const TemplatedImage copy = *renderer->image(PanelPicture::image(kColourCopy), 28);
    ASSERT_EQ(copy.bitmaps.size(), 1u) << "the copy's own pixels";
    EXPECT_EQ(copy.bitmap(2).width(), 128);
    EXPECT_DOUBLE_EQ(copy.bitmap(2).pointWidth(), 28);
}

TEST_F(CustomIconRendererTest, EveryPictureIsMadeOncePerPointSize) {
    const PanelPicture star = PanelPicture::symbol("star.fill");
    // The second call is answered from the cache with an equal image. Keys are per point size, so
    // 28 has no entry yet.
    EXPECT_EQ(renderer->image(star, 22), renderer->image(star, 22));
    EXPECT_TRUE(renderer->hasImage(star, 22));
    EXPECT_FALSE(renderer->hasImage(star, 28)) << "another size, another entry";

    // At no size, a symbol or emoji comes without bitmaps, and is kept all the same.
    for (double size : {0.0, -4.0}) {
        const std::optional<TemplatedImage> empty = renderer->image(star, size);
        ASSERT_TRUE(empty) << size;
        EXPECT_TRUE(empty->bitmaps.empty()) << size;
        EXPECT_TRUE(empty->bitmap(2).isEmpty()) << size;
        EXPECT_TRUE(renderer->hasImage(star, size)) << size;
    }
    // -0.0 equals 0.0 and so hits the 0.0 entry. NaN is found again although NaN compares unequal
    // to itself. The next double above 22 is a separate key.
    EXPECT_TRUE(renderer->hasImage(star, -0.0)) << "+0 and -0 are one key";
    const double nan = std::numeric_limits<double>::quiet_NaN();
    ASSERT_TRUE(renderer->image(star, nan));
    EXPECT_TRUE(renderer->hasImage(star, nan)) << "not a number is one key too";
    EXPECT_FALSE(renderer->hasImage(star, std::nextafter(22.0, 23.0)));

    // An unknown symbol gives no image and leaves no entry. The app-icon and captured-glyph
    // pictures are not drawn by this renderer.
    EXPECT_FALSE(renderer->image(PanelPicture::symbol("no.such.symbol"), 22));
    EXPECT_FALSE(renderer->hasImage(PanelPicture::symbol("no.such.symbol"), 22)) << "none is not kept";
    EXPECT_FALSE(renderer->symbolExists(""));
    EXPECT_FALSE(renderer->image(PanelPicture::appIcon(), 22));
    EXPECT_FALSE(renderer->image(PanelPicture::capturedGlyph(), 22));
}

TEST_F(CustomIconRendererTest, StoredCopiesAreReadOnceAndOnlyByTheirOwnNames) {
    store("x.png", 128);
    // "x.png" is not in the store's name format, so it is refused before any read.
    EXPECT_FALSE(renderer->image(PanelPicture::image("x.png"), 22));
    EXPECT_FALSE(renderer->storedImage("x.png"));
    EXPECT_TRUE(reads.empty()) << "a foreign name is never read";

    EXPECT_FALSE(renderer->storedImage(kColourCopy)) << "not written yet";
    store(kColourCopy, 128);
    // The first lookup found no file, and that miss is remembered: writing the copy later does not
    // help, and reads holds one entry.
    EXPECT_FALSE(renderer->storedImage(kColourCopy)) << "a missing copy is remembered";
    EXPECT_EQ(reads, (std::vector<std::string>{kColourCopy}));

    // forget clears the remembered miss. The copy is then read once and drawn at both 22 and 28
    // from that one read.
    renderer->forget(kColourCopy);
    ASSERT_TRUE(renderer->image(PanelPicture::image(kColourCopy), 22));
    ASSERT_TRUE(renderer->image(PanelPicture::image(kColourCopy), 28));
    EXPECT_EQ(reads.size(), 2u) << "read once for both sizes";

    store(kOtherCopy, 64);
    ASSERT_TRUE(renderer->image(PanelPicture::image(kOtherCopy), 22));
    // forget drops every size of this name and nothing of kOtherCopy. The reads reach 4: the miss,
    // the first real read, kOtherCopy, and this re-read.
    renderer->forget(kColourCopy);
    EXPECT_FALSE(renderer->hasImage(PanelPicture::image(kColourCopy), 22));
    EXPECT_FALSE(renderer->hasImage(PanelPicture::image(kColourCopy), 28));
    EXPECT_TRUE(renderer->hasImage(PanelPicture::image(kOtherCopy), 22)) << "only that name";
    ASSERT_TRUE(renderer->image(PanelPicture::image(kColourCopy), 22));
    EXPECT_EQ(reads.size(), 4u) << "read again after the store wrote it anew";

    // markMissing makes the name answer none from now on, with no read and no cached image.
    renderer->markMissing({kColourCopy});
    EXPECT_FALSE(renderer->hasImage(PanelPicture::image(kColourCopy), 22));
    EXPECT_FALSE(renderer->image(PanelPicture::image(kColourCopy), 22));
    EXPECT_FALSE(renderer->storedImage(kColourCopy));
    EXPECT_EQ(reads.size(), 4u) << "a deleted copy answers none without a read";
}

// lightbulb.fill exists only from macOS 26 on the simulated Mac. On 15 the caption says so and the
// picture falls back to a non-symbol kind.
TEST_F(CustomIconRendererTest, ASymbolOfALaterMacOSIsUnavailableOnAnEarlierOne) {
    for (int major : {15, 26}) {
        world = build(WorldBuilder().version(major));
        make(world->platform().screens);
        PanelPictureRules::Input input{.osVersion = OSVersionFlags(world->version())};
        input.icon = IconChoice{IconChoice::Kind::symbol, "lightbulb.fill"};
        input.symbolExists = renderer->symbolExists("lightbulb.fill");
        const bool available = major >= 26;
        EXPECT_EQ(PanelPictureRules::caption(input),
                  available ? PanelPictureCaption::none : PanelPictureCaption::symbolUnavailable)
            << major;
        EXPECT_EQ(PanelPictureRules::picture(input).kind == PanelPicture::Kind::symbol, available) << major;
    }
}

}  // namespace custom_icon_renderer_test
}  // namespace
}  // namespace ombrix
