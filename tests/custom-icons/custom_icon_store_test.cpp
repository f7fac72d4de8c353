/*
 * Tests CustomIconStore, which keeps imported pictures as 128-pixel PNG copies in an Icons folder
 * under Application Support. It gives addresses only for names in its own format. An import checks
 * the file's size and kind from its bytes and refuses oversized headers before decoding. It turns
 * the picture upright, fits it centred into the square, names one-colour pictures with "-t", and
 * writes the copy, delivering exactly one result. Tests also cover the open-panel chooser and the
 * pruning of unused copies, which drops them from the shared renderer too.
 */
#include "custom-icons/custom_icon_store.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <variant>
#include <vector>

#include "config/preferences.h"
#include "custom-icons/custom_icon_renderer.h"
#include "custom-icons/personalise_image_rules.h"
#include "picture_files.h"
#include "runtime/files.h"
#include "runtime/png.h"
#include "runtime/user_defaults.h"
#include "sim/sim_world.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace custom_icon_store_test {

using testing::WorldBuilder;
using ImportError = CustomIconStore::ImportError;
using ImportResult = CustomIconStore::ImportResult;

// A name in the store's format; the tests build its expected address.
constexpr const char* kCopy = "0B5F2D1C-0E5A-4B1E-9A0C-2F6B1C9E7D11.png";

class CustomIconStoreTest : public testing::WorldTest {};

TEST_F(CustomIconStoreTest, TheFolderIsIconsInTheProgramsApplicationSupportFolder) {
    // The simulated home folder's Application Support, under which the Icons folder is expected.
    const std::string support = std::string(SimScenario::kHomeFolder) + "/Library/Application Support";
    const struct {
        const char* name;
        std::optional<std::string> identifier;
        bool hasApplicationSupport;
        std::optional<std::string> expected;
    } cases[] = {
        {"its bundle identifier", "com.example.own", true, support + "/com.example.own/Icons"},
        {"no identifier: the program's name", std::nullopt, true, support + "/com.velmorn.ombrix/Icons"},
        {"no Application Support folder", "com.example.own", false, std::nullopt},
    };
    for (const auto& c : cases) {
        auto world = build(WorldBuilder().ownBundleIdentifier(c.identifier));
        world->setHasApplicationSupport(c.hasApplicationSupport);
        const Platform platform = world->platform();
        EXPECT_EQ(CustomIconStore::folderURL(*platform.fileManager, *platform.bundles), c.expected) << c.name;
        const std::optional<std::string> url =
            CustomIconStore::url(kCopy, *platform.fileManager, *platform.bundles);
        // url is the folder plus "/" plus the name, given whether or not the file is there.
        EXPECT_EQ(url, c.expected ? std::optional<std::string>(*c.expected + "/" + kCopy) : std::nullopt)
            << c.name << ": an address whether or not the file exists";
    }
}

TEST_F(CustomIconStoreTest, AForeignNameHasNoAddressEvenWhenSuchAFileLiesThere) {
    auto world = build();
    const Platform platform = world->platform();
    const std::string folder = *CustomIconStore::folderURL(*platform.fileManager, *platform.bundles);
    const std::filesystem::path host = platform.fileSystem->fileSystemRepresentation(folder);
    ASSERT_TRUE(makeFolders(host));
    // A lower-case form of a valid name, a path with "..", and a subfolder path are all refused.
    // The names without "/" are written as files first, so the refusal is not about a missing
    // file.
    for (const std::string name : {"icon.png", "0b5f2d1c-0e5a-4b1e-9a0c-2f6b1c9e7d11.png", "../x.png",
                                   "sub/0B5F2D1C-0E5A-4B1E-9A0C-2F6B1C9E7D11.png"}) {
        if (name.find('/') == std::string::npos) {
            ASSERT_TRUE(writeFileAtomically(host / name, std::span<const uint8_t>()));
        }
        EXPECT_FALSE(CustomIconStore::url(name, *platform.fileManager, *platform.bundles)) << name;
    }
}

// A store over a fresh world, with the renderer it tells and a count of the renderer's reads of copies.
class ImportTest : public testing::WorldTest {
protected:
    // Every test starts from a default world; start can rebuild it with another builder.
    void SetUp() override { start(WorldBuilder()); }

    void start(const WorldBuilder& builder) {
        world = build(builder);
        platform = world->platform();
        // The renderer counts its reads of copies, so the tests can show that a pruned copy is
        // never read again.
        CustomIconRenderer::Services services = CustomIconRenderer::Services::from(platform);
        services.readCopy = [this](const std::filesystem::path& path) {
            ++copyReads;
            return CustomIconRenderer::readPNG(path);
        };
        renderer = std::make_shared<CustomIconRenderer>(std::move(services));
        // The store is made from the platform's services and the same renderer, which it updates
        // when copies go.
        store =
            CustomIconStore::make({platform.openPanels, platform.application, platform.fileManager,
                                   platform.bundles, platform.imageSources, platform.pdfDocuments, renderer});
    }

    std::string folder() const {
        return *CustomIconStore::folderURL(*platform.fileManager, *platform.bundles);
    }
    std::filesystem::path host(const std::string& path) const {
        return platform.fileSystem->fileSystemRepresentation(path);
    }
    // Puts `bytes` at "~/Pictures/<name>" and gives its path.
    std::string place(const std::string& name, const std::string& bytes) {
        const std::string path = platform.fileSystem->homeDirectory() + "/Pictures/" + name;
        EXPECT_TRUE(makeFolders(host(path).parent_path()));
        EXPECT_TRUE(writeFileAtomically(host(path), bytes));
        return path;
    }
    // Imports the file at `path` and waits for its result.
    ImportResult import(const std::string& path) {
        // importImage may answer before returning or after background work, and runUntilIdle
        // covers both. With no result at all, copyFailed is returned so the caller's comparison
        // still fails.
        std::vector<ImportResult> results;
        store->importImage(path, [&](ImportResult result) { results.push_back(std::move(result)); });
        runUntilIdle();
        EXPECT_EQ(results.size(), 1u) << path;
        return results.empty() ? ImportResult(ImportError::copyFailed) : results.front();
    }
    // The stored copy of a successful result.
    Image copyOf(const ImportResult& result) {
        // A success carries the copy's file name; a failure carries an ImportError.
        const auto* name = std::get_if<std::string>(&result);
        if (name == nullptr) {
            ADD_FAILURE() << "the import failed";
            return Image();
        }
        std::optional<Image> image = renderer->storedImage(*name);
        EXPECT_TRUE(image) << *name;
        return image.value_or(Image());
    }

    std::shared_ptr<SimWorld> world;
    Platform platform;
    std::shared_ptr<CustomIconRenderer> renderer;
    std::shared_ptr<CustomIconStore> store;
    int copyReads = 0;
};

// Landscape, 80 × 40: red above blue. A quarter turn clockwise makes it portrait, blue left and red right.
Image redAboveBlue() {
    Image image = testing::solidImage(80, 40, {220, 0, 0, 255});
    for (int y = 20; y < 40; ++y) {
        for (int x = 0; x < 80; ++x) {
            image.setPixel(x, y, {0, 0, 220, 255});
        }
    }
    return image;
}

// True only when every pixel in row y is fully opaque.
bool isOpaqueRow(const Image& image, int y) {
    for (int x = 0; x < image.width(); ++x) {
        if (image.pixel(x, y).a != 255) {
            return false;
        }
    }
    return true;
}

// True only when every pixel in row y is fully transparent.
bool isClearRow(const Image& image, int y) {
    for (int x = 0; x < image.width(); ++x) {
        if (image.pixel(x, y).a != 0) {
            return false;
        }
    }
    return true;
}

// The limit is 20 MiB, 20,971,520 bytes, and includes that exact size. One byte more is refused,
// and so is an empty file. The extension is ignored: the bytes decide the kind.
TEST_F(ImportTest, OnlyARegularFileOfOneTo20MiBIsReadAndTheKindComesFromTheBytes) {
    const std::string png = testing::pngFile(testing::solidImage(16, 16, {200, 40, 40, 255}));
    // Bytes after a PNG's end are never read as pixels, so a padded PNG is a file of any size.
    const auto padded = [&](std::size_t size) { return png + std::string(size - png.size(), '\0'); };
    const std::string pictures = platform.fileSystem->homeDirectory() + "/Pictures";
    const struct {
        const char* name;
        std::string file;
        std::string bytes;
        bool read;
    } cases[] = {
        {"exactly 20,971,520 bytes", "exact.png", padded(20'971'520), true},
        {"one byte more", "over.png", padded(20'971'521), false},
        {"an empty file", "empty.png", "", false},
        {"a PNG named .pdf is a PNG", "picture.pdf", png, true},
        {"a GIF named .png is no picture", "animation.png", testing::gifFile(), false},
        {"bytes of no known kind", "notes.png", "hello, this is text", false},
    };
    for (const auto& c : cases) {
        const ImportResult result = import(place(c.file, c.bytes));
        EXPECT_EQ(std::holds_alternative<std::string>(result), c.read) << c.name;
        if (!c.read) {
            EXPECT_EQ(result, ImportResult(ImportError::unreadable)) << c.name;
        }
    }
    // A folder named like a PNG and a path with no file are both unreadable, not copy failures.
    ASSERT_TRUE(makeFolders(host(pictures + "/Folder.png")));
    EXPECT_EQ(import(pictures + "/Folder.png"), ImportResult(ImportError::unreadable)) << "a folder";
    EXPECT_EQ(import(pictures + "/missing.png"), ImportResult(ImportError::unreadable)) << "a missing file";
}

TEST_F(ImportTest, ABitmapIsMeasuredBeforeAnyDecodeAndDrawnFromAThumbnailFittedIntoTheSquare) {
    // Both headers exceed 8000 × 8000 = 64,000,000 pixels, the largest picture accepted below.
    EXPECT_EQ(import(place("huge.png", testing::pngHeaderOnly(8001, 8000))),
              ImportResult(ImportError::unreadable));
    EXPECT_EQ(import(place("wide.png", testing::pngHeaderOnly(64'000'001, 1))),
              ImportResult(ImportError::unreadable));
    // No decode happened, so both refusals came from the PNG headers alone.
    EXPECT_EQ(world->imageDecodes(), 0) << "refused from the header alone";

    // 2000×1000 fits the 128 square as 128×64, centred from row 32 to row 95, so rows 31 and 96
    // stay clear.
    const Image wide = copyOf(
        import(place("2000x1000.png", testing::pngFile(testing::solidImage(2000, 1000, {0, 90, 200, 255})))));
    ASSERT_EQ(wide.width(), 128);
    ASSERT_EQ(wide.height(), 128);
    EXPECT_TRUE(isClearRow(wide, 31));
    EXPECT_TRUE(isOpaqueRow(wide, 32));
    EXPECT_TRUE(isOpaqueRow(wide, 95));
    EXPECT_TRUE(isClearRow(wide, 96));

    // A 16-pixel picture is scaled up until it fills the whole 128 square.
    const Image small =
        copyOf(import(place("16.png", testing::pngFile(testing::solidImage(16, 16, {0, 200, 0, 255})))));
    EXPECT_TRUE(isOpaqueRow(small, 0) && isOpaqueRow(small, 127)) << "a small picture fills the square";

    const Image largest = copyOf(import(place("8000.png", testing::greyPngFile(8000, 8000, 120))));
    EXPECT_TRUE(isOpaqueRow(largest, 64)) << "8000 × 8000 is the largest accepted";

    // A picture with no visible pixel is refused as unreadable.
    EXPECT_EQ(import(place("clear.png", testing::pngFile(testing::solidImage(20, 20, {0, 0, 0, 0})))),
              ImportResult(ImportError::unreadable))
        << "a fully transparent picture";
}

TEST_F(ImportTest, AJpegIsTurnedUprightByItsOrientation) {
    // Stored landscape, red above blue; orientation 6 turns it a quarter clockwise: blue left, red right.
    const Image stored = redAboveBlue();
    // Turned upright, the 80×40 picture is 40×80, fitted as 64×128 at x 32 to 95. One decode
    // serves the whole import.
    const Image copy = copyOf(import(place("photo.jpg", testing::jpegFile(stored, 6))));
    ASSERT_EQ(copy.width(), 128);
    EXPECT_EQ(copy.pixel(31, 64).a, 0) << "portrait: placed at x 32, 64 wide";
    EXPECT_EQ(copy.pixel(96, 64).a, 0);
    EXPECT_GT(copy.pixel(40, 64).b, 150) << "blue on the left";
    EXPECT_GT(copy.pixel(88, 64).r, 150) << "red on the right";
    EXPECT_EQ(world->imageDecodes(), 1);
}

TEST_F(ImportTest, TiffAndHeicAreReadAsBitmapsAndTiffIsTurnedUpright) {
    const Image stored = redAboveBlue();
    // Orientation 6 in a TIFF turns it just like the JPEG: portrait, blue left, red right.
    const Image tiff = copyOf(import(place("scan.tiff", testing::tiffFile(stored, 6))));
    ASSERT_EQ(tiff.width(), 128);
    EXPECT_EQ(tiff.pixel(31, 64).a, 0) << "upright: portrait";
    EXPECT_GT(tiff.pixel(40, 64).b, 150);
    EXPECT_GT(tiff.pixel(88, 64).r, 150);

    const std::string heic = testing::heicFile(stored);
    if (heic.empty()) {
        // heicFile gives no bytes when libheif cannot encode HEVC, and the rest of the test is
        // skipped.
        GTEST_SKIP() << "libheif has no HEVC encoder here";
    }
    const Image photo = copyOf(import(place("photo.heic", heic)));
    ASSERT_EQ(photo.width(), 128);
    // The HEIC is fitted as a landscape 128×64, so row 31 is clear and row 64 opaque.
    EXPECT_TRUE(isClearRow(photo, 31)) << "landscape, 128 × 64";
    EXPECT_TRUE(isOpaqueRow(photo, 64));
}

// A PDF is read by its bytes even when named ".png". Its first page's crop box is drawn turned by
// the page rotation. 90 and −90 (read as 270) make the 200×100 box portrait, placed 64×128 at x
// 32. A rotation of 45 is drawn unturned. The box's origin does not move the picture.
TEST_F(ImportTest, APdfIsItsFirstPageDrawnUprightWhateverItsName) {
    using testing::PdfPage;
    const struct {
        const char* name;
        std::vector<PdfPage> pages;
        PixelRect placed;  // from the top
    } cases[] = {
        {"a 200 × 100 crop box turned 90", {PdfPage{0, 0, 200, 100, 90}}, {32, 0, 64, 128}},
        {"-90 turns as 270", {PdfPage{0, 0, 200, 100, -90}}, {32, 0, 64, 128}},
        {"45 turns as 0", {PdfPage{0, 0, 200, 100, 45}}, {0, 32, 128, 64}},
        {"a crop box away from the origin", {PdfPage{50, 20, 200, 100, 0}}, {0, 32, 128, 64}},
        {"page 1 only", {PdfPage{0, 0, 200, 100, 0}, PdfPage{0, 0, 100, 200, 0}}, {0, 32, 128, 64}},
    };
    for (const auto& c : cases) {
        const Image copy = copyOf(import(place("document.png", testing::pdfFile(c.pages))));
        ASSERT_EQ(copy.width(), 128) << c.name;
        const PixelRect& p = c.placed;
        // One pixel inside the placed rectangle, at its top middle and at its left middle, must be
        // opaque. Two pixels outside it, above and to the left, must be clear.
        EXPECT_EQ(copy.pixel(p.x + p.width / 2, p.y + 1).a, 255) << c.name << ": inside, at its top";
        EXPECT_EQ(copy.pixel(p.x + 1, p.y + p.height / 2).a, 255) << c.name << ": inside, at its left";
        if (p.y > 0) {
            EXPECT_EQ(copy.pixel(64, p.y - 2).a, 0) << c.name << ": clear above";
        }
        if (p.x > 0) {
            EXPECT_EQ(copy.pixel(p.x - 2, 64).a, 0) << c.name << ": clear left of it";
        }
    }
    // A locked PDF and one with only a header are both unreadable.
    EXPECT_EQ(import(place("locked.pdf", testing::pdfFile({PdfPage{}}, true))),
              ImportResult(ImportError::unreadable));
    EXPECT_EQ(import(place("broken.pdf", "%PDF-1.4 nothing more")), ImportResult(ImportError::unreadable));
}

TEST_F(ImportTest, AOneColourPictureWithTransparencyIsNamedAsATemplate) {
    // Opaque black square in the middle of a transparent 64×64: one colour with transparency.
    Image glyph = testing::solidImage(64, 64, {0, 0, 0, 0});
    for (int y = 16; y < 48; ++y) {
        for (int x = 16; x < 48; ++x) {
            glyph.setPixel(x, y, {0, 0, 0, 255});
        }
    }
    // A gradient, with red and green each stepping by 4 from 0 to 252, so many colours.
    Image photograph = *Image::create(64, 64).image;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            photograph.setPixel(x, y, {static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 4), 90, 255});
        }
    }
    const struct {
        const char* name;
        Image image;
        bool template_;
    } cases[] = {
        {"a black glyph on transparency", glyph, true},
        {"a photograph", photograph, false},
        {"an opaque square of one colour", testing::solidImage(64, 64, {30, 30, 30, 255}), false},
    };
    for (const auto& c : cases) {
        const ImportResult result = import(place("picture.png", testing::pngFile(c.image)));
        const auto* name = std::get_if<std::string>(&result);
        ASSERT_NE(name, nullptr) << c.name;
        EXPECT_TRUE(PersonaliseImageRules::isStoredFileName(*name)) << *name;
        // Only the one-colour picture with transparency gets the "-t.png" name. An opaque square
        // of one colour does not.
        EXPECT_EQ(name->ends_with("-t.png"), c.template_) << c.name << ": " << *name;
    }
}

TEST_F(ImportTest, ResultsComeOnceAndFailuresLeaveNoCopy) {
    const std::string png =
        place("badge.png", testing::pngFile(testing::solidImage(32, 32, {10, 20, 30, 255})));

    std::vector<ImportResult> early;
    // A web address is refused before importImage returns, with no background work.
    store->importImage("https://example.com/badge.png", [&](ImportResult r) { early.push_back(r); });
    EXPECT_EQ(early, std::vector<ImportResult>{ImportError::unreadable})
        << "a web address, before the call returns";

    // With Application Support missing, the failure is copyFailed, and it too comes before the
    // call returns.
    world->setHasApplicationSupport(false);
    early.clear();
    store->importImage(png, [&](ImportResult r) { early.push_back(r); });
    EXPECT_EQ(early, std::vector<ImportResult>{ImportError::copyFailed})
        << "the program's folder is missing, not the person's file at fault";
    world->setHasApplicationSupport(true);

    std::vector<ImportResult> both;
    // A file URL with the dot of ".png" percent-encoded as %2E is accepted like the plain path.
    const std::string escaped = "file://" + png.substr(0, png.size() - 4) + "%2Epng";
    store->importImage(escaped, [&](ImportResult r) { both.push_back(r); });
    store->importImage(png, [&](ImportResult r) { both.push_back(r); });
    // Neither result has come yet; both arrive only when the background work runs.
    EXPECT_TRUE(both.empty()) << "after the background work";
    runUntilIdle();
    ASSERT_EQ(both.size(), 2u);
    ASSERT_TRUE(std::holds_alternative<std::string>(both[0]) && std::holds_alternative<std::string>(both[1]));
    // Two imports of one file at the same time make two copies with different names.
    EXPECT_NE(both[0], both[1]) << "two imports at once, two copies";

    // A write failing with ENOSPC gives copyFailed. The folder then holds just the two earlier
    // copies, so the failed write left no file behind.
    world->setFileWriteFailure(ENOSPC);
    EXPECT_EQ(import(png), ImportResult(ImportError::copyFailed)) << "a full disk";
    world->setFileWriteFailure(std::nullopt);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(host(folder())), {}), 2)
        << "nothing but the two copies";
}

TEST_F(ImportTest, AnIconsFolderThatIsAFileFailsTheCopy) {
    const std::string png = place("badge.png", testing::pngFile(testing::solidImage(8, 8, {1, 2, 3, 255})));
    ASSERT_TRUE(makeFolders(host(folder()).parent_path()));
    // The Icons path is taken by a plain file, so no copy can be written into it.
    ASSERT_TRUE(writeFileAtomically(host(folder()), std::string("not a folder")));
    EXPECT_EQ(import(png), ImportResult(ImportError::copyFailed));
    // Only that file is in the parent folder: the failed import left nothing beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(host(folder()).parent_path()), {}), 1)
        << "no partial copy beside it";
}

TEST_F(ImportTest, TheChooserOffersTheImageTypesAndDeliversOnlyAChoice) {
    // Any object can own the chooser; chooserOwner gives back the same pointer.
    auto owner = std::make_shared<int>(1);
    std::vector<std::string> chosen;
    store->chooseImage(owner, [&](std::string path) { chosen.push_back(path); });
    ASSERT_TRUE(store->isChoosing());
    EXPECT_EQ(store->chooserOwner(), owner);
    ASSERT_EQ(world->openPanels().size(), 1u);
    const OpenPanelOptions options = world->openPanels().front().options;
    EXPECT_EQ(options.allowedContentTypes,
              (std::vector<std::string>{"public.png", "public.jpeg", "public.heic", "public.tiff",
                                        "com.adobe.pdf"}));
    EXPECT_EQ(options.message,
              "Choose a PNG, JPEG, HEIC, TIFF or PDF image for the panel. Ombrix keeps a copy on this Mac.");
    EXPECT_FALSE(options.allowsMultipleSelection || options.canChooseDirectories);

    const int beeps = world->beepCount();
    // While a chooser is open, a second request only beeps. Its completion is never called, and no
    // second panel opens.
    store->chooseImage(owner, [&](std::string) { ADD_FAILURE() << "a second chooser's completion ran"; });
    EXPECT_EQ(world->beepCount(), beeps + 1);
    EXPECT_EQ(world->openPanels().size(), 1u) << "the first chooser stays";

    // The fields are reset before the completion, which may open the next chooser at once.
    bool reopened = false;
    // cancelChooser ends the choosing state without calling the completion.
    store->cancelChooser();
    EXPECT_FALSE(store->isChoosing());
    EXPECT_TRUE(chosen.empty()) << "a cancel delivers nothing";
    // Inside the completion, isChoosing is already false, so the completion can open the next
    // chooser at once.
    store->chooseImage(owner, [&](std::string path) {
        chosen.push_back(path);
        EXPECT_FALSE(store->isChoosing());
        store->chooseImage(owner, [](std::string) {});
        reopened = store->isChoosing();
    });
    // The "~" is expanded, so the home folder's path is delivered.
    ASSERT_TRUE(world->chooseFile("~/Pictures/Badge.png"));
    EXPECT_EQ(chosen, std::vector<std::string>{platform.fileSystem->homeDirectory() + "/Pictures/Badge.png"});
    EXPECT_TRUE(reopened);
    // Cancelling the chooser reopened inside the completion delivers nothing, so `chosen` keeps
    // its one path.
    ASSERT_TRUE(world->chooseFile(std::nullopt));
    EXPECT_FALSE(store->isChoosing());
    EXPECT_EQ(chosen.size(), 1u);
}

class PruneTest : public ImportTest {
protected:
    // A stored copy of the given name, dated `age` before now.
    void placeCopy(const std::string& name, Duration age) {
        ASSERT_TRUE(makeFolders(host(folder())));
        ASSERT_TRUE(writeFileAtomically(host(folder() + "/" + name),
                                        testing::pngFile(testing::solidImage(4, 4, {9, 9, 9, 255}))));
        ASSERT_TRUE(world->setModificationDate(folder() + "/" + name, runtime().clock().date() - age));
    }
    bool exists(const std::string& name) const {
        return std::filesystem::exists(host(folder() + "/" + name));
    }
    // Preferences over the program's defaults, whose document uses `used`.
    std::shared_ptr<Preferences> preferencesUsing(const std::string& used) {
        auto preferences = std::make_shared<Preferences>(platform.standardDefaults,
                                                         OSVersionFlags::of(*platform.operatingSystem));
        preferences->editPanelConfig([&](PanelConfig& config) {
            config.appOverrides["com.example.app"].icon = IconChoice{IconChoice::Kind::image, used};
        });
        return preferences;
    }
};

constexpr const char* kUsed = "11111111-1111-4111-8111-111111111111.png";
constexpr const char* kUnused = "22222222-2222-4222-8222-222222222222-t.png";
// The last group ends in a lower-case letter, which puts the name outside the store's format.
// Pruning leaves it alone like any foreign file.
constexpr const char* kLowerCase = "33333333-3333-4333-8333-33333333333a.png";
constexpr const char* kRecent = "44444444-4444-4444-8444-444444444444.png";

// Only kUnused goes: it is old, in the store's format, and not used by the document. The used copy
// stays, and so do foreign names and a copy dated after the start.
TEST_F(PruneTest, UnusedCopiesFromBeforeTheStartGoAndTheRendererForgetsThem) {
    const auto preferences = preferencesUsing(kUsed);
    const Duration old = std::chrono::hours(24);
    placeCopy(kUsed, old);
    placeCopy(kUnused, old);
    placeCopy(std::string(kLowerCase), old);
    placeCopy(".hidden.png", old);
    placeCopy("notes.txt", old);
    placeCopy(kRecent, -std::chrono::seconds(5));
    // Reading kUnused first puts it in the renderer's cache, so the test can see that pruning
    // clears it.
    ASSERT_TRUE(renderer->storedImage(kUnused));
    const int reads = copyReads;

    store->pruneUnusedCopies(*preferences);
    runUntilIdle();
    EXPECT_TRUE(exists(kUsed));
    EXPECT_FALSE(exists(kUnused));
    for (const char* kept : {kLowerCase, ".hidden.png", "notes.txt", kRecent}) {
        EXPECT_TRUE(exists(kept)) << kept;
    }
    EXPECT_FALSE(renderer->storedImage(kUnused));
    // After pruning, the renderer answers none for kUnused without reading the file.
    EXPECT_EQ(copyReads, reads) << "a deleted copy answers none without a read";
}

TEST_F(PruneTest, NothingGoesWithoutAUsableDocumentOrListing) {
    // No folder yet: the listing fails and nothing happens.
    store->pruneUnusedCopies(*preferencesUsing(kUsed));
    runUntilIdle();
    placeCopy(kUnused, std::chrono::hours(24));
    const struct {
        const char* name;
        const char* stored;
    } cases[] = {
        {"a newer document, read only", R"({"version": 99})"},
        {"an unreadable document", "{not json"},
    };
    for (const auto& c : cases) {
        const std::string stored(c.stored);
        // The document is stored as raw bytes under the panel config key. A newer version makes it
        // read-only, and broken JSON makes it unreadable.
        platform.standardDefaults->set(Preferences::kPanelConfigKey,
                                       PropertyListValue(Data(stored.begin(), stored.end())));
        Preferences preferences(platform.standardDefaults, OSVersionFlags::of(*platform.operatingSystem));
        ASSERT_TRUE(preferences.isPanelConfigReadOnly() || preferences.wasPanelConfigUnreadable()) << c.name;
        store->pruneUnusedCopies(preferences);
        runUntilIdle();
        // Without a document it can rely on, pruning deletes nothing, even an old unused copy.
        EXPECT_TRUE(exists(kUnused)) << c.name;
    }
}

TEST_F(PruneTest, ACopyWrittenThisLaunchStaysWhateverItsDate) {
    const std::string png = place("badge.png", testing::pngFile(testing::solidImage(8, 8, {1, 2, 3, 255})));
    const ImportResult result = import(png);
    const auto* name = std::get_if<std::string>(&result);
    ASSERT_NE(name, nullptr);
    // A volume with coarse times dates the fresh copy before the clean-up's cutoff.
    ASSERT_TRUE(world->setModificationDate(folder() + "/" + *name,
                                           runtime().clock().date() - std::chrono::seconds(2)));
    store->pruneUnusedCopies(*preferencesUsing(kUsed));
    runUntilIdle();
    EXPECT_TRUE(exists(*name));
}

}  // namespace custom_icon_store_test
}  // namespace
}  // namespace ombrix
