// CapturedImageProvider: what the panel, the Settings list of menu bar apps and the notification code
// draw a menu bar icon from: its captured glyph, else a glyph read from its owner app's bundle (while
// Screen Recording is allowed), else the owner app's icon.
//
// Main thread only; an observable model: views read `revision()` and redraw when it rises (after
// `forgetAll()`, when bundle glyphs change, and when the capture coordinator says stored glyphs
// changed). Every picture is fitted to the asked point size once per item key, point size and glyph
// instant and then remembered, so a redraw is a map lookup. The cache's lookups never wait for the disk.
//
// A glyph picture is a template (to be tinted for the bar) as its glyph says: `cachedGlyph(for:)` tells,
// and a bundle glyph always is one.
//
// Built once by the environment with the cache, the catalog (for item counts) and the app icon provider;
// the bundle glyph lookup and the Screen Recording test come in as services the environment wires.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "catalog/menu_bar_catalog.h"
#include "pictures/bundle_glyph.h"
#include "pictures/item_image_cache.h"
#include "pictures/item_image_provider.h"
#include "runtime/geometry.h"
#include "runtime/observation.h"

namespace ombrix {

class CapturedImageProvider final : public ItemImageProvider {
public:
    struct Services {
        // The bundle glyph of an item's owner; empty: there are none.
        std::function<std::optional<BundleGlyph>(const MenuBarItem&)> bundleGlyph;
        // Whether Screen Recording is granted; empty: not granted.
        std::function<bool()> screenRecordingAllowed;
    };

    CapturedImageProvider(std::shared_ptr<ItemImageCache> cache,
                          std::shared_ptr<const MenuBarCatalog> catalog,
                          std::shared_ptr<AppIconImageProvider> fallback, Services services);
    CapturedImageProvider(const CapturedImageProvider&) = delete;
    CapturedImageProvider& operator=(const CapturedImageProvider&) = delete;

    // The size in points a picture of `width` × `height` pixels at `scale` takes when fitted to
    // `pointSize`: never enlarged, at most `pointSize` high and 1.6 × `pointSize` wide; a square of
    // `pointSize` (at least 1) when a side or the point size is not above zero.
    static Size fittedSize(int width, int height, double scale, double pointSize);

    // The stored glyph, when it still belongs to the item: an item keyed by its index must have the
    // fingerprint it was pictured with.
    std::optional<CachedGlyph> cachedGlyph(const MenuBarItem& item, bool ignoringSize);
    std::optional<Image> capturedImage(const MenuBarItem& item, double pointSize);
    std::optional<Image> bundleImage(const MenuBarItem& item, double pointSize);
    bool hasPicture(const MenuBarItem& item);
    // The Screen Recording answer the bundle glyphs wait for; false without one.
    bool isScreenRecordingAllowed() const {
        return services_.screenRecordingAllowed && services_.screenRecordingAllowed();
    }
    std::optional<GlyphExtractor::BarTone> barTone(const MenuBarItem& item);
    // Forgets every captured glyph and every picture made, then raises the revision.
    void forgetAll();

    Image image(const MenuBarItem& item, double pointSize) override;
    Image appIcon(const MenuBarItem& item, double pointSize) override {
        return fallback_->icon(item, pointSize);
    }

    int revision() const { return revision_.get(); }
    // Tells the views that the pictures changed.
    void raiseRevision() { revision_.set(revision_.peek() + 1); }

    // How many fitted pictures it keeps for reuse. Pictures of items whose glyph the cache dropped, or
    // that the catalog no longer lists, go once the count doubles since the last sweep (never below
    // `kRenderedSweepFloor`), so a long run does not keep a picture of every item it ever drew.
    size_t renderedCount() const { return rendered_.size() + renderedBundle_.size(); }
    static constexpr size_t kRenderedSweepFloor = 2 * ItemImageCache::kLimit;

private:
    struct Rendered {
        Date madeFrom;  // the glyph's capture (or, for bundle glyphs, load) instant
        Image image;
    };
    using RenderKey = std::pair<MenuBarItemKey, double>;
    struct RenderKeyLess {
        bool operator()(const RenderKey& a, const RenderKey& b) const;
    };

    Observable<int> revision_{0};
    std::shared_ptr<ItemImageCache> cache_;
    std::shared_ptr<const MenuBarCatalog> catalog_;
    std::shared_ptr<AppIconImageProvider> fallback_;
    Services services_;
    std::map<RenderKey, Rendered, RenderKeyLess> rendered_;
    std::map<RenderKey, Rendered, RenderKeyLess> renderedBundle_;
    size_t renderedSweepAt_ = kRenderedSweepFloor;

    // Before a new picture is kept: drops the pictures nothing can ask for again once there are many.
    void sweepRenderedIfDue();
};

}  // namespace ombrix
