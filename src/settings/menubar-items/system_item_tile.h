// SystemItemTile: the small coloured square, with the item's symbol in white, that stands for a macOS
// system item (Sound, Focus, Wi-Fi, ...) wherever the system shows one as a row or a cell, and the bare
// symbol as a template picture for places that tint it themselves.
//
// A plain value; the pictures are drawn on the caller's thread through the symbol library it passes.
#pragma once

#include <optional>
#include <string>

#include "platform/symbol_library.h"
#include "render/color.h"
#include "runtime/image.h"

namespace ombrix {

struct SystemItemTile {
    enum class Tint { blue, pink, indigo, gray, deepOrange, deepGreen };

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
    Image image(const SymbolLibrary& symbols, double side, double scale) const;
    // The bare symbol as a template picture of `side` points; none when the library lacks it.
    std::optional<Image> symbolImage(const SymbolLibrary& symbols, double side, double scale) const;

    bool operator==(const SystemItemTile&) const = default;
};

}  // namespace ombrix
