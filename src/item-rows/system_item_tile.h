// SystemItemTile: the small coloured square, with the item's symbol in white, that stands for a macOS
// system item (Sound, Focus, Wi-Fi, ...) wherever the system shows one as a row or a cell, and the bare
// symbol as a template picture for places that tint it themselves.
//
// A plain value; the pictures are drawn on the caller's thread through the symbol library it passes.
// Panel rebuilds ask for the same tiles again and again, so each picture is kept once per tile, side and
// screen scale in the `Pictures` the caller hands in, which guard themselves; the program keeps one for
// the panel and the Panel tab to share.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/symbol_library.h"
#include "render/color.h"
#include "runtime/image.h"

namespace ombrix {

struct SystemItemTile {
    enum class Tint { blue, pink, indigo, gray, deepOrange, deepGreen };

    // What a cached picture is kept under, a cache of pictures, and the two caches of whole tiles and
    // bare symbols (below).
    struct ImageKey;
    struct ImageKeyHash;
    class ImageCache;
    struct Pictures;

    std::string symbol;
    Tint tint = Tint::gray;

    // The tile of a system item id ("system:wifi"); none for an id that is no unit.
    static std::optional<SystemItemTile> tile(const std::string& systemID);
    // The tint's colour.
    static Rgba8 color(Tint tint);
    // The tint's colour, blended `towardWhite` (0...1) of the way to white: the tile's gradient runs
    // from the blend of `kTopWhiteShare` at the top to the tint itself at the bottom.
    static render::Color gradientColor(Tint tint, double towardWhite = 0);

    // The tile's corner radius, as a share of its side.
    static constexpr double kCornerShare = 0.25;
    // How far the gradient's top colour is blended toward white.
    static constexpr double kTopWhiteShare = 0.22;
    // The tile's symbol and the bare symbol, as shares of the side.
    static constexpr double kTileSymbolShare = 0.6;
    static constexpr double kBareSymbolShare = 0.8;

    // The whole tile, `side` × `side` points at `scale` pixels per point: a rounded square in a gradient
    // of the tint, the symbol centred in white. A symbol the library lacks leaves the square plain.
    Image draw(const SymbolLibrary& symbols, double side, double scale) const;
    // The bare symbol as a template picture of `side` points; none when the library lacks it.
    std::optional<Image> drawSymbol(const SymbolLibrary& symbols, double side, double scale) const;

    // The picture of the whole tile (`draw`) kept in `pictures`, made once per side and scale and then
    // shared.
    std::shared_ptr<const Image> image(Pictures& pictures, const SymbolLibrary& symbols, double side,
                                       double scale) const;
    // The picture of the bare symbol (`drawSymbol`) kept in `pictures`, made once per side and scale and
    // then shared; none when the library lacks the symbol, and then nothing is kept. The tint is part of
    // the key but does not change the picture.
    std::shared_ptr<const Image> symbolImage(Pictures& pictures, const SymbolLibrary& symbols, double side,
                                             double scale) const;

    bool operator==(const SystemItemTile&) const = default;
};

// What a cached picture is kept under: the tile, its side in points and the screen scale. Sides and scales
// compare as numbers, so -0 and +0 are one key.
struct SystemItemTile::ImageKey {
    SystemItemTile tile;
    double side = 0;
    double scale = 1;

    bool operator==(const ImageKey&) const = default;
};
struct SystemItemTile::ImageKeyHash {
    std::size_t operator()(const ImageKey& key) const;
};

// Pictures of tiles by key, each made once and kept for the life of the program; only grows. Guards
// itself.
class SystemItemTile::ImageCache {
public:
    // The picture under `key`, else what `make` gives, kept unless it is none.
    std::shared_ptr<const Image> image(const ImageKey& key,
                                       const std::function<std::shared_ptr<const Image>()>& make);
    std::size_t count() const;

private:
    mutable std::mutex mutex_;
    std::unordered_map<ImageKey, std::shared_ptr<const Image>, ImageKeyHash> images_;
};
// The pictures of whole tiles and of bare symbols, kept by whoever draws the same tiles again and again.
struct SystemItemTile::Pictures {
    ImageCache tiles;
    ImageCache symbols;
};

}  // namespace ombrix
