/*
 * Serves an item's image for a point size, preferring a captured glyph from the item cache, then a
 * bundle glyph from the injected service, then the fallback provider's icon. Captured and bundle
 * pictures are fitted by changing only their scale, and each result is memoised per item and size
 * in its own map, reused while its stored timestamp equals the glyph's. Both maps share one sweep
 * threshold: when a new key arrives and the combined count has reached it, entries whose item has
 * left the cache or the catalog are dropped.
 */
#include "pictures/captured_image_provider.h"

#include <algorithm>
#include <unordered_set>

#include "runtime/main_thread.h"

namespace ombrix {

namespace {

// A picture may be this much wider than the point size it is fitted to: menu bar icons are often wide.
constexpr double kWidthBound = 1.6;
constexpr const char* kIndexPrefix = "idx:";

// The picture at the fitted size: the same pixels at the scale that gives that size.
Image fitted(Image image, double scale, double pointSize) {
    const Size size = CapturedImageProvider::fittedSize(image.width(), image.height(), scale, pointSize);
    if (image.width() > 0 && size.width > 0) {
        // Only the scale changes: a 64 px wide picture fitted to 32 pt wide gets scale 2.
        image.setScale(image.width() / size.width);
    }
    return image;
}

}  // namespace

bool CapturedImageProvider::RenderKeyLess::operator()(const RenderKey& a, const RenderKey& b) const {
    if (a.second != b.second) {
        return a.second < b.second;
    }
    if (a.first.ownerID != b.first.ownerID) {
        return a.first.ownerID < b.first.ownerID;
    }
    return a.first.discriminator < b.first.discriminator;
}

CapturedImageProvider::CapturedImageProvider(std::shared_ptr<ItemImageCache> cache,
                                             std::shared_ptr<const MenuBarCatalog> catalog,
                                             std::shared_ptr<AppIconImageProvider> fallback,
                                             Services services)
    : cache_(std::move(cache)),
      catalog_(std::move(catalog)),
      fallback_(std::move(fallback)),
      services_(std::move(services)) {}

Size CapturedImageProvider::fittedSize(int width, int height, double scale, double pointSize) {
    // A scale at or below 1 counts as 1. Example: 44x32 px at scale 2 is 22x16 pt, and for size 16
    // the factor is min(1, 1, 25.6/22 ≈ 1.16) = 1; a 60x16 pt picture instead gets min(1, 1,
    // 25.6/60) ≈ 0.43.
    const double s = scale <= 1 ? 1 : scale;
    const double pointWidth = width / s;
    const double pointHeight = height / s;
    // An empty picture or a zero, negative or NaN size gets a square of the point size, at least 1
    // pt on each side.
    if (!(pointWidth > 0) || !(pointHeight > 0) || !(pointSize > 0)) {
        const double side = pointSize <= 1 ? 1 : pointSize;
        return Size{side, side};
    }
    const double factor = std::min({1.0, pointSize / pointHeight, kWidthBound * pointSize / pointWidth});
    return Size{pointWidth * factor, pointHeight * factor};
}

std::optional<CachedGlyph> CapturedImageProvider::cachedGlyph(const MenuBarItem& item, bool ignoringSize) {
    std::optional<CachedGlyph> glyph = cache_->glyph(item.id);
    // Glyphs whose discriminator does not start with the index prefix are returned exactly as
    // cached.
    if (!glyph || !item.id.discriminator.starts_with(kIndexPrefix)) {
        return glyph;
    }
    // An index names another item once the app adds or removes items, so the layout must still match.
    if (!glyph->fingerprint) {
        // A glyph stored without a fingerprint cannot be checked, so it is treated as absent.
        return std::nullopt;
    }
    std::optional<Size> size;
    if (item.appFrame) {
        size = item.appFrame->size;
    }
    // The current fingerprint combines the catalog's item count for this item with its
    // app-reported size, which is none when the item has no app frame.
    const GlyphFingerprint current =
        GlyphFingerprint::make(static_cast<int>(catalog_->itemCount(item)), size);
    return glyph->fingerprint->matches(current, ignoringSize) ? glyph : std::nullopt;
}

std::optional<Image> CapturedImageProvider::capturedImage(const MenuBarItem& item, double pointSize) {
    OMBRIX_ASSERT_MAIN_THREAD();
    std::optional<CachedGlyph> glyph = cachedGlyph(item, false);
    if (!glyph) {
        return std::nullopt;
    }
    RenderKey key{item.id, pointSize};
    if (auto found = rendered_.find(key);
        found != rendered_.end() && found->second.madeFrom == glyph->capturedAt) {
        return found->second.image;
    }
    Image image = fitted(glyph->image, glyph->scale, pointSize);
    // The sweep runs only for a key not yet stored, and before insertion, so replacing an existing
    // entry never triggers it.
    if (!rendered_.contains(key)) {
        sweepRenderedIfDue();
    }
    rendered_.insert_or_assign(std::move(key), Rendered{glyph->capturedAt, image});
    return image;
}

std::optional<Image> CapturedImageProvider::bundleImage(const MenuBarItem& item, double pointSize) {
    OMBRIX_ASSERT_MAIN_THREAD();
    if (!services_.bundleGlyph) {
        return std::nullopt;
    }
    std::optional<BundleGlyph> glyph = services_.bundleGlyph(item);
    // Even a loaded bundle glyph is withheld unless screen recording is allowed.
    if (!glyph || !isScreenRecordingAllowed()) {
        return std::nullopt;
    }
    RenderKey key{item.id, pointSize};
    if (auto found = renderedBundle_.find(key);
        found != renderedBundle_.end() && found->second.madeFrom == glyph->loadedAt) {
        return found->second.image;
    }
    Image image = fitted(glyph->image, glyph->scale, pointSize);
    if (!renderedBundle_.contains(key)) {
        sweepRenderedIfDue();
    }
    renderedBundle_.insert_or_assign(std::move(key), Rendered{glyph->loadedAt, image});
    return image;
}

bool CapturedImageProvider::hasPicture(const MenuBarItem& item) {
    if (cachedGlyph(item, false)) {
        return true;
    }
    return isScreenRecordingAllowed() && services_.bundleGlyph && services_.bundleGlyph(item).has_value();
}

std::optional<GlyphExtractor::BarTone> CapturedImageProvider::barTone(const MenuBarItem& item) {
    std::optional<CachedGlyph> glyph = cachedGlyph(item, false);
    // Template glyphs report no bar tone; a non-template glyph reports the tone stored with it.
    if (!glyph || glyph->isTemplate) {
        return std::nullopt;
    }
    return glyph->barTone;
}

void CapturedImageProvider::sweepRenderedIfDue() {
    if (renderedCount() < renderedSweepAt_) {
        return;
    }
    // A captured picture is reached only through its glyph in the cache; a bundle picture only through
    // an item the catalog lists.
    const std::unordered_set<MenuBarItemKey> stored = cache_->storedKeys();
    std::erase_if(rendered_, [&](const auto& entry) { return !stored.contains(entry.first.first); });
    std::unordered_set<MenuBarItemKey> listed;
    for (const MenuBarItem& item : catalog_->snapshot().items) {
        listed.insert(item.id);
    }
    std::erase_if(renderedBundle_, [&](const auto& entry) { return !listed.contains(entry.first.first); });
    // The next sweep waits for twice the surviving count: if 300 entries survive it comes at 600,
    // and if 10 survive it comes at the floor.
    renderedSweepAt_ = std::max(kRenderedSweepFloor, 2 * renderedCount());
}

void CapturedImageProvider::forgetAll() {
    OMBRIX_ASSERT_MAIN_THREAD();
    cache_->removeAll();
    rendered_.clear();
    renderedBundle_.clear();
    fallback_->forgetAll();
    raiseRevision();
}

Image CapturedImageProvider::image(const MenuBarItem& item, double pointSize) {
    // The fallback is reached only when there is neither a valid captured glyph nor an allowed
    // bundle glyph.
    if (std::optional<Image> captured = capturedImage(item, pointSize)) {
        return *captured;
    }
    if (std::optional<Image> bundle = bundleImage(item, pointSize)) {
        return *bundle;
    }
    return fallback_->icon(item, pointSize);
}

}  // namespace ombrix
