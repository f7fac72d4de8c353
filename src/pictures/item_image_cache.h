// ItemImageCache: the pictures (glyphs) of other apps' menu bar icons, in memory for the life of the
// process and on disk across launches, so that an icon's real picture can be drawn without capturing it
// again.
//
// Threads. The one object of the icon pictures that any thread may use: its map and two flags sit behind
// one mutex, held only for a few map operations (never during file work, PNG or JSON coding, or any
// callback), and every file operation runs on the serial queue "com.velmorn.ombrix.item-images" in the
// order it was queued. Lookups answer from memory and never wait for the disk.
//
// Order. The first operation other than `removeAll()` queues the one disk load of the process, so every
// file write is queued behind it. The load merges what it read without replacing a glyph stored since
// launch; `removeAll()` before the merge keeps everything on disk out for good. After every store and
// merge at most `kLimit` glyphs are held, the oldest capture dropped first.
//
// Disk. A version folder holds one PNG per glyph, named by the SHA-1 of the key's text, and
// "index.json": a pretty-printed array with sorted keys, in ascending key text, dates in ISO 8601 UTC
// with whole seconds. Every file is written atomically. A damaged index or a PNG that does not fit its
// entry is never trusted: it is skipped (the index with a logged reason), never half-loaded, and the
// files stay until a later write replaces the index or `removeAll()` deletes the folder.
//
// Owned by the environment for the life of the process. No failure reaches the caller.
#pragma once

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "menubar/menu_bar_item_key.h"
#include "pictures/glyph_extractor.h"
#include "pictures/glyph_fingerprint.h"
#include "platform/bundle.h"
#include "platform/file_manager.h"
#include "platform/file_system.h"
#include "runtime/clock.h"
#include "runtime/image.h"
#include "runtime/log.h"
#include "runtime/serial_queue.h"
#include "runtime/task.h"

namespace ombrix {

// The picture of one menu bar item.
struct CachedGlyph {
    Image image;  // in pixels
    bool isTemplate = false;
    double scale = 1;  // pixels per point of the display it was taken on
    Date capturedAt;   // wall clock
    // The item's layout when pictured; checked for items keyed by index.
    std::optional<GlyphFingerprint> fingerprint;
    bool isFromDisplayStrip = false;  // cut from a picture of a display's top rather than a bar window
    std::optional<GlyphExtractor::BarTone> barTone;  // none for templates

    // A glyph cut from a picture at `scale`.
    static CachedGlyph cut(const GlyphExtractor::Glyph& glyph, double scale, Date capturedAt,
                           std::optional<GlyphFingerprint> fingerprint, bool isFromDisplayStrip) {
        return CachedGlyph{glyph.image,        glyph.isTemplate, scale, capturedAt, std::move(fingerprint),
                           isFromDisplayStrip, glyph.barTone};
    }

    bool operator==(const CachedGlyph&) const = default;
};

class ItemImageCache {
public:
    // The most glyphs held after a store or a merge.
    static constexpr std::size_t kLimit = 256;

    // One entry of the index file.
    struct IndexEntry {
        struct PixelSize {
            int width = 0;
            int height = 0;
            bool operator==(const PixelSize&) const = default;
        };
        MenuBarItemKey key;
        bool isTemplate = false;
        Date capturedAt;
        PixelSize pixelSize;
        double scale = 1;
        std::optional<GlyphFingerprint> fingerprint;
        std::optional<bool> isFromDisplayStrip;
        std::optional<GlyphExtractor::BarTone> barTone;

        bool operator==(const IndexEntry&) const = default;

        Json toJson() const;
        // The entry, or why the JSON is not one.
        static std::variant<IndexEntry, std::string> fromJson(const Json& json);
    };

    // `directory` is the version folder as a host path (through the file system's representation);
    // none keeps every glyph in memory only. Touches no file.
    explicit ItemImageCache(std::optional<std::filesystem::path> directory);
    ItemImageCache(const ItemImageCache&) = delete;
    ItemImageCache& operator=(const ItemImageCache&) = delete;

    // The first Application Support folder of the user domain, the main bundle's identifier (the
    // program's own when it names none), "ItemImages", "v1"; none when there is no Application Support
    // folder.
    static std::optional<std::filesystem::path> defaultDirectory(const FileManager& fileManager,
                                                                 const FileSystem& fileSystem,
                                                                 const Bundles& bundles);
    // The SHA-1 of the key's text as 40 lower-case hexadecimal digits, then ".png".
    static std::string fileName(const MenuBarItemKey& key);
    // "2025-03-01T08:15:30Z" (the fraction dropped), and back; none for any other text.
    static std::string formatDate(Date date);
    static std::optional<Date> parseDate(const std::string& text);

    const std::optional<std::filesystem::path>& directory() const { return directory_; }

    // From memory, never waiting; before the disk load has merged only glyphs stored since launch.
    std::optional<CachedGlyph> glyph(const MenuBarItemKey& key);
    bool isLoaded() const;
    // Done once the disk load has merged.
    Task<void> load();
    // The keys held in memory.
    std::unordered_set<MenuBarItemKey> storedKeys();
    // Holds the glyph (replacing one of the same key) and writes it in the background. A glyph whose
    // colour sits only in half-transparent pixels is not held: the next launch would drop it again.
    void store(const CachedGlyph& glyph, const MenuBarItemKey& key);
    // Drops every glyph whose key is not in `keeping`, at once in memory and later on disk.
    void prune(const std::unordered_set<MenuBarItemKey>& keeping);
    // Forgets everything held, keeps the disk's glyphs out for good and deletes the folder.
    void removeAll();

private:
    struct State {
        std::unordered_map<MenuBarItemKey, CachedGlyph> glyphs;
        bool loadRequested = false;
        bool isLoaded = false;
    };

    void requestLoad();
    // Under the lock: drops the oldest glyphs beyond the limit and answers their keys.
    std::vector<MenuBarItemKey> evictLocked();
    // Under the lock: drops every glyph not kept and answers their keys.
    std::vector<MenuBarItemKey> pruneLocked(const std::unordered_set<MenuBarItemKey>& keeping);

    // On the queue.
    void loadFromDisk();
    void writeGlyph(const MenuBarItemKey& key, const CachedGlyph& glyph);
    void deleteGlyphs(const std::vector<MenuBarItemKey>& keys);
    void writeIndex();
    void removeFolder();

    const std::optional<std::filesystem::path> directory_;
    Logger log_{"com.velmorn.ombrix", "capture"};
    mutable std::mutex mutex_;
    State state_;
    // Last, so it goes first: a job still queued never runs against a half-destroyed cache.
    SerialQueue queue_{"com.velmorn.ombrix.item-images"};
};

}  // namespace ombrix
