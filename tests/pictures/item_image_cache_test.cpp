/*
 * Tests the cache of item pictures kept on disk as a folder of PNG files plus an index.json, with
 * one entry per key giving its template flag, capture time, pixel size and scale. Each test sets
 * up the disk, either by seeding through an earlier cache or by writing the index and PNGs by
 * hand. It then opens a fresh cache on the same folder and starts its single disk load with a
 * lookup, store, prune or removeAll. It drains the queue with runUntilIdle before checking held
 * keys, files and index. The fixture's helpers give the folder layout and read the index back as
 * key strings comparable with the cache's held keys.
 */
#include "pictures/item_image_cache.h"

#include <gtest/gtest.h>

#include <fstream>

#include "runtime/files.h"
#include "runtime/png.h"
#include "runtime/sha1.h"
#include "support/log_capture.h"
#include "support/test_runtime.h"
#include "support/world_builder.h"

namespace ombrix {
namespace {
namespace item_image_cache_test {

using testing::LogCapture;

// Opaque fill colours for test pictures: black, white and a saturated red.
constexpr Rgba8 kInk{0, 0, 0, 255};
constexpr Rgba8 kPaper{255, 255, 255, 255};
constexpr Rgba8 kPaint{220, 20, 20, 255};
// The index keeps capture times only to whole seconds, so offsets from this base round-trip
// exactly only when they are whole seconds.
const Date kNoon = Date::fromTimeIntervalSince1970(1'768'478'400);  // 2026-01-15T12:00:00Z

// Makes a picture of the given pixel size and scale with every pixel one colour; it assumes
// creation succeeds for the sizes passed.
Image filled(int width, int height, double scale, Rgba8 colour) {
    Image image = *Image::create(width, height, scale).image;
    image.fill(colour);
    return image;
}

// With the default discriminator, keyOf("com.a") describes itself as com.a/id:main, the form both
// texts() and indexKeys() produce.
MenuBarItemKey keyOf(const std::string& owner, const std::string& discriminator = "id:main") {
    return MenuBarItemKey{owner, discriminator};
}

// The scale is read from the picture before the picture is moved into the glyph; the fixed
// fingerprint makes stored and loaded glyphs comparable.
CachedGlyph glyphOf(Image image, Date capturedAt, bool isTemplate = true) {
    CachedGlyph glyph;
    glyph.scale = image.scale();
    glyph.image = std::move(image);
    glyph.isTemplate = isTemplate;
    glyph.capturedAt = capturedAt;
    glyph.fingerprint = GlyphFingerprint{2, 16, 16};
    return glyph;
}

// Sorted description strings make key sets comparable with EXPECT_EQ regardless of hash order.
std::set<std::string> texts(const std::unordered_set<MenuBarItemKey>& keys) {
    std::set<std::string> out;
    for (const MenuBarItemKey& key : keys) {
        out.insert(key.description());
    }
    return out;
}

class ItemImageCacheTest : public testing::WorldTest {
protected:
    // Every cache and helper in a test uses this one folder under the test runtime's home.
    std::filesystem::path folder() { return runtime().home() / "ItemImages" / "v1"; }
    // Path of a key's PNG, named exactly as the cache names it.
    std::filesystem::path pngOf(const MenuBarItemKey& key) {
        return folder() / ItemImageCache::fileName(key);
    }

    // What a previous launch left on disk: these glyphs, stored and written.
    void seed(const std::vector<std::pair<MenuBarItemKey, CachedGlyph>>& glyphs) {
        // A separate cache writes the glyphs, and runUntilIdle lets its queued writes finish
        // before it goes out of scope, so the next cache finds them on disk.
        ItemImageCache earlier(folder());
        for (const auto& [key, glyph] : glyphs) {
            earlier.store(glyph, key);
        }
        runUntilIdle();
    }
    // Writes raw index text past the cache, so tests can plant entries the cache itself would
    // never write.
    void writeIndex(const std::string& text) {
        ASSERT_TRUE(makeFolders(folder()));
        ASSERT_TRUE(writeFileAtomically(folder() / "index.json", text));
    }
    void writePng(const MenuBarItemKey& key, const Image& image) {
        ASSERT_TRUE(makeFolders(folder()));
        ASSERT_TRUE(writeFileAtomically(pngOf(key), std::span<const uint8_t>(*encodePng(image))));
    }
    Json index() {
        // Reads up to 16 MiB (1 << 24); a missing or unparsable index gives a default Json, which
        // indexKeys() sees as having no entries.
        ReadFileResult read = readFile(folder() / "index.json", 1 << 24);
        return read ? parseJson(*read.bytes).value_or(Json()) : Json();
    }
    // Each entry becomes ownerID/discriminator, so the result compares directly with texts() of
    // the held keys.
    std::set<std::string> indexKeys() {
        std::set<std::string> keys;
        for (const Json& entry : index()) {
            keys.insert(entry["key"]["ownerID"].get<std::string>() + "/" +
                        entry["key"]["discriminator"].get<std::string>());
        }
        return keys;
    }
};

// Each case seeds a and b with the old picture, lets before() act on a fresh cache whose load has
// not run yet, then drains the queue and checks held keys, folder existence and index.
TEST_F(ItemImageCacheTest, WritesQueueBehindTheOneDiskLoadAndGlyphsStoredSinceLaunchWin) {
    const MenuBarItemKey a = keyOf("com.a"), b = keyOf("com.b"), c = keyOf("com.c");
    const Image oldPicture = filled(8, 8, 2, kInk);
    const Image newPicture = filled(10, 8, 2, kInk);
    struct Case {
        std::string name;
        std::function<void(ItemImageCache&)> before;  // called before the queue runs
        // Key descriptions the cache holds once idle.
        std::set<std::string> held;
        bool folderExists;
        std::set<std::string> indexed;  // what the index lists afterwards
    };
    const std::vector<Case> cases = {
        {"a lookup loads what is on disk",
         [&](ItemImageCache& cache) { (void)cache.glyph(c); },
         {"com.a/id:main", "com.b/id:main"},
         true,
         {"com.a/id:main", "com.b/id:main"}},
        {"a store before the merge wins over the disk's glyph of its key, and the index written after "
         "the merge lists both",
         [&](ItemImageCache& cache) { cache.store(glyphOf(newPicture, kNoon + std::chrono::hours(1)), a); },
         {"com.a/id:main", "com.b/id:main"},
         true,
         {"com.a/id:main", "com.b/id:main"}},
        {"a store of a new key",
         [&](ItemImageCache& cache) { cache.store(glyphOf(newPicture, kNoon), c); },
         {"com.a/id:main", "com.b/id:main", "com.c/id:main"},
         true,
         {"com.a/id:main", "com.b/id:main", "com.c/id:main"}},
        {"removeAll after the load was asked for keeps the disk out and deletes the folder",
         [&](ItemImageCache& cache) {
             (void)cache.glyph(a);
             // The lookup has already queued the load, yet removeAll still leaves nothing held and
             // deletes the folder.
             cache.removeAll();
         },
         {},
         false,
         {}},
        {"removeAll first: no load at all", [&](ItemImageCache& cache) { cache.removeAll(); }, {}, false, {}},
        {"a prune before the merge prunes the merged glyphs too",
         [&](ItemImageCache& cache) { cache.prune({b}); },
         {"com.b/id:main"},
         true,
         {"com.b/id:main"}},
    };
    // The folder is cleared first so that seed leaves only a and b on disk.
    for (const Case& c : cases) {
        std::filesystem::remove_all(folder());
        seed({{a, glyphOf(oldPicture, kNoon)}, {b, glyphOf(oldPicture, kNoon)}});
        ItemImageCache cache(folder());
        c.before(cache);
        runUntilIdle();
        // Every case ends loaded, including removeAll before any lookup, where no disk read
        // happens.
        EXPECT_TRUE(cache.isLoaded()) << c.name;
        EXPECT_EQ(texts(cache.storedKeys()), c.held) << c.name;
        EXPECT_EQ(std::filesystem::exists(folder()), c.folderExists) << c.name;
        EXPECT_EQ(indexKeys(), c.indexed) << c.name;
    }
    // The store that came before the merge kept its picture.
    seed({{a, glyphOf(oldPicture, kNoon)}});
    ItemImageCache cache(folder());
    cache.store(glyphOf(newPicture, kNoon + std::chrono::hours(1)), a);
    runUntilIdle();
    // a was stored an hour after the seeded capture with a 10×8 picture, and the merge keeps that
    // one rather than the 8×8 picture on disk.
    EXPECT_EQ(cache.glyph(a)->image, newPicture);
    // After removeAll nothing is read from disk again, even by later operations.
    cache.removeAll();
    runUntilIdle();
    cache.store(glyphOf(newPicture, kNoon), c);
    runUntilIdle();
    // Only c is held, since a was dropped by removeAll and nothing reloaded it.
    EXPECT_EQ(texts(cache.storedKeys()), (std::set<std::string>{"com.c/id:main"}));
}

// load() completes only once the queued disk read has been merged, so the flag can only turn true
// while runUntilIdle drives the spawned waiter.
TEST_F(ItemImageCacheTest, LoadReturnsOnceTheDiskGlyphsAreMerged) {
    const MenuBarItemKey a = keyOf("com.a");
    seed({{a, glyphOf(filled(8, 8, 2, kInk), kNoon)}});
    ItemImageCache cache(folder());
    bool done = false;
    auto waiter = [&]() -> Task<void> {
        co_await cache.load();
        done = true;
        EXPECT_TRUE(cache.glyph(a).has_value());
    };
    spawn(waiter());
    // Spawning does not finish the waiter on the spot, because the load still waits in the queue.
    EXPECT_FALSE(done);
    runUntilIdle();
    EXPECT_TRUE(done);
}

TEST_F(ItemImageCacheTest, KeepsTheNewest256AndItsFilesMatchWhatItHolds) {
    // A full cache on disk, written plainly: storing 256 glyphs one by one rewrites the index each time.
    const Image picture = filled(8, 8, 2, kInk);
    const std::vector<uint8_t> png = *encodePng(picture);
    std::filesystem::create_directories(folder());
    Json entries = Json::array();
    // Entry i is captured i minutes before kNoon, so com.app0 is the newest and com.app255, at 255
    // minutes before, the oldest.
    for (int i = 0; i < 256; ++i) {
        // The earlier in the file, the newer, so file order and capture order differ.
        const MenuBarItemKey key = keyOf("com.app" + std::to_string(i));
        // Going through IndexEntry::toJson gives the hand-written index the exact layout the cache
        // reads.
        entries.push_back(ItemImageCache::IndexEntry{
            key, true, kNoon - std::chrono::minutes(i), {8, 8}, 2.0, std::nullopt, false, std::nullopt}
                              .toJson());
        // Every key gets the same 8×8 scale-2 PNG, which matches its entry's pixelSize and scale.
        std::ofstream(pngOf(key), std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    std::ofstream(folder() / "index.json") << entries.dump();
    ItemImageCache cache(folder());
    (void)cache.glyph(keyOf("com.app0"));
    runUntilIdle();
    ASSERT_EQ(cache.storedKeys().size(), 256u);
    const MenuBarItemKey oldest = keyOf("com.app255");
    ASSERT_TRUE(std::filesystem::exists(pngOf(oldest)));

    // Replacing a held key evicts nothing.
    cache.store(glyphOf(picture, kNoon - std::chrono::hours(24)), keyOf("com.app3"));
    runUntilIdle();
    EXPECT_EQ(cache.storedKeys().size(), 256u);
    EXPECT_TRUE(std::filesystem::exists(pngOf(oldest)));

    // The 257th key evicts the oldest capture (now the replaced one), file and index entry.
    cache.store(glyphOf(picture, kNoon), keyOf("com.new"));
    runUntilIdle();
    EXPECT_EQ(cache.storedKeys().size(), 256u);
    EXPECT_FALSE(cache.glyph(keyOf("com.app3")).has_value());
    EXPECT_FALSE(std::filesystem::exists(pngOf(keyOf("com.app3"))));
    EXPECT_TRUE(std::filesystem::exists(pngOf(oldest)));
    EXPECT_EQ(index().size(), 256u);

    // Pruning to nothing empties folder and index.
    LogCapture log(true);
    // An empty keep-set prunes all 256 glyphs; their files are deleted but index.json stays
    // behind, rewritten as an empty array.
    cache.prune({});
    runUntilIdle();
    EXPECT_TRUE(cache.storedKeys().empty());
    EXPECT_EQ(index(), Json::array());
    std::vector<std::filesystem::path> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder())) {
        left.push_back(entry.path().filename());
    }
    EXPECT_EQ(left, std::vector<std::filesystem::path>{"index.json"});
    EXPECT_TRUE(log.contains("item images: pruned 256 glyphs"));
}

// A cache without a folder works only in memory: the stored glyph is found, the load logs zero
// glyphs, and nothing is created under home.
TEST_F(ItemImageCacheTest, WithoutAFolderNothingIsWrittenButPrunesAreStillLogged) {
    LogCapture log(true);
    ItemImageCache cache(std::nullopt);
    cache.store(glyphOf(filled(8, 8, 2, kInk), kNoon), keyOf("com.a"));
    runUntilIdle();
    EXPECT_TRUE(cache.glyph(keyOf("com.a")).has_value());
    // The zero-glyph load message is the only line logged, so a folderless cache still reports its
    // load.
    EXPECT_EQ(log.lines(), std::vector<std::string>{"item images: loaded 0 glyphs from disk"});
    // The one held glyph is pruned and counted in the log even though no file exists.
    cache.prune({});
    runUntilIdle();
    EXPECT_TRUE(log.contains("item images: pruned 1 glyphs"));
    EXPECT_FALSE(std::filesystem::exists(runtime().home() / "ItemImages"));
}

// The default folder is Application Support in the home directory, then the app's bundle folder,
// then ItemImages/v1; without Application Support there is no default.
TEST_F(ItemImageCacheTest, TheFolderLiesUnderApplicationSupportWhenThereIsOne) {
    auto world = build();
    const Platform platform = world->platform();
    const auto folder =
        ItemImageCache::defaultDirectory(*platform.fileManager, *platform.fileSystem, *platform.bundles);
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(*folder, platform.fileSystem->fileSystemRepresentation(
                           platform.fileSystem->homeDirectory() +
                           "/Library/Application Support/com.velmorn.ombrix/ItemImages/v1"));
    world->setHasApplicationSupport(false);
    EXPECT_FALSE(
        ItemImageCache::defaultDirectory(*platform.fileManager, *platform.fileSystem, *platform.bundles));
}

// Pins the exact bytes of index.json: entries sorted by key, fields in alphabetical order,
// two-space indent, times cut to whole seconds and unset optional fields left out.
TEST_F(ItemImageCacheTest, TheIndexAndFileNamesHaveTheirFixedLayout) {
    ItemImageCache cache(folder());
    // 750 ms past kNoon, which the index writes as the whole second.
    CachedGlyph coloured = glyphOf(filled(8, 6, 2, kPaint), kNoon + std::chrono::milliseconds(750), false);
    // Only the first fingerprint field is set, so the entry's fingerprint holds just
    // itemsOfProcess.
    coloured.fingerprint = GlyphFingerprint{1, std::nullopt, std::nullopt};
    coloured.barTone = GlyphExtractor::BarTone::dark;
    cache.store(coloured, keyOf("com.b", "idx:0"));
    CachedGlyph plain = glyphOf(filled(4, 4, 1, kInk), kNoon);
    // With the fingerprint reset, the entry has no fingerprint field at all.
    plain.fingerprint.reset();
    plain.isFromDisplayStrip = true;
    cache.store(plain, keyOf("com.a", "id:x"));
    runUntilIdle();

    // File names are the SHA-1 hex of ownerID/discriminator followed by .png.
    EXPECT_EQ(ItemImageCache::fileName(keyOf("com.a", "id:x")),
              sha1Hex(std::string_view("com.a/id:x")) + ".png");
    EXPECT_TRUE(std::filesystem::exists(folder() / (sha1Hex(std::string_view("com.b/idx:0")) + ".png")));
    const std::string expected = R"([
  {
    "capturedAt": "2026-01-15T12:00:00Z",
    "isFromDisplayStrip": true,
    "isTemplate": true,
    "key": {
      "discriminator": "id:x",
      "ownerID": "com.a"
    },
    "pixelSize": {
      "height": 4,
      "width": 4
    },
    "scale": 1.0
  },
  {
    "barTone": "dark",
    "capturedAt": "2026-01-15T12:00:00Z",
    "fingerprint": {
      "itemsOfProcess": 1
    },
    "isFromDisplayStrip": false,
    "isTemplate": false,
    "key": {
      "discriminator": "idx:0",
      "ownerID": "com.b"
    },
    "pixelSize": {
      "height": 6,
      "width": 8
    },
    "scale": 2.0
  }
])";
    // The comparison is byte for byte, so any change in field order, spacing or number format
    // (scale 1.0, not 1) fails here.
    EXPECT_EQ(*readFile(folder() / "index.json", 1 << 20).bytes, expected);
}

// Each case writes one index entry, and sometimes a PNG, for com.a, then loads and checks whether
// the glyph is accepted, whether the index is logged as unreadable, and that the load count is
// logged.
TEST_F(ItemImageCacheTest, ABadIndexOrAPictureThatDoesNotFitItsEntryIsNeverLoaded) {
    const MenuBarItemKey key = keyOf("com.a");
    // Starts from an entry that fits an 8×8 scale-2 picture; a null in changes removes that field
    // and any other value replaces or adds it.
    auto entry = [](Json changes) {
        Json e = {{"key", {{"ownerID", "com.a"}, {"discriminator", "id:main"}}},
                  {"isTemplate", true},
                  {"capturedAt", "2026-01-15T12:00:00Z"},
                  {"pixelSize", {{"width", 8}, {"height", 8}}},
                  {"scale", 2},
                  {"isFromDisplayStrip", true}};
        for (auto& [name, value] : changes.items()) {
            if (value.is_null()) {
                e.erase(name);
            } else {
                e[name] = value;
            }
        }
        return e;
    };
    struct Case {
        std::string name;
        Json entry;
        Image picture;
        bool loads;
        bool logsUnreadable = false;
    };
    // Only faults in the entry's form (a missing scale, an unknown tone, a fractional-second date)
    // log the index as unreadable; size mismatches, a bad picture or a missing file drop the glyph
    // without that line.
    const std::vector<Case> cases = {
        {"a fitting entry", entry({}), filled(8, 8, 2, kInk), true},
        {"no scale", entry({{"scale", nullptr}}), filled(8, 8, 2, kInk), false, true},
        {"a bar tone of another kind", entry({{"barTone", "grey"}}), filled(8, 8, 2, kInk), false, true},
        {"a date with a fraction", entry({{"capturedAt", "2026-01-15T12:00:00.5Z"}}), filled(8, 8, 2, kInk),
         false, true},
        {"16×16 pixels said to be 16×15", entry({{"pixelSize", {{"width", 16}, {"height", 15}}}}),
         filled(16, 16, 2, kInk), false},
        {"3×3 at scale 1", entry({{"pixelSize", {{"width", 3}, {"height", 3}}}, {"scale", 1}}),
         filled(3, 3, 1, kInk), false},
        {"4×2 at scale 1", entry({{"pixelSize", {{"width", 4}, {"height", 2}}}, {"scale", 1}}),
         filled(4, 2, 1, kInk), true},
        {"7×7 at scale 2", entry({{"pixelSize", {{"width", 7}, {"height", 7}}}}), filled(7, 7, 2, kInk),
         false},
        {"colour only in half-transparent pixels", entry({{"pixelSize", {{"width", 4}, {"height", 5}}}}),
         [] {
             // A white picture whose only colour is one half-transparent red pixel at (3, 4).
             Image fringe = filled(4, 5, 2, kPaper);
             fringe.setPixel(3, 4, Rgba8{255, 0, 0, 128});
             return fringe;
         }(),
         false},
        {"no picture file", entry({}), Image(), false},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(folder());
        writeIndex(Json::array({c.entry}).dump());
        // An empty Image stands for the case with no PNG file.
        if (!c.picture.isEmpty()) {
            writePng(key, c.picture);
        }
        LogCapture log(true);
        ItemImageCache cache(folder());
        (void)cache.glyph(key);
        runUntilIdle();
        EXPECT_EQ(cache.glyph(key).has_value(), c.loads) << c.name;
        EXPECT_EQ(log.contains("item images: unreadable index: "), c.logsUnreadable) << c.name;
        // Every case logs the load count: 1 when the glyph loads and 0 otherwise, even when the
        // index was unreadable.
        EXPECT_EQ(log.contains(fmt::format("item images: loaded {} glyphs from disk", c.loads ? 1 : 0)), true)
            << c.name;
        // Nothing on disk is touched by a load.
        EXPECT_EQ(std::filesystem::exists(pngOf(key)), !c.picture.isEmpty()) << c.name;
    }
}

// Stored tone and template claims are not trusted on load: the tone is recomputed from the pixels,
// a missing isFromDisplayStrip reads as false, and unknown fields are ignored.
TEST_F(ItemImageCacheTest, ALoadedGlyphTakesItsToneFromItsPixelsAndItsDateInWholeSeconds) {
    const MenuBarItemKey coloured = keyOf("com.c"), plain = keyOf("com.t");
    const Image red = filled(8, 8, 2, kPaint);
    writePng(coloured, red);
    writePng(plain, filled(8, 8, 2, kInk));
    auto entry = [](const std::string& owner, bool isTemplate) {
        // Stored tones that the pixels contradict, and no isFromDisplayStrip.
        return Json{{"key", {{"ownerID", owner}, {"discriminator", "id:main"}}},
                    {"isTemplate", isTemplate},
                    {"capturedAt", "2026-01-15T12:00:07Z"},
                    {"pixelSize", {{"width", 8}, {"height", 8}}},
                    {"scale", 2},
                    {"barTone", "light"},
                    {"ignored", 1}};
    };
    writeIndex(Json::array({entry("com.c", false), entry("com.t", true)}).dump());
    ItemImageCache cache(folder());
    (void)cache.glyph(plain);
    runUntilIdle();
    const auto loadedColour = cache.glyph(coloured);
    const auto loadedTemplate = cache.glyph(plain);
    ASSERT_TRUE(loadedColour && loadedTemplate);
    // The coloured glyph's tone is the one GlyphExtractor computes from the red pixels, not the
    // stored light.
    EXPECT_EQ(loadedColour->barTone, GlyphExtractor::barTone(*GlyphBitmap::fromImage(red)));
    // The template glyph gets no tone even though its entry says light.
    EXPECT_EQ(loadedTemplate->barTone, std::nullopt);
    EXPECT_FALSE(loadedColour->isFromDisplayStrip);
    // The entry's time, seven whole seconds past kNoon, loads exactly.
    EXPECT_EQ(loadedColour->capturedAt, kNoon + std::chrono::seconds(7));
    EXPECT_EQ(loadedColour->scale, 2);

    // A glyph stored with a fraction of a second comes back on the whole second.
    ItemImageCache writer(folder());
    // 1999 ms past kNoon is written as kNoon plus 1 s: the fraction is dropped, not rounded up to
    // 2 s.
    writer.store(glyphOf(red, kNoon + std::chrono::milliseconds(1999), false), coloured);
    runUntilIdle();
    // A fresh cache on the same folder reads back what writer stored.
    ItemImageCache reader(folder());
    (void)reader.glyph(coloured);
    runUntilIdle();
    EXPECT_EQ(reader.glyph(coloured)->capturedAt, kNoon + std::chrono::seconds(1));
}

// store refuses a glyph that a later load would reject: the picture with the half-transparent
// fringe is neither held nor indexed, while the plain white one of the same size is.
TEST_F(ItemImageCacheTest, AGlyphTheNextLaunchWouldDropIsNotStored) {
    ItemImageCache cache(folder());
    Image fringe = filled(4, 5, 2, kPaper);
    fringe.setPixel(3, 4, Rgba8{255, 0, 0, 128});
    cache.store(glyphOf(fringe, kNoon, false), keyOf("com.f"));
    cache.store(glyphOf(filled(4, 5, 2, kPaper), kNoon, false), keyOf("com.w"));
    runUntilIdle();
    EXPECT_FALSE(cache.glyph(keyOf("com.f")).has_value());
    EXPECT_EQ(indexKeys(), (std::set<std::string>{"com.w/id:main"}));
}

}  // namespace item_image_cache_test
}  // namespace
}  // namespace ombrix
