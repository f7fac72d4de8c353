// The panel's cells over the provider of captured pictures: a cell shows its icon's captured glyph,
// else the owner's bundle glyph (while Screen Recording is allowed), else the app's icon.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panel_model_fixture.h"
#include "pictures/captured_image_provider.h"

namespace ombrix {
namespace {
namespace panel_cell_pictures_test {

using Cell = PanelViewModel::Cell;
using BarTone = GlyphExtractor::BarTone;

// The id of the single app whose one item becomes the panel's cell.
constexpr const char* kCellPicturesOwner = "com.example.a";

// A solid image of width × height pixels at `scale`; for example 40 × 32 at scale 2 is 20 × 16
// points.
Image cellPicturesInk(int width, int height, double scale, Rgba8 colour) {
    Image image = *Image::create(width, height, scale).image;
    image.fill(colour);
    return image;
}

class PanelCellPicturesTest : public PanelModelTest {
protected:
    // none stores nothing; mask is a black template glyph; coloured is a red glyph that is not a
    // template and has a dark bar tone.
    enum class Glyph { none, mask, coloured };

    // A world whose hidden app shows one icon, with the panel drawing from a provider of captured
    // pictures.
    void makePicturedModel(OSVersion version = {26, 4}) {
        cache = std::make_shared<ItemImageCache>(std::nullopt);
        // The provider reads bundleGlyph and screenRecording through these lambdas each time it
        // asks, so each case's values apply; the same provider serves as both images and
        // capturedImages.
        adjustServices = [this](PanelViewModel::Services& services) {
            CapturedImageProvider::Services pictures;
            pictures.bundleGlyph = [this](const MenuBarItem&) { return bundleGlyph; };
            pictures.screenRecordingAllowed = [this] { return screenRecording; };
            images = std::make_shared<CapturedImageProvider>(
                cache, catalog, std::make_shared<AppIconImageProvider>(world->platform().workspace),
                std::move(pictures));
            services.images = images;
            services.capturedImages = images;
        };
        makeModel(version, WorldBuilder().display(1000, 800).app(
                               AppBuilder(kCellPicturesOwner, "A").agent().items(1)));
        // Hiding the app makes its item appear as a panel cell.
        preferences->setHiddenOwnerIDs({kCellPicturesOwner});
        publish({item(kCellPicturesOwner)});
    }
    // Stores a glyph of the app's icon, captured at `at` (20 × 16 pt), and tells the views.
    void capture(Glyph kind, Date at) {
        if (kind == Glyph::none) {
            return;
        }
        const MenuBarItem icon = item(kCellPicturesOwner);
        CachedGlyph glyph;
        glyph.image =
            cellPicturesInk(40, 32, 2, kind == Glyph::mask ? Rgba8{0, 0, 0, 255} : Rgba8{200, 40, 40, 255});
        glyph.scale = 2;
        glyph.isTemplate = kind == Glyph::mask;
        glyph.capturedAt = at;
        // The fingerprint is made from the owner's current item count, one here; the layout-change
        // test breaks the match by publishing a second item.
        glyph.fingerprint = GlyphFingerprint::make(static_cast<int>(catalog->itemCount(icon)), std::nullopt);
        if (kind == Glyph::coloured) {
            glyph.barTone = BarTone::dark;
        }
        cache->store(glyph, icon.id);
        // Raising the revision rebuilds the panel only a turn later, so the run loop must go idle
        // before cells are read.
        images->raiseRevision();
        runUntilIdle();
    }
    const Cell& onlyCell() const {
        // Flags any case that yields other than one cell; at(0) still throws when there are none.
        EXPECT_EQ(model->orderedCells().size(), 1u);
        return model->orderedCells().at(0);
    }

    std::shared_ptr<ItemImageCache> cache;
    std::shared_ptr<CapturedImageProvider> images;
    // The owner's bundle glyph: 16 × 14 pt.
    std::optional<BundleGlyph> bundleGlyph;
    bool screenRecording = true;
    const Date capturedAt = Date::fromTimeIntervalSince1970(1'768'478'400);
};

TEST_F(PanelCellPicturesTest, ACellShowsItsCapturedGlyphElseTheBundleGlyphElseTheAppIcon) {
    const struct {
        const char* name;
        Glyph glyph;
        bool bundle;
        bool screenRecording;
        PanelIconSource source;
        bool isTemplate;
        std::optional<BarTone> barTone;
        Size size;
        // The picture rules' facts.
        bool hasCapturedGlyph;
        bool hasBundlePicture;
    } cases[] = {
        {"a coloured glyph keeps its bar's tone", Glyph::coloured, true, true, PanelIconSource::menuBarIcon,
         false, BarTone::dark, Size{20, 16}, true, false},
        {"a mask glyph is drawn in the text colour", Glyph::mask, false, false, PanelIconSource::menuBarIcon,
         true, std::nullopt, Size{20, 16}, true, false},
        {"no glyph: the bundle glyph, a mask", Glyph::none, true, true, PanelIconSource::menuBarIcon, true,
         std::nullopt, Size{16, 14}, false, true},
        {"no glyph and no Screen Recording: the app icon", Glyph::none, true, false,
         PanelIconSource::menuBarIcon, false, std::nullopt, Size{22, 22}, false, false},
        {"nothing pictured: the app icon", Glyph::none, false, true, PanelIconSource::menuBarIcon, false,
         std::nullopt, Size{22, 22}, false, false},
        {"app icons chosen over a glyph", Glyph::coloured, false, true, PanelIconSource::appIcon, false,
         std::nullopt, Size{22, 22}, true, false},
    };
    for (const auto& c : cases) {
        screenRecording = c.screenRecording;
        bundleGlyph.reset();
        if (c.bundle) {
            // 32 × 28 pixels at scale 2 gives the 16 × 14 pt bundle glyph.
            bundleGlyph = BundleGlyph{cellPicturesInk(32, 28, 2, Rgba8{0, 0, 0, 255}), 2, capturedAt};
        }
        // The model is rebuilt for each case so no cell state carries over.
        makePicturedModel();
        preferences->setPanelIconSource(c.source);
        capture(c.glyph, capturedAt);
        const Cell& cell = onlyCell();
        EXPECT_EQ(cell.isTemplateImage, c.isTemplate) << c.name;
        EXPECT_EQ(cell.glyphBarTone, c.barTone) << c.name;
        EXPECT_EQ(cell.imageSize, c.size) << c.name;
        const PanelPictureRules::Input input = model->pictureInput(cell.item, std::nullopt);
        EXPECT_EQ(input.hasCapturedGlyph, c.hasCapturedGlyph) << c.name;
        EXPECT_EQ(input.hasBundlePicture, c.hasBundlePicture) << c.name;
        EXPECT_EQ(input.screenRecordingGranted, c.screenRecording) << c.name;
    }
}

TEST_F(PanelCellPicturesTest, AGlyphOfAnIndexKeyedIconWhoseLayoutChangedIsNoLongerItsPicture) {
    makePicturedModel();
    capture(Glyph::coloured, capturedAt);
    EXPECT_EQ(onlyCell().imageSize, (Size{20, 16}));
    // The app adds a second icon: index 0 may now name the other one.
    publish({item(kCellPicturesOwner), item(kCellPicturesOwner, 1, 200.0)});
    ASSERT_EQ(model->orderedCells().size(), 2u);
    for (const Cell& cell : model->orderedCells()) {
        EXPECT_EQ(cell.imageSize, (Size{22, 22})) << cell.id.description();
        EXPECT_FALSE(cell.glyphBarTone) << cell.id.description();
    }
}

TEST_F(PanelCellPicturesTest, TheDotShowsOnACapturedPictureOnlyWhenTheBadgeChangedSinceTheCapture) {
    // The badge changes 60 s after the capture; the second case captures 61 s after, once the
    // badge has already changed.
    const Date badgeChange = capturedAt + seconds(60);
    const struct {
        const char* name;
        Glyph glyph;
        Date captured;
        bool showsCellDots;
        bool dot;
    } cases[] = {
        {"captured before the badge changed", Glyph::coloured, capturedAt, true, true},
        {"captured after: the picture shows the badge", Glyph::coloured, badgeChange + seconds(1), true,
         false},
        {"captured before, dots off", Glyph::coloured, capturedAt, false, false},
        {"no glyph: the setting alone", Glyph::none, capturedAt, true, true},
    };
    for (const auto& c : cases) {
        makePicturedModel();
        preferences->editPanelConfig([&](PanelConfig& config) {
            NotificationSettings settings;
            settings.showsCellDots = c.showsCellDots;
            config.notifications = settings;
        });
        capture(c.glyph, c.captured);
        notifications->setState(kCellPicturesOwner,
                                OwnerNotificationState{DockBadge{2, false}, badgeChange, std::nullopt});
        runUntilIdle();
        // Every case has a notification; only the dot differs.
        EXPECT_TRUE(onlyCell().hasNotification) << c.name;
        EXPECT_EQ(onlyCell().showsNotificationDot, c.dot) << c.name;
    }
}

TEST_F(PanelCellPicturesTest, NewPicturesRebuildThePanelOnceATurnLater) {
    makePicturedModel();
    const int64_t before = model->observationGeneration();
    images->raiseRevision();
    // The rebuild is not done inside raiseRevision; one idle run raises the generation by exactly
    // one.
    EXPECT_EQ(model->observationGeneration(), before) << "not inline";
    runUntilIdle();
    EXPECT_EQ(model->observationGeneration(), before + 1);
}

TEST_F(PanelCellPicturesTest, ASystemItemShowsItsCapturedPictureInPlaceOfItsTileUnlessAppIconsAreChosen) {
    for (PanelIconSource source : {PanelIconSource::menuBarIcon, PanelIconSource::appIcon}) {
        // From 26.6 on the person may hide Sound.
        makePicturedModel({26, 6});
        // Clearing the hidden owners leaves the hidden Sound item as the only cell.
        preferences->setHiddenOwnerIDs({});
        preferences->setPanelIconSource(source);
        const MenuBarItem sound = publishHiddenSound();
        CachedGlyph glyph;
        glyph.image = cellPicturesInk(40, 32, 2, Rgba8{0, 0, 0, 255});
        glyph.scale = 2;
        glyph.isTemplate = true;
        glyph.capturedAt = capturedAt;
        // The glyph is stored under Sound's item id without a fingerprint.
        cache->store(glyph, sound.id);
        images->raiseRevision();
        runUntilIdle();
        const Cell& cell = onlyCell();
        EXPECT_EQ(cell.ownerID, "system:sound");
        // With menu bar icons the captured picture replaces Sound's tile; with app icons the 22 ×
        // 22 tile stays.
        if (source == PanelIconSource::menuBarIcon) {
            EXPECT_FALSE(cell.tile);
            EXPECT_TRUE(cell.isTemplateImage);
            EXPECT_EQ(cell.imageSize, (Size{20, 16}));
        } else {
            EXPECT_EQ(cell.tile, SystemItemTile::tile("system:sound"));
            EXPECT_FALSE(cell.isTemplateImage);
            EXPECT_EQ(cell.imageSize, (Size{22, 22}));
        }
    }
}

TEST_F(PanelCellPicturesTest, ASymbolCellIsDrawnFromTheBitmapOfItsScreensScale) {
    // A 1× and a 2× screen side by side: the symbol is drawn once for both, and the panel takes the
    // bitmap of the scale it draws at.
    for (double scale : {1.0, 2.0}) {
        // services.scale picks which bitmap the panel takes from the symbol drawn for both
        // screens.
        adjustServices = [scale](PanelViewModel::Services& services) { services.scale = scale; };
        makeModel({26, 4}, WorldBuilder()
                               .display(1000, 800, 1)
                               .display(1000, 800, 2, std::nullopt, Point{1000, 0})
                               .app(AppBuilder(kCellPicturesOwner, "A").agent().items(1)));
        preferences->setHiddenOwnerIDs({kCellPicturesOwner});
        preferences->editPanelConfig([](PanelConfig& config) {
            config.appOverrides[kCellPicturesOwner].icon = IconChoice{IconChoice::Kind::symbol, "photo"};
        });
        publish({item(kCellPicturesOwner)});
        const Cell& cell = onlyCell();
        EXPECT_TRUE(cell.isTemplateImage) << scale;
        EXPECT_EQ(cell.imageSize, (Size{22, 22})) << scale;
        // 22 points at the chosen scale: 22 pixels wide at 1× and 44 at 2×.
        EXPECT_EQ(cell.image.width(), static_cast<int>(22 * scale)) << scale;
        EXPECT_DOUBLE_EQ(cell.image.scale(), scale) << scale;
    }
}

}  // namespace panel_cell_pictures_test
}  // namespace
}  // namespace ombrix
