/*
 * Turns a system item id into a tile, taking the symbol from its unit and the tint from a fixed
 * table, with gray for ids not in the table. It maps each tint to an RGBA colour and to lighter
 * blends for the gradient, and draws either the whole tile or the bare symbol through the symbol
 * library. `ImageCache` keeps each drawn picture under its tile, side and scale in a mutex-guarded
 * map. It makes pictures on a miss and returns the stored shared picture on a hit.
 */
#include "item-rows/system_item_tile.h"

#include <cmath>
#include <map>
#include <utility>

#include "menubar/system_item_units.h"
#include "render/canvas.h"
#include "runtime/value_hash.h"

namespace ombrix {

std::optional<SystemItemTile> SystemItemTile::tile(const std::string& systemID) {
    const std::optional<SystemItemUnits::Unit> unit = SystemItemUnits::unit(systemID);
    // Units missing from the tint table get gray; for example "system:bluetooth" is not listed
    // there.
    if (!unit) {
        return std::nullopt;
    }
    // The static map is built once, on the first call.
    static const std::map<std::string, Tint> tints = {
        {"system:sound", Tint::pink},
        {"system:focus", Tint::indigo},
        {"system:display", Tint::blue},
        {"system:screen-mirroring", Tint::blue},
        {"system:now-playing", Tint::deepOrange},
        {"system:siri", Tint::indigo},
        {"system:wifi", Tint::blue},
        {"system:battery", Tint::deepGreen},
    };
    const auto found = tints.find(systemID);
    return SystemItemTile{unit->symbol, found == tints.end() ? Tint::gray : found->second};
}

Rgba8 SystemItemTile::color(Tint tint) {
    switch (tint) {
        case Tint::blue:
            return {0, 122, 255, 255};
        case Tint::pink:
            return {255, 45, 85, 255};
        case Tint::indigo:
            return {88, 86, 214, 255};
        case Tint::gray:
            return {142, 142, 147, 255};
        case Tint::deepOrange:
            return {201, 52, 0, 255};
        case Tint::deepGreen:
            return {36, 138, 61, 255};
    }
    // Reached only for a value outside the enumerators, which gives the same gray.
    return {142, 142, 147, 255};
}

render::Color SystemItemTile::gradientColor(Tint tint, double towardWhite) {
    const Rgba8 c = color(tint);
    // Moves each channel `towardWhite` of the way to 255, then scales it to 0…1; alpha is left as
    // is. For example, blue's green channel of 122 at 0.22 becomes (122 + 133 × 0.22) / 255 ≈
    // 0.593.
    const auto channel = [&](uint8_t v) { return (v + (255 - v) * towardWhite) / 255.0; };
    return render::Color{channel(c.r), channel(c.g), channel(c.b), c.a / 255.0};
}

Image SystemItemTile::draw(const SymbolLibrary& symbols, double side, double scale) const {
    // The pixel side is rounded up, so 20.3 points at scale 2 gives 41 pixels.
    const int pixels = static_cast<int>(std::ceil(side * scale));
    ImageResult target = Image::create(pixels, pixels, scale);
    // When the image cannot be created, an empty image is returned.
    if (!target.ok()) {
        return Image();
    }
    render::Canvas canvas(*target.image);
    const Rect whole(0, 0, side, side);
    render::LinearGradient gradient;
    gradient.start = Point{0, 0};
    gradient.end = Point{0, side};
    gradient.stops = {{0, gradientColor(tint, kTopWhiteShare)}, {1, gradientColor(tint)}};
    // The clip is set before the fill, so the gradient takes the rounded shape.
    canvas.clipToRoundedRect(whole, side * kCornerShare);
    canvas.fillRect(whole, gradient);
    SymbolConfiguration configuration;
    configuration.pointSize = side * kTileSymbolShare;
    configuration.weight = SymbolWeight::semibold;
    // The symbol is drawn at its natural size and centred; for example, a 14 × 12 symbol on a side
    // of 20 is placed at (3, 4). A missing symbol or a failed draw leaves the square plain.
    if (std::optional<Size> natural = symbols.naturalSize(symbol, configuration)) {
        SymbolTint white;
        white.primary = {255, 255, 255, 255};
        if (std::optional<Image> drawn = symbols.image(symbol, configuration, *natural, scale, white)) {
            const Rect placed((side - natural->width) / 2, (side - natural->height) / 2, natural->width,
                              natural->height);
            canvas.drawImage(*drawn, placed);
        }
    }
    return canvas.image();
}

std::optional<Image> SystemItemTile::drawSymbol(const SymbolLibrary& symbols, double side,
                                                double scale) const {
    SymbolConfiguration configuration;
    configuration.pointSize = side * kBareSymbolShare;
    // Passing an empty tint gives the template picture, sized side × side.
    return symbols.image(symbol, configuration, Size{side, side}, scale, {});
}

std::shared_ptr<const Image> SystemItemTile::image(Pictures& pictures, const SymbolLibrary& symbols,
                                                   double side, double scale) const {
    // `make` runs only on a miss; the key holds a copy of this tile together with the side and
    // scale.
    return pictures.tiles.image({*this, side, scale},
                                [&] { return std::make_shared<const Image>(draw(symbols, side, scale)); });
}

std::shared_ptr<const Image> SystemItemTile::symbolImage(Pictures& pictures, const SymbolLibrary& symbols,
                                                         double side, double scale) const {
    return pictures.symbols.image({*this, side, scale}, [&]() -> std::shared_ptr<const Image> {
        std::optional<Image> drawn = drawSymbol(symbols, side, scale);
        // A missing symbol returns null, so nothing is stored and a later call tries the library
        // again.
        return drawn ? std::make_shared<const Image>(std::move(*drawn)) : nullptr;
    });
}

std::size_t SystemItemTile::ImageKeyHash::operator()(const ImageKey& key) const {
    // Sides and scales hash as numbers, -0 as +0, since the two compare equal.
    return ValueHash::all(key.tile.symbol, static_cast<int>(key.tile.tint), key.side, key.scale);
}

std::shared_ptr<const Image> SystemItemTile::ImageCache::image(
    const ImageKey& key, const std::function<std::shared_ptr<const Image>()>& make) {
    {
        std::lock_guard lock(mutex_);
        // The first lookup is made under the lock, and a hit returns at once without drawing.
        if (const auto found = images_.find(key); found != images_.end()) {
            return found->second;
        }
    }
    // Drawn without the lock; should another thread have stored the key meanwhile, its picture stays the
    // one everybody shares.
    std::shared_ptr<const Image> made = make();
    // A null result is neither stored nor replaced; it is passed back as none.
    if (!made) {
        return nullptr;
    }
    std::lock_guard lock(mutex_);
    return images_.try_emplace(key, std::move(made)).first->second;
}

std::size_t SystemItemTile::ImageCache::count() const {
    std::lock_guard lock(mutex_);
    return images_.size();
}

}  // namespace ombrix
