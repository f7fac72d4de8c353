#include "sim/sim_icons.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string_view>

#include "render/canvas.h"
#include "sim/symbol_painter.h"

namespace ombrix::SimIcons {

namespace {

constexpr double kInset = 2;
constexpr double kCornerRatio = 0.2;
// Tile colours stay in a middle band, so that no tile is near white or near black.
constexpr uint8_t kChannelBase = 0x40;
constexpr uint32_t kChannelSpread = 0x80;
constexpr render::Color kGenericTile = render::Color::fromRgb8(0x8E, 0x8E, 0x93);
constexpr render::Color kGenericMark = render::Color::fromRgb8(0xE5, 0xE5, 0xEA);
constexpr render::Color kAppMark = render::Color::fromRgb8(0xFF, 0xFF, 0xFF);
// A tile's symbol or letter fills this much of the tile.
constexpr double kMarkRatio = 0.6;
constexpr render::Color kPage = render::Color::fromRgb8(0xF2, 0xF2, 0xF7);
constexpr render::Color kPageEdge = render::Color::fromRgb8(0xAE, 0xAE, 0xB2);

// FNV-1a: stable across runs and platforms, unlike std::hash.
uint32_t stableHash(const std::string& text) {
    uint32_t hash = 2166136261u;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash;
}

uint8_t channel(uint32_t hash, int shift) {
    return static_cast<uint8_t>(kChannelBase + ((hash >> shift) % kChannelSpread));
}

std::optional<render::Canvas> blankCanvas() {
    auto created = Image::create(static_cast<int>(kSide * kScale), static_cast<int>(kSide * kScale), kScale);
    if (!created.image) {
        return std::nullopt;
    }
    return render::Canvas(*created.image);
}

// What a tile shows in its middle: a symbol, a letter, or a plain lighter square.
struct TileMark {
    std::string_view symbol;
    std::string_view letter;
};

Image tile(render::Color fill, render::Color markColor, TileMark mark = {}) {
    std::optional<render::Canvas> canvas = blankCanvas();
    if (!canvas) {
        return Image();
    }
    const double side = kSide - 2 * kInset;
    const Rect box(kInset, kInset, side, side);
    canvas->fillRoundedRect(box, side * kCornerRatio, fill);
    if (!mark.symbol.empty()) {
        const double symbolSide = side * kMarkRatio;
        render::ImageStyle style;
        style.templateTint = markColor;
        canvas->drawImage(
            SymbolPainter::symbolMask(mark.symbol, symbolSide, kScale),
            Rect(box.midX() - symbolSide / 2, box.midY() - symbolSide / 2, symbolSide, symbolSide), style);
    } else if (!mark.letter.empty()) {
        canvas->drawText(mark.letter, box, render::Font{side * kMarkRatio, render::FontWeight::bold},
                         markColor, render::HorizontalAlignment::center, render::VerticalAlignment::center);
    } else {
        // A lighter square in the middle, so that a tile reads as an icon and not as a plain swatch.
        canvas->fillRect(Rect(kSide * 3 / 8, kSide * 3 / 8, kSide / 4, kSide / 4), markColor);
    }
    return canvas->image();
}

// The first character of a name, upper-cased when it is an ASCII letter; a multi-byte character is kept
// whole.
std::string initialOf(std::string_view name) {
    if (name.empty()) {
        return {};
    }
    const auto lead = static_cast<unsigned char>(name.front());
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    std::string initial(name.substr(0, std::min(length, name.size())));
    if (length == 1) {
        initial[0] = static_cast<char>(std::toupper(lead));
    }
    return initial;
}

}  // namespace

render::Color appTileColor(const std::string& key) {
    const uint32_t hash = stableHash(key);
    return render::Color::fromRgb8(channel(hash, 0), channel(hash, 8), channel(hash, 16));
}

Image appIcon(const std::string& key, std::string_view name, std::string_view symbol) {
    const std::string initial = symbol.empty() ? initialOf(name) : std::string();
    return tile(appTileColor(key), kAppMark, TileMark{symbol, initial});
}

Image genericApplicationIcon() {
    return tile(kGenericTile, kGenericMark);
}

Image genericFileIcon() {
    std::optional<render::Canvas> canvas = blankCanvas();
    if (!canvas) {
        return Image();
    }
    // A page, taller than wide.
    const Rect page(kSide / 4, kInset, kSide / 2, kSide - 2 * kInset);
    canvas->fillRect(page, kPage);
    canvas->strokeRect(page, kPageEdge);
    return canvas->image();
}

}  // namespace ombrix::SimIcons
