/*
 * Implements the glyph cache. Callers read and change the in-memory map under mutex_, and every
 * file job (the disk load, glyph writes, deletions, index rewrites, folder removal) is queued on
 * queue_ and runs in order. requestLoad, called by each public operation except removeAll, queues
 * loadFromDisk once, so later jobs run after the disk merge. IndexEntry converts a glyph's
 * metadata to and from one object of index.json, while fileName and the date helpers name files
 * and encode timestamps. loadFromDisk checks every entry and PNG before merging, and evictLocked
 * trims the map to kLimit by capture date.
 */
#include "pictures/item_image_cache.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <system_error>

#include <fmt/format.h>

#include "runtime/files.h"
#include "runtime/png.h"
#include "runtime/sha1.h"

namespace ombrix {

namespace {

// Used for the folder name only when the main bundle reports no identifier.
constexpr const char* kOwnBundleID = "com.velmorn.ombrix";
constexpr const char* kIndexName = "index.json";
// Far above 256 entries of a few hundred bytes; a larger file is not an index of ours.
constexpr std::size_t kMaxIndexBytes = 16u << 20;
// A menu bar glyph is a few kilobytes; this bounds what a damaged file can make us read.
constexpr std::size_t kMaxPngBytes = 8u << 20;
// Glyphs smaller than this many points (or pixels at scale 1) on their longer side are noise.
constexpr double kMinimumPoints = 4;
// Compared with <=, so at scale 1 a glyph 3 pixels on its longer side is dropped and one of 4 is
// kept.
constexpr int kMinimumPixelsAtScaleOne = 3;
// Foundation's "unknown write error", the code a failed atomic write reports when the cause is unclear.
constexpr long kCocoaWriteUnknown = 512;
// Domain names written into log lines: the POSIX domain with errno when a cause is known,
// otherwise the Cocoa domain with kCocoaWriteUnknown.
constexpr const char* kPosixDomain = "NSPOSIXErrorDomain";
constexpr const char* kCocoaDomain = "NSCocoaErrorDomain";

// Orders index entries by the key's text, the same text fileName hashes, so the written order does
// not depend on the hash map's iteration order.
bool keyTextLess(const MenuBarItemKey& a, const MenuBarItemKey& b) {
    return a.description() < b.description();
}

// Why one entry cannot be decoded.
std::string missing(const char* key) {
    return fmt::format("the value for \"{}\" is missing", key);
}
std::string mistyped(const char* key) {
    return fmt::format("the value for \"{}\" has the wrong type", key);
}

// Reads as int64 first, so a value outside int such as 3000000000 is refused rather than wrapped;
// floats and non-numbers give none.
std::optional<int> intValue(const Json& value) {
    if (!value.is_number_integer()) {
        return std::nullopt;
    }
    const auto number = value.get<int64_t>();
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(number);
}

}  // namespace

// -- Index entries --

Json ItemImageCache::IndexEntry::toJson() const {
    // isFromDisplayStrip is always written, as false when absent, but fingerprint and barTone only
    // when present, so decoding reads their absence as none.
    Json object = Json::object();
    object["key"] = key.toJson();
    object["isTemplate"] = isTemplate;
    object["capturedAt"] = formatDate(capturedAt);
    object["pixelSize"] = Json{{"width", pixelSize.width}, {"height", pixelSize.height}};
    object["scale"] = scale;
    if (fingerprint) {
        object["fingerprint"] = fingerprint->toJson();
    }
    object["isFromDisplayStrip"] = isFromDisplayStrip.value_or(false);
    if (barTone) {
        object["barTone"] = std::string(GlyphExtractor::rawValue(*barTone));
    }
    return object;
}

// Checks fields in a fixed order and answers the first failure as text. key, isTemplate,
// capturedAt, pixelSize and scale are required. A required value that is present but null is found
// and then fails its type check, so it reads as mistyped, not missing.
std::variant<ItemImageCache::IndexEntry, std::string> ItemImageCache::IndexEntry::fromJson(const Json& json) {
    if (!json.is_object()) {
        return std::string("it is not an object");
    }
    IndexEntry entry;
    auto required = [&](const char* name) -> const Json* {
        auto found = json.find(name);
        return found == json.end() ? nullptr : &*found;
    };
    // An optional value that is null counts as absent, as a decoder of optionals reads it.
    auto optional = [&](const char* name) -> const Json* {
        auto found = json.find(name);
        return found == json.end() || found->is_null() ? nullptr : &*found;
    };

    const Json* key = required("key");
    if (!key) {
        return missing("key");
    }
    auto parsedKey = MenuBarItemKey::fromJson(*key);
    if (!parsedKey) {
        return mistyped("key");
    }
    entry.key = std::move(*parsedKey);

    const Json* isTemplate = required("isTemplate");
    if (!isTemplate) {
        return missing("isTemplate");
    }
    if (!isTemplate->is_boolean()) {
        return mistyped("isTemplate");
    }
    entry.isTemplate = isTemplate->get<bool>();

    const Json* capturedAt = required("capturedAt");
    if (!capturedAt) {
        return missing("capturedAt");
    }
    std::optional<Date> date =
        capturedAt->is_string() ? parseDate(capturedAt->get<std::string>()) : std::nullopt;
    if (!date) {
        return mistyped("capturedAt");
    }
    entry.capturedAt = *date;

    const Json* pixelSize = required("pixelSize");
    if (!pixelSize) {
        return missing("pixelSize");
    }
    // A pixelSize lacking width or height is reported as mistyped, not missing.
    if (!pixelSize->is_object() || !pixelSize->contains("width") || !pixelSize->contains("height")) {
        return mistyped("pixelSize");
    }
    std::optional<int> width = intValue((*pixelSize)["width"]);
    std::optional<int> height = intValue((*pixelSize)["height"]);
    if (!width || !height) {
        return mistyped("pixelSize");
    }
    entry.pixelSize = IndexEntry::PixelSize{*width, *height};

    const Json* scale = required("scale");
    if (!scale) {
        return missing("scale");
    }
    // Any JSON number is accepted, integers such as 2 included. The value is not range-checked
    // here; loadFromDisk handles zero or negative scales.
    if (!scale->is_number()) {
        return mistyped("scale");
    }
    entry.scale = scale->get<double>();

    if (const Json* fingerprint = optional("fingerprint")) {
        // A fingerprint with one bad field rejects the whole entry rather than just dropping the
        // fingerprint.
        entry.fingerprint = GlyphFingerprint::fromJson(*fingerprint);
        if (!entry.fingerprint) {
            return mistyped("fingerprint");
        }
    }
    if (const Json* strip = optional("isFromDisplayStrip")) {
        if (!strip->is_boolean()) {
            return mistyped("isFromDisplayStrip");
        }
        entry.isFromDisplayStrip = strip->get<bool>();
    }
    if (const Json* tone = optional("barTone")) {
        // A non-string tone and an unknown tone name fail the same way.
        entry.barTone =
            tone->is_string() ? GlyphExtractor::parseBarTone(tone->get<std::string>()) : std::nullopt;
        if (!entry.barTone) {
            return mistyped("barTone");
        }
    }
    return entry;
}

// -- Names and dates --

std::string ItemImageCache::fileName(const MenuBarItemKey& key) {
    // Hashing gives a fixed-length file name whatever characters the key text holds; keys with the
    // same description share one file.
    return sha1Hex(key.description()) + ".png";
}

std::string ItemImageCache::formatDate(Date date) {
    // Floors to whole seconds, so a time before 1970 with a fraction moves back to the earlier
    // second instead of being truncated toward zero.
    const auto seconds = static_cast<std::time_t>(std::floor(date.timeIntervalSince1970()));
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    // 32 bytes hold the 20 characters of the format plus its terminator.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

std::optional<Date> ItemImageCache::parseDate(const std::string& text) {
    // Internet date-times: "YYYY-MM-DDTHH:MM:SS" and "Z" or an offset "+HH:MM" / "-HH:MM".
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, consumed = 0;
    // Requiring exactly 19 consumed characters is what lets the zone be taken from offset 19
    // below.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &year, &month, &day, &hour, &minute, &second,
                    &consumed) != 6 ||
        consumed != 19) {
        return std::nullopt;
    }
    // Only ranges are checked: a 31st day in a 30-day month passes and timegm carries it into the
    // next month, and a second of 60 is allowed.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) {
        return std::nullopt;
    }
    const std::string zone = text.substr(19);
    int offsetSeconds = 0;
    // Any zone other than Z must be exactly six characters such as +02:00; text with no zone
    // suffix is refused too.
    if (zone != "Z") {
        int offsetHours = 0, offsetMinutes = 0;
        char sign = 0;
        if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':' ||
            std::sscanf(zone.c_str(), "%c%2d:%2d", &sign, &offsetHours, &offsetMinutes) != 3) {
            return std::nullopt;
        }
        // The sign applies to the whole offset, so -01:30 gives -5400 seconds.
        offsetSeconds = (offsetHours * 3600 + offsetMinutes * 60) * (sign == '-' ? -1 : 1);
    }
    std::tm utc{};
    utc.tm_year = year - 1900;
    utc.tm_mon = month - 1;
    utc.tm_mday = day;
    utc.tm_hour = hour;
    utc.tm_min = minute;
    utc.tm_sec = second;
    // timegm reads the fields as UTC, unlike mktime, so the process's own time zone never enters.
    const std::time_t seconds = timegm(&utc);
    // The offset is how far local time runs ahead of UTC, so it is subtracted: 10:00:00+02:00 ends
    // 7200 seconds earlier, at 08:00:00 UTC.
    return Date::fromTimeIntervalSince1970(static_cast<double>(seconds - offsetSeconds));
}

std::optional<std::filesystem::path> ItemImageCache::defaultDirectory(const FileManager& fileManager,
                                                                      const FileSystem& fileSystem,
                                                                      const Bundles& bundles) {
    // Only the first folder is used; an empty list answers none and the caller gets no directory.
    const std::vector<std::string> supports = fileManager.applicationSupportDirectories();
    if (supports.empty()) {
        return std::nullopt;
    }
    const std::string bundleID = bundles.mainBundle().identifier().value_or(kOwnBundleID);
    const std::string folder = supports.front() + "/" + bundleID + "/ItemImages/v1";
    return std::filesystem::path(fileSystem.fileSystemRepresentation(folder));
}

// -- The cache --

ItemImageCache::ItemImageCache(std::optional<std::filesystem::path> directory)
    : directory_(std::move(directory)) {}

// The flag is tested and set under one lock, so concurrent first calls queue loadFromDisk only
// once; the job itself is queued outside the lock.
void ItemImageCache::requestLoad() {
    bool wasRequested = false;
    {
        std::lock_guard lock(mutex_);
        wasRequested = state_.loadRequested;
        state_.loadRequested = true;
    }
    if (!wasRequested) {
        queue_.async([this] { loadFromDisk(); });
    }
}

std::optional<CachedGlyph> ItemImageCache::glyph(const MenuBarItemKey& key) {
    requestLoad();
    std::lock_guard lock(mutex_);
    auto found = state_.glyphs.find(key);
    // Answers a copy, which stays valid after the lock is released and the map changes.
    return found == state_.glyphs.end() ? std::nullopt : std::optional<CachedGlyph>(found->second);
}

bool ItemImageCache::isLoaded() const {
    std::lock_guard lock(mutex_);
    return state_.isLoaded;
}

// Jobs queued after this call are not awaited.
Task<void> ItemImageCache::load() {
    requestLoad();
    // Everything queued before this point, the disk load included, has run when the queue reaches it.
    co_await queue_.run([] {});
}

std::unordered_set<MenuBarItemKey> ItemImageCache::storedKeys() {
    requestLoad();
    std::lock_guard lock(mutex_);
    std::unordered_set<MenuBarItemKey> keys;
    for (const auto& [key, glyph] : state_.glyphs) {
        keys.insert(key);
    }
    return keys;
}

void ItemImageCache::store(const CachedGlyph& glyph, const MenuBarItemKey& key) {
    requestLoad();
    // The disk load drops glyphs whose colour sits only in their half-transparent pixels; holding one
    // would picture, store and lose it again at every launch.
    if (std::optional<GlyphBitmap> bitmap = GlyphBitmap::fromImage(glyph.image);
        bitmap && GlyphExtractor::hasColorFringe(*bitmap)) {
        return;
    }
    // Eviction runs in the same locked section as the insert, so the map never shows more than
    // kLimit glyphs. The evicted keys are carried to the file job.
    std::vector<MenuBarItemKey> evicted;
    {
        std::lock_guard lock(mutex_);
        state_.glyphs[key] = glyph;
        evicted = evictLocked();
    }
    // Without a directory the map is the only copy.
    if (!directory_) {
        return;
    }
    // The job captures key, glyph and evicted by value, because the caller's may be gone when it
    // runs. The PNG is written before the index is rewritten.
    queue_.async([this, key, glyph, evicted] {
        writeGlyph(key, glyph);
        deleteGlyphs(evicted);
        writeIndex();
    });
}

// Prunes the map now so lookups change at once, and records whether the disk load had already
// merged.
void ItemImageCache::prune(const std::unordered_set<MenuBarItemKey>& keeping) {
    requestLoad();
    std::vector<MenuBarItemKey> removed;
    bool wasLoaded = false;
    {
        std::lock_guard lock(mutex_);
        removed = pruneLocked(keeping);
        wasLoaded = state_.isLoaded;
    }
    queue_.async([this, keeping, removed, wasLoaded]() mutable {
        // Queue order ensures loadFromDisk has run by the time this job runs.
        if (!wasLoaded) {
            // Glyphs merged from disk since the first pass are pruned too.
            std::lock_guard lock(mutex_);
            std::vector<MenuBarItemKey> more = pruneLocked(keeping);
            removed.insert(removed.end(), more.begin(), more.end());
        }
        // When nothing was removed, neither files nor the index change, even with a directory.
        if (removed.empty()) {
            return;
        }
        log_.info("item images: pruned {} glyphs", removed.size());
        if (directory_) {
            deleteGlyphs(removed);
            writeIndex();
        }
    });
}

void ItemImageCache::removeAll() {
    {
        std::lock_guard lock(mutex_);
        state_.glyphs.clear();
        // Setting both flags stops any later requestLoad from queueing a load and makes an already
        // queued load skip its merge.
        state_.loadRequested = true;
        state_.isLoaded = true;
    }
    if (!directory_) {
        return;
    }
    // Queued behind earlier writes, so those finish first and are then removed with the folder.
    queue_.async([this] { removeFolder(); });
}

std::vector<MenuBarItemKey> ItemImageCache::evictLocked() {
    if (state_.glyphs.size() <= kLimit) {
        return {};
    }
    std::vector<std::pair<MenuBarItemKey, Date>> held;
    held.reserve(state_.glyphs.size());
    for (const auto& [key, glyph] : state_.glyphs) {
        held.emplace_back(key, glyph.capturedAt);
    }
    // A stable sort on capture date only, so equal dates keep the map's iteration order; with 258
    // glyphs, the two earliest captures go.
    std::stable_sort(held.begin(), held.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    std::vector<MenuBarItemKey> evicted;
    const std::size_t excess = held.size() - kLimit;
    for (std::size_t i = 0; i < excess; ++i) {
        state_.glyphs.erase(held[i].first);
        evicted.push_back(std::move(held[i].first));
    }
    return evicted;
}

std::vector<MenuBarItemKey> ItemImageCache::pruneLocked(const std::unordered_set<MenuBarItemKey>& keeping) {
    std::vector<MenuBarItemKey> removed;
    // erase answers the next iterator, so removing during the walk neither skips an element nor
    // uses an invalid iterator.
    for (auto it = state_.glyphs.begin(); it != state_.glyphs.end();) {
        if (keeping.contains(it->first)) {
            ++it;
        } else {
            removed.push_back(it->first);
            it = state_.glyphs.erase(it);
        }
    }
    return removed;
}

// -- File work, on the queue --

void ItemImageCache::loadFromDisk() {
    std::vector<std::pair<MenuBarItemKey, CachedGlyph>> loaded;
    std::size_t kept = 0;
    // A lambda, so each failure can return early to the merge below. The merge still runs with
    // whatever was collected, which sets isLoaded even when nothing was read.
    [&] {
        if (!directory_) {
            return;
        }
        const ReadFileResult index = readFile(*directory_ / kIndexName, kMaxIndexBytes);
        // A failed read is not logged and loads nothing.
        if (!index) {
            return;
        }
        std::vector<IndexEntry> entries;
        std::optional<Json> json = parseJson(*index.bytes);
        if (!json) {
            log_.error("item images: unreadable index: {}", "the data is not valid JSON");
            return;
        }
        if (!json->is_array()) {
            log_.error("item images: unreadable index: {}", "the data is not an array");
            return;
        }
        // Every entry is decoded before any PNG is read, so one bad entry stops the load before
        // any file work.
        for (std::size_t i = 0; i < json->size(); ++i) {
            auto decoded = IndexEntry::fromJson((*json)[i]);
            if (auto* reason = std::get_if<std::string>(&decoded)) {
                // Any bad entry makes the whole index untrustworthy: nothing of it is loaded.
                log_.error("item images: unreadable index: {}", fmt::format("entry {}: {}", i, *reason));
                return;
            }
            entries.push_back(std::get<IndexEntry>(std::move(decoded)));
        }
        for (IndexEntry& entry : entries) {
            // A missing or unreadable PNG skips only its own entry.
            const ReadFileResult file = readFile(*directory_ / fileName(entry.key), kMaxPngBytes);
            if (!file) {
                continue;
            }
            const auto* bytes = reinterpret_cast<const uint8_t*>(file.bytes->data());
            // A zero, negative or non-finite scale decodes at 1 instead of failing, but the size
            // filter below still uses entry.scale.
            const bool usableScale = std::isfinite(entry.scale) && entry.scale > 0;
            ImageResult decoded = decodePng(std::span<const uint8_t>(bytes, file.bytes->size()),
                                            usableScale ? entry.scale : 1.0);
            if (!decoded.ok()) {
                continue;
            }
            Image& image = *decoded.image;
            // A PNG whose pixel size differs from its entry is skipped.
            if (image.width() != entry.pixelSize.width || image.height() != entry.pixelSize.height) {
                continue;
            }
            const int longer = std::max(image.width(), image.height());
            // At scale 2, a glyph 7 pixels long is 3.5 points and dropped, while one of 8 is 4
            // points and kept; at scale 1 or below, the pixel rule applies.
            if (entry.scale <= 1 ? longer <= kMinimumPixelsAtScaleOne
                                 : longer / entry.scale < kMinimumPoints) {
                continue;
            }
            std::optional<GlyphBitmap> bitmap = GlyphBitmap::fromImage(image);
            if (bitmap && GlyphExtractor::hasColorFringe(*bitmap)) {
                continue;
            }
            CachedGlyph glyph;
            glyph.image = image;
            glyph.isTemplate = entry.isTemplate;
            glyph.scale = entry.scale;
            glyph.capturedAt = entry.capturedAt;
            glyph.fingerprint = entry.fingerprint;
            glyph.isFromDisplayStrip = entry.isFromDisplayStrip.value_or(false);
            // The stored tone is not trusted: the pixels say which bar the glyph was drawn for.
            glyph.barTone = entry.isTemplate || !bitmap ? std::nullopt : GlyphExtractor::barTone(*bitmap);
            // Counts every usable file, including duplicates and those a stored glyph or removeAll
            // keeps out of the map.
            ++kept;
            loaded.emplace_back(std::move(entry.key), std::move(glyph));
        }
    }();

    std::vector<MenuBarItemKey> evicted;
    {
        std::lock_guard lock(mutex_);
        // False when removeAll ran first, and then everything read is dropped.
        if (!state_.isLoaded) {
            // A later entry of one key replaces an earlier one; a glyph stored since launch wins.
            std::unordered_map<MenuBarItemKey, CachedGlyph> fromDisk;
            for (auto& [key, glyph] : loaded) {
                fromDisk[key] = std::move(glyph);
            }
            for (auto& [key, glyph] : fromDisk) {
                // try_emplace leaves a key already held untouched.
                state_.glyphs.try_emplace(key, std::move(glyph));
            }
            state_.isLoaded = true;
            // A merge can exceed kLimit. The evicted files are deleted below, outside the lock,
            // and the index is not rewritten here.
            evicted = evictLocked();
        }
    }
    deleteGlyphs(evicted);
    log_.info("item images: loaded {} glyphs from disk", kept);
}

void ItemImageCache::writeGlyph(const MenuBarItemKey& key, const CachedGlyph& glyph) {
    std::error_code error;
    // The folder is created on every write, since removeAll may have deleted it.
    std::filesystem::create_directories(*directory_, error);
    if (error) {
        log_.error("item images: cannot write a glyph: {} {}", kPosixDomain, error.value());
        return;
    }
    std::optional<std::vector<uint8_t>> png = encodePng(glyph.image);
    if (!png) {
        log_.error("item images: cannot encode a glyph");
        return;
    }
    // errno is cleared first, so a nonzero value afterward can be taken as the write's cause;
    // otherwise the Cocoa unknown code is logged.
    errno = 0;
    if (FileStatus written = writeFileAtomically(*directory_ / fileName(key), std::span<const uint8_t>(*png));
        !written) {
        const int code = errno;
        if (code != 0) {
            log_.error("item images: cannot write a glyph: {} {}", kPosixDomain, code);
        } else {
            log_.error("item images: cannot write a glyph: {} {}", kCocoaDomain, kCocoaWriteUnknown);
        }
    }
}

void ItemImageCache::deleteGlyphs(const std::vector<MenuBarItemKey>& keys) {
    if (!directory_) {
        return;
    }
    for (const MenuBarItemKey& key : keys) {
        std::error_code ignored;
        // Errors are ignored; each file is removed if present, and one already absent is no
        // failure.
        std::filesystem::remove(*directory_ / fileName(key), ignored);
    }
}

void ItemImageCache::writeIndex() {
    if (!directory_) {
        return;
    }
    std::vector<IndexEntry> entries;
    {
        // Snapshots the map under the lock, then sorts and encodes outside it, so callers are not
        // held up by JSON work.
        std::lock_guard lock(mutex_);
        entries.reserve(state_.glyphs.size());
        for (const auto& [key, glyph] : state_.glyphs) {
            // pixelSize comes from the image itself, so it matches what loadFromDisk decodes from
            // this glyph's PNG.
            entries.push_back(IndexEntry{key,
                                         glyph.isTemplate,
                                         glyph.capturedAt,
                                         {glyph.image.width(), glyph.image.height()},
                                         glyph.scale,
                                         glyph.fingerprint,
                                         glyph.isFromDisplayStrip,
                                         glyph.barTone});
        }
    }
    std::error_code error;
    std::filesystem::create_directories(*directory_, error);
    if (error) {
        log_.error("item images: cannot write the index: {}", error.message());
        return;
    }
    std::sort(entries.begin(), entries.end(),
              [](const IndexEntry& a, const IndexEntry& b) { return keyTextLess(a.key, b.key); });
    Json array = Json::array();
    for (const IndexEntry& entry : entries) {
        array.push_back(entry.toJson());
    }
    // Indented by 2; invalid UTF-8 in strings is replaced rather than making the dump throw.
    const std::string text = array.dump(2, ' ', false, Json::error_handler_t::replace);
    if (FileStatus written = writeFileAtomically(*directory_ / kIndexName, text); !written) {
        log_.error("item images: cannot write the index: {}", written.failure);
    }
}

void ItemImageCache::removeFolder() {
    std::error_code error;
    // A missing folder is not an error, and if the existence check itself fails, nothing is
    // removed.
    if (!std::filesystem::exists(*directory_, error)) {
        return;
    }
    std::filesystem::remove_all(*directory_, error);
    if (error) {
        log_.error("item images: cannot remove {}: {}", directory_->string(), error.message());
    }
}

}  // namespace ombrix
