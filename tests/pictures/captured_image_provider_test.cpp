/*
 * Tests CapturedImageProvider, which draws glyphs from a shared ItemImageCache as pictures fitted
 * to a point size, uses a bundle glyph only while screen recording is allowed, and otherwise
 * returns the app icon from an AppIconImageProvider. The fixture builds a catalog world, then
 * wires the provider to a fresh cache, the fallback and two service callbacks that read fixture
 * fields on every call. Tests publish a layout through the catalog before relying on it, because
 * index-keyed glyphs are shown only while their stored fingerprint still matches that layout.
 * Separate tests cover the size fitting and the capture source chosen for each OS version.
 */
#include "pictures/captured_image_provider.h"

#include <string>

#include <gtest/gtest.h>

#include "pictures/capture_source.h"
#include "support/catalog/catalog_fixture.h"

namespace ombrix {
namespace {
namespace captured_image_provider_test {

using testing::catalogItem;
using testing::reading;

// Makes an opaque black picture of the given pixel size and scale, dereferencing the creation
// result unchecked; point sizes follow as pixels over scale, so 40 × 32 at scale 2 is 20 × 16 pt.
Image inked(int width, int height, double scale) {
    Image image = *Image::create(width, height, scale).image;
    image.fill(Rgba8{0, 0, 0, 255});
    return image;
}

// Builds a cache entry marked as a template; capturedAt is what the provider compares to decide
// whether to draw again, and the fingerprint is what lets an index-keyed entry be shown against
// the current layout.
CachedGlyph capturedGlyph(Image image, Date at, std::optional<GlyphFingerprint> fingerprint) {
    CachedGlyph glyph;
    // The scale is read before the image is moved into the glyph.
    glyph.scale = image.scale();
    glyph.image = std::move(image);
    glyph.isTemplate = true;
    glyph.capturedAt = at;
    glyph.fingerprint = fingerprint;
    return glyph;
}

class CapturedImageProviderTest : public testing::CatalogTest {
protected:
    // Every fixture test calls this first, since build() creates the world and catalog the
    // provider reads. The service lambdas capture this, so a test that changes bundleOwner,
    // bundleGlyph or screenRecording affects the next provider call without a rebuild.
    void make() {
        build(testing::WorldBuilder());
        cache = std::make_shared<ItemImageCache>(std::nullopt);
        fallback = std::make_shared<AppIconImageProvider>(world->platform().workspace);
        CapturedImageProvider::Services services;
        // Only items whose owner's bundle ID equals bundleOwner get the fixture's bundle glyph;
        // all others get none.
        services.bundleGlyph = [this](const MenuBarItem& item) -> std::optional<BundleGlyph> {
            if (item.owner.bundleID == bundleOwner) {
                return bundleGlyph;
            }
            return std::nullopt;
        };
        services.screenRecordingAllowed = [this] { return screenRecording; };
        provider = std::make_unique<CapturedImageProvider>(cache, catalog, fallback, services);
    }
    // Queues one scripted reading, asks the catalog for a scan and runs until idle, so the layout
    // is in place before the next assertion.
    void publish(std::vector<MenuBarItem> items) {
        readings->script.push_back(reading(std::move(items)));
        catalog->requestScan("test", false);
        runUntilIdle();
    }
    // Items of one app sit 30 pt apart from x = 100, so index 2 is at 160; every appFrame is 22 ×
    // 24, the size a GlyphFingerprint{2, 22, 24} records.
    MenuBarItem itemOf(const std::string& bundleID, pid_t pid, int64_t index, std::string discriminator) {
        MenuBarItem item = catalogItem(bundleID, pid, index, 100.0 + 30 * static_cast<double>(index));
        item.id.discriminator = std::move(discriminator);
        item.appFrame = Rect(100, 0, 22, 24);
        return item;
    }

    std::shared_ptr<ItemImageCache> cache;
    std::shared_ptr<AppIconImageProvider> fallback;
    std::unique_ptr<CapturedImageProvider> provider;
    std::string bundleOwner = "com.curated";
    // 32 × 28 px at scale 2 is 16 × 14 pt, which already fits 16 pt, so the bundle test expects
    // exactly that size.
    BundleGlyph bundleGlyph{inked(32, 28, 2), 2, Date::fromTimeIntervalSince1970(5)};
    bool screenRecording = true;
    // Tests add whole seconds to this to make a glyph newer than the one stored before it.
    const Date capturedAt = Date::fromTimeIntervalSince1970(1'768'478'400);
};

TEST(CapturedImageProviderFitTest, PicturesShrinkToThePointSizeAndNeverGrow) {
    struct Case {
        int width, height;
        double scale, pointSize;
        Size expected;
    };
    // Fit traces: 40 × 32 at scale 2 is 20 × 16 pt and already fits 16 pt tall; 80 × 16 at scale 2
    // is 40 × 8 pt, shrunk by 25.6 / 40 = 0.64 to 25.6 × 5.12; 16 × 16 at scale 2 is 8 × 8 pt and
    // stays that small.
    const std::vector<Case> cases = {
        {40, 32, 2, 16, Size{20, 16}},
        {80, 16, 2, 16, Size{25.6, 5.12}},  // the width bound of 1.6 × the point size wins
        {16, 16, 2, 18, Size{8, 8}},        // never enlarged
        {16, 16, 0.5, 18, Size{16, 16}},    // a scale under 1 counts as 1
        {0, 16, 2, 18, Size{18, 18}},       // nothing to fit: a square of the point size
        {0, 16, 2, 0.5, Size{1, 1}},        // and at least 1 pt
    };
    for (const Case& c : cases) {
        const Size fitted = CapturedImageProvider::fittedSize(c.width, c.height, c.scale, c.pointSize);
        EXPECT_NEAR(fitted.width, c.expected.width, 1e-9)
            << c.width << "×" << c.height << " @" << c.pointSize;
        EXPECT_NEAR(fitted.height, c.expected.height, 1e-9)
            << c.width << "×" << c.height << " @" << c.pointSize;
    }
}

// Versions 15 and 26 both picture through status windows and differ only in the flag; version 27
// uses the menu bar window.
TEST(CaptureSourceTest, TheMacOSVersionChoosesHowIconsArePictured) {
    EXPECT_EQ(CaptureSource::of(OSVersionFlags(OSVersion{15, 0, 0})), CaptureSource::statusWindows(true));
    EXPECT_EQ(CaptureSource::of(OSVersionFlags(OSVersion{26, 0, 0})), CaptureSource::statusWindows(false));
    EXPECT_EQ(CaptureSource::of(OSVersionFlags(OSVersion{27, 0, 0})), CaptureSource::menubarWindow());
}

TEST_F(CapturedImageProviderTest, AnIndexKeyShowsItsGlyphOnlyWhileTheLayoutStillMatches) {
    make();
    const MenuBarItem first = itemOf("com.app", 501, 0, "idx:0");
    const MenuBarItem second = itemOf("com.app", 501, 1, "idx:1");
    const MenuBarItem named = itemOf("com.app", 501, 2, "id:named");
    // Only the two index-keyed items are published, giving process 501 two items of 22 × 24, which
    // is what the first glyph's fingerprint records.
    publish({first, second});
    cache->store(capturedGlyph(inked(40, 32, 2), capturedAt, GlyphFingerprint{2, 22, 24}), first.id);
    cache->store(capturedGlyph(inked(40, 32, 2), capturedAt, std::nullopt), second.id);
    cache->store(capturedGlyph(inked(40, 32, 2), capturedAt, std::nullopt), named.id);
    runUntilIdle();

    struct Case {
        std::string name;
        MenuBarItem item;
        bool shown;
    };
    // The identifier-keyed item was never published, yet its glyph is shown: only index keys are
    // checked against the layout.
    const std::vector<Case> cases = {
        {"an index key with a matching fingerprint", first, true},
        {"an index key stored without a fingerprint", second, false},
        {"an identifier key needs no fingerprint", named, true},
    };
    for (const Case& c : cases) {
        // capturedImage and hasPicture must agree in every case.
        EXPECT_EQ(provider->capturedImage(c.item, 16).has_value(), c.shown) << c.name;
        EXPECT_EQ(provider->hasPicture(c.item), c.shown) << c.name;
    }
    // A 40 × 32 glyph at scale 2 already fits 16 pt, so it keeps 20 × 16.
    const Image picture = *provider->capturedImage(first, 16);
    EXPECT_DOUBLE_EQ(picture.pointWidth(), 20);
    EXPECT_DOUBLE_EQ(picture.pointHeight(), 16);

    // The app gained an item since the picture: its app icon instead.
    publish({first, second, itemOf("com.app", 501, 2, "idx:2")});
    // A third item raises the process's count to 3, which no longer matches the fingerprint's 2,
    // so the captured picture is withheld and image() gives the fallback's app icon.
    EXPECT_FALSE(provider->capturedImage(first, 16).has_value());
    EXPECT_TRUE(provider->image(first, 16).hasSamePixels(fallback->icon(first, 16)));
}

TEST_F(CapturedImageProviderTest, APictureIsMadeAgainOnlyForANewerGlyph) {
    make();
    const MenuBarItem item = itemOf("com.app", 501, 0, "id:x");
    cache->store(capturedGlyph(inked(40, 32, 2), capturedAt, std::nullopt), item.id);
    const Image first = *provider->capturedImage(item, 16);
    // Equal buffer addresses show that the second call reused the rendered picture instead of
    // drawing it again.
    EXPECT_EQ(provider->capturedImage(item, 16)->bytes().data(), first.bytes().data());
    // A glyph one second newer replaces the picture: 20 × 20 px at scale 2 is 10 pt wide.
    cache->store(capturedGlyph(inked(20, 20, 2), capturedAt + std::chrono::seconds(1), std::nullopt),
                 item.id);
    const Image second = *provider->capturedImage(item, 16);
    EXPECT_EQ(second.width(), 20);
    EXPECT_DOUBLE_EQ(second.pointWidth(), 10);
}

TEST_F(CapturedImageProviderTest, PicturesOfItemsTheCacheDroppedDoNotPileUp) {
    make();
    // Far more items than the cache holds, each pictured once, as months of apps coming and going do.
    const size_t items = 4 * CapturedImageProvider::kRenderedSweepFloor;
    MenuBarItem last;
    for (size_t i = 0; i < items; ++i) {
        last = itemOf("com.app" + std::to_string(i), 600, 0, "id:x");
        const Date at = capturedAt + std::chrono::seconds(static_cast<int64_t>(i));
        cache->store(capturedGlyph(inked(40, 32, 2), at, std::nullopt), last.id);
        // Every stored glyph is pictured, yet the count of rendered pictures stays at or under
        // kRenderedSweepFloor however many items pass through.
        ASSERT_TRUE(provider->capturedImage(last, 16)) << i;
        ASSERT_LE(provider->renderedCount(), CapturedImageProvider::kRenderedSweepFloor) << i;
    }
    // What is still in the cache keeps its picture: made once, then reused.
    const Image made = *provider->capturedImage(last, 16);
    // The most recent item is still cached, so its picture is made once and then reused.
    EXPECT_EQ(provider->capturedImage(last, 16)->bytes().data(), made.bytes().data());
}

TEST_F(CapturedImageProviderTest, BundleGlyphsAreDrawnOnlyWithScreenRecording) {
    make();
    const MenuBarItem curated = itemOf("com.curated", 502, 0, "id:x");
    // The lambda reads screenRecording on each call, so flipping it here changes hasPicture and
    // bundleImage at once.
    for (const bool allowed : {false, true}) {
        screenRecording = allowed;
        EXPECT_EQ(provider->hasPicture(curated), allowed);
        EXPECT_EQ(provider->bundleImage(curated, 16).has_value(), allowed);
    }
    // The loop ends with recording allowed, so image() draws the bundle glyph at its 16 × 14 pt.
    const Image bundle = provider->image(curated, 16);
    EXPECT_DOUBLE_EQ(bundle.pointWidth(), 16);
    EXPECT_DOUBLE_EQ(bundle.pointHeight(), 14);
    // A captured glyph goes before the bundle's.
    cache->store(capturedGlyph(inked(40, 32, 2), capturedAt, std::nullopt), curated.id);
    // Once a captured glyph exists, image() uses it: 20 pt wide rather than the bundle's 16.
    EXPECT_DOUBLE_EQ(provider->image(curated, 16).pointWidth(), 20);
}

TEST_F(CapturedImageProviderTest, ForgetAllFallsBackToFreshAppIconsAndRaisesTheRevisionOnce) {
    make();
    const MenuBarItem item = itemOf("com.app", 501, 0, "id:x");
    cache->store(capturedGlyph(inked(40, 32, 2), capturedAt, std::nullopt), item.id);
    CachedGlyph coloured = capturedGlyph(inked(40, 32, 2), capturedAt, std::nullopt);
    coloured.isTemplate = false;
    coloured.barTone = GlyphExtractor::BarTone::light;
    const MenuBarItem colouredItem = itemOf("com.app", 501, 1, "id:y");
    cache->store(coloured, colouredItem.id);
    // Only the entry stored with a bar tone reports one; the other entry was stored without a
    // tone.
    EXPECT_EQ(provider->barTone(colouredItem), GlyphExtractor::BarTone::light);
    EXPECT_EQ(provider->barTone(item), std::nullopt);
    // Kept so its buffer can be compared with the icon fetched after forgetAll.
    const Image icon = provider->appIcon(item, 16);
    int changes = 0;
    // Reading revision() inside the tracking closure subscribes to it, and each change runs the
    // second closure.
    withObservationTracking([&] { (void)provider->revision(); }, [&] { ++changes; });

    provider->forgetAll();
    runUntilIdle();
    // forgetAll changes revision exactly once, to 1, drops captured pictures and makes appIcon
    // return a newly drawn icon.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(provider->revision(), 1);
    EXPECT_FALSE(provider->capturedImage(item, 16).has_value());
    EXPECT_NE(provider->appIcon(item, 16).bytes().data(), icon.bytes().data());

    // Without any path the generic application icon.
    MenuBarItem pathless = item;
    // With neither a bundle path nor a parent path the owner has no app to take an icon from, so
    // the workspace's generic application icon is used.
    pathless.owner.bundlePath.reset();
    pathless.owner.parentPath.reset();
    EXPECT_TRUE(
        provider->image(pathless, 16).hasSamePixels(world->platform().workspace->genericApplicationIcon()));
}

}  // namespace captured_image_provider_test
}  // namespace
}  // namespace ombrix
