/*
 * Tests a provider that takes a curated owner's status icon from that owner's app bundle. It
 * checks the bundle's code signature against a pinned identifier and team, copies the bundle into
 * a private temporary folder, and accepts only a drawn, monochrome template image. The fixture
 * builds a simulated world with one signed app and sets the bundle's image resource. It then makes
 * the provider from the catalog and the platform services, counts the provider's change
 * notifications, starts it, and publishes a reading so the owner is seen. The cases cover each
 * status line, lookup per owner in any letter case, retry timing, and the preparation rules on
 * their own.
 */
#include "pictures/bundle_glyph_provider.h"

#include <gtest/gtest.h>

#include "support/catalog/catalog_fixture.h"

namespace ombrix {
namespace {
namespace bundle_glyph_provider_test {

using testing::AppBuilder;
using testing::catalogItem;
using testing::reading;
using testing::WorldBuilder;

// The curated owner's identifier, its pinned signing team, its bundle path and the resource name.
// Every case reads through these.
constexpr const char* kLauncher = "com.setapp.DesktopClient.SetappLauncher";
constexpr const char* kLauncherTeam = "MEHY5QF425";
constexpr const char* kLauncherPath = "/Applications/SetappLauncher.app";
constexpr const char* kResource = "status-icon";

// A `width` × `height` block of `colour` inside a clear canvas of `canvas` pixels square.
Image drawing(int canvas, int width, int height, Rgba8 colour) {
    Image image = *Image::create(canvas, canvas).image;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.setPixel(x + 2, y + 2, colour);
        }
    }
    return image;
}

BundleImageRepresentation representationOf(Image image) {
    return BundleImageRepresentation{image.width(), image.height(), std::move(image)};
}

// Every representation gets the same nominal size in points, so a 44-pixel image in a 22-point
// resource is drawn at scale 2.
BundleImageResource resourceOf(std::vector<Image> images, double points = 22) {
    BundleImageResource resource{points, points, {}};
    for (Image& image : images) {
        resource.representations.push_back(representationOf(std::move(image)));
    }
    return resource;
}

// Keeps the owner's identifier but names a different team, so only the team check fails the pin.
SimSignatureSpec otherTeam() {
    SimSignatureSpec signature;
    signature.identifier = kLauncher;
    signature.team = "OTHERTEAM1";
    return signature;
}

// Opaque black passes as monochrome ink, while the opaque coloured value makes an otherwise
// identical drawing fail that rule.
const Rgba8 kGlyphInk{0, 0, 0, 255};
const Rgba8 kColour{230, 30, 30, 255};

class BundleGlyphProviderTest : public testing::CatalogTest {
protected:
    // `arrange` runs after the default world and resource are set, so a case can replace either
    // before the provider is made. The final publish(1) lets the provider see the owner and do its
    // first read. The subscription stays in `changes` so notifications keep counting.
    void make(const std::function<void()>& arrange = {}) {
        build(WorldBuilder().app(AppBuilder(kLauncher, "SetappLauncher").signedBy(kLauncher, kLauncherTeam)));
        world->setBundleImageResource(kLauncherPath, kResource, resourceOf({drawing(44, 32, 28, kGlyphInk)}));
        if (arrange) {
            arrange();
        }
        const Platform platform = world->platform();
        provider = BundleGlyphProvider::make(
            catalog, {platform.fileManager, platform.fileSystem, platform.bundles, platform.codeSignatures});
        changed = 0;
        changes = provider->addChangeObserver([this] { ++changed; });
        provider->start();
        publish(1);
    }
    // A reading with `count` items of the curated owner.
    void publish(int count) {
        std::vector<MenuBarItem> items;
        for (int i = 0; i < count; ++i) {
            items.push_back(launcherItem(i));
        }
        readings->script.push_back(reading(std::move(items)));
        catalog->requestScan("test", false);
        runUntilIdle();
    }
    // Items of the owner are placed 30 apart from x 100. Each carries the bundle path the provider
    // reads from.
    MenuBarItem launcherItem(int index = 0) const {
        MenuBarItem item = catalogItem(kLauncher, *world->pidOf(kLauncher), index, 100.0 + index * 30);
        item.owner.bundlePath = kLauncherPath;
        return item;
    }
    std::string base() const {
        return world->temporaryDirectory() + "/" + BundleGlyphProvider::kPrivateFolderName;
    }
    // The per-read folders left behind.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> left;
        for (const std::string& folder : world->folders()) {
            if (folder.starts_with(base() + "/")) {
                left.push_back(folder);
            }
        }
        return left;
    }

    std::shared_ptr<BundleGlyphProvider> provider;
    Subscription changes;
    int changed = 0;
};

// A 32 × 28 px block at scale 2 (44 px for 22 pt) gives 16×14 pt, and 33 px gives 16.5 pt. Of two
// 44 px representations, the first (black) is used, even though the second is coloured. In a
// failing case there is no glyph, revision 0 and no change notification. Loading gives revision 1
// and one notification. No case leaves a per-read folder behind.
TEST_F(BundleGlyphProviderTest, EveryReadEndsInAStatusAndLeavesNoCopyBehind) {
    const std::string line = std::string(kLauncher) + ": ";
    struct Case {
        std::string name;
        std::function<void(SimWorld& world, const std::string& base)> arrange;
        std::string status;
    };
    const std::vector<Case> cases = {
        {"a 32 × 28 glyph at 44 px for 22 pt", nullptr, "loaded 16×14 pt"},
        {"a 33 × 28 glyph",
         [](SimWorld& world, const std::string& /*base*/) {
             world.setBundleImageResource(kLauncherPath, kResource,
                                          resourceOf({drawing(44, 33, 28, kGlyphInk)}));
         },
         "loaded 16.5×14 pt"},
        {"the first of two widest representations",
         [](SimWorld& world, const std::string& /*base*/) {
             world.setBundleImageResource(
                 kLauncherPath, kResource,
                 resourceOf({drawing(22, 4, 4, kColour), drawing(44, 32, 28, kGlyphInk),
                             drawing(44, 32, 28, kColour)}));
         },
         "loaded 16×14 pt"},
        {"no such resource",
         [](SimWorld& world, const std::string& /*base*/) {
             world.setBundleImageResource(kLauncherPath, kResource, {});
         },
         "resource missing"},
        {"a representation without pixels",
         [](SimWorld& world, const std::string& /*base*/) {
             world.setBundleImageResource(kLauncherPath, kResource, {22, 22, {{44, 44, std::nullopt}}});
         },
         "resource missing"},
        {"fully transparent",
         [](SimWorld& world, const std::string& /*base*/) {
             world.setBundleImageResource(kLauncherPath, kResource,
                                          resourceOf({*Image::create(44, 44).image}));
         },
         "empty, not used"},
        {"coloured",
         [](SimWorld& world, const std::string& /*base*/) {
             world.setBundleImageResource(kLauncherPath, kResource,
                                          resourceOf({drawing(44, 32, 28, kColour)}));
         },
         "not monochrome, not used"},
        {"signed by another team",
         [](SimWorld& world, const std::string& /*base*/) {
             world.setBundleSignature(kLauncherPath, otherTeam());
         },
         "signature does not match the pin, not used"},
        {"changed between the two checks",
         [](SimWorld& world, const std::string& /*base*/) {
             // With one signature check left, the first check passes and the second fails, so a
             // bundle that changes between the two checks is rejected.
             world.setBundleSignatureChecksLeft(kLauncherPath, 1);
         },
         "signature does not match the pin, not used"},
        {"a private base open to others",
         [](SimWorld& world, const std::string& base) { world.placeFolder(base, 501, 0755); },
         "bundle could not be copied, not used"},
        {"a private base of another user",
         [](SimWorld& world, const std::string& base) { world.placeFolder(base, 502, 0700); },
         "bundle could not be copied, not used"},
        {"a private base that is a link",
         [](SimWorld& world, const std::string& base) { world.placeSymbolicLink(base, "/tmp"); },
         "bundle could not be copied, not used"},
        {"a copy that fails",
         [](SimWorld& world, const std::string& /*base*/) { world.setCopyFailure(ENOSPC); },
         "bundle could not be copied, not used"},
    };
    for (const Case& c : cases) {
        // make rebuilds the world and the provider each time, so no state carries over between
        // cases.
        make([&] {
            if (c.arrange) {
                c.arrange(*world, base());
            }
        });
        EXPECT_EQ(provider->statusLines(), std::vector<std::string>{line + c.status}) << c.name;
        const bool loaded = c.status.starts_with("loaded");
        EXPECT_EQ(provider->glyph(launcherItem()).has_value(), loaded) << c.name;
        EXPECT_EQ(provider->revision(), loaded ? 1 : 0) << c.name;
        EXPECT_EQ(changed, loaded ? 1 : 0) << c.name;
        EXPECT_TRUE(leftovers().empty()) << c.name;
    }
}

TEST_F(BundleGlyphProviderTest, TheGlyphIsATemplateMaskFoundInAnyLetterCaseOncePerOwner) {
    make();
    // Two items of one owner in a single reading still raise only one change.
    publish(2);  // two items of the owner in one reading: still the one glyph
    EXPECT_EQ(changed, 1);
    MenuBarItem shouted = launcherItem();
    // Looking the glyph up with the bundle ID in capitals must still find it.
    shouted.owner.bundleID = "COM.SETAPP.DESKTOPCLIENT.SETAPPLAUNCHER";
    const std::optional<BundleGlyph> glyph = provider->glyph(shouted);
    ASSERT_TRUE(glyph.has_value());
    EXPECT_EQ(glyph->scale, 2);
    EXPECT_EQ(glyph->image.width(), 32);
    // The mask is cut to the drawn block. So pixel (0, 0) is ink, though the block was drawn 2 px
    // in from the canvas edge, and the width is 32, not 44.
    EXPECT_EQ(glyph->image.pixel(0, 0), (Rgba8{0, 0, 0, 255}));
    MenuBarItem other = launcherItem();
    other.owner.bundleID = "com.example.other";
    EXPECT_FALSE(provider->glyph(other).has_value());
}

// A failed signature check is retried only once kRetryAge has passed: one second short still gives
// no glyph. A missing resource is never read again, even after twice that age and with the
// resource restored.
TEST_F(BundleGlyphProviderTest, AFailedCheckIsRetriedAfterTenMinutesAndAMissingResourceNever) {
    make([this] { world->setBundleSignature(kLauncherPath, otherTeam()); });
    SimSignatureSpec pinned;
    pinned.identifier = kLauncher;
    pinned.team = kLauncherTeam;
    world->setBundleSignature(kLauncherPath, pinned);
    advance(BundleGlyphProvider::kRetryAge - std::chrono::seconds(1));
    publish(1);
    EXPECT_FALSE(provider->glyph(launcherItem()).has_value());
    advance(std::chrono::seconds(1));
    publish(1);
    EXPECT_TRUE(provider->glyph(launcherItem()).has_value());

    make([this] { world->setBundleImageResource(kLauncherPath, kResource, {}); });
    ASSERT_EQ(provider->statusLines(),
              std::vector<std::string>{std::string(kLauncher) + ": resource missing"});
    world->setBundleImageResource(kLauncherPath, kResource, resourceOf({drawing(44, 32, 28, kGlyphInk)}));
    advance(BundleGlyphProvider::kRetryAge * 2);
    publish(1);
    EXPECT_FALSE(provider->glyph(launcherItem()).has_value());
}

TEST(BundleGlyphRulesTest, OnlyADrawnMonochromeTemplateIsPrepared) {
    const GlyphBitmap ink = *GlyphBitmap::fromImage(drawing(10, 4, 3, kGlyphInk));
    // Without the template flag, prepare fails as notTemplate.
    EXPECT_EQ(BundleGlyphRules::prepare(ink, false, 2),
              (std::variant<BundleGlyphRules::Prepared, BundleGlyphRules::Failure>(
                  BundleGlyphRules::Failure::notTemplate)));
    // With the flag set and a last argument of 0.5, the result has scale 1. The mask is 4 wide,
    // cut from the 10-pixel canvas down to the block.
    const auto prepared = BundleGlyphRules::prepare(ink, true, 0.5);
    ASSERT_TRUE(std::holds_alternative<BundleGlyphRules::Prepared>(prepared));
    EXPECT_EQ(std::get<BundleGlyphRules::Prepared>(prepared).scale, 1);
    EXPECT_EQ(std::get<BundleGlyphRules::Prepared>(prepared).mask.width, 4);
    // The failure's raw value with ", not used" appended forms the provider's status line.
    EXPECT_EQ(BundleGlyphRules::rawValue(BundleGlyphRules::Failure::notTemplate) + ", not used",
              "not a template, not used");
}

}  // namespace bundle_glyph_provider_test
}  // namespace
}  // namespace ombrix
