#include "sim/sim_icons.h"

#include <cstdint>

#include "render/canvas.h"

namespace ombrix::SimIcons {

namespace {

constexpr double kInset = 2;
constexpr double kCornerRatio = 0.2;
// Tile colours stay in a middle band, so that no tile is near white or near black.
constexpr uint8_t kChannelBase = 0x40;
constexpr uint32_t kChannelSpread = 0x80;
constexpr render::Color kGenericTile = render::Color::fromRgb8(0x8E, 0x8E, 0x93);
constexpr render::Color kGenericMark = render::Color::fromRgb8(0xE5, 0xE5, 0xEA);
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

Image tile(render::Color fill, render::Color mark) {
    std::optional<render::Canvas> canvas = blankCanvas();
    if (!canvas) {
        return Image();
    }
    const double side = kSide - 2 * kInset;
    canvas->fillRoundedRect(Rect(kInset, kInset, side, side), side * kCornerRatio, fill);
    // A lighter square in the middle, so that a tile reads as an icon and not as a plain swatch.
    canvas->fillRect(Rect(kSide * 3 / 8, kSide * 3 / 8, kSide / 4, kSide / 4), mark);
    return canvas->image();
}

}  // namespace

render::Color appTileColor(const std::string& key) {
    const uint32_t hash = stableHash(key);
    return render::Color::fromRgb8(channel(hash, 0), channel(hash, 8), channel(hash, 16));
}

Image appIcon(const std::string& key) {
    return tile(appTileColor(key), kGenericMark);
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
