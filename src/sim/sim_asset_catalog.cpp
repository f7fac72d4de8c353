/*
 * Draws the program's menu bar symbol pictures on demand, each as a new image at twice its point
 * size, and hands them out by asset name. Each name picks one of two drawings, a chevron-like
 * arrow or three stacked bars, and a flag chooses plain black, a shared diagonal gradient or two
 * flat tones; any other name yields nothing.
 */
#include "sim/sim_asset_catalog.h"

#include "render/canvas.h"
#include "render/path.h"

namespace ombrix::SimAssetCatalog {

namespace {

// Pixels per point, so a drawing 16 points wide becomes an image 32 pixels wide.
constexpr double kScale = 2;
// The drawings' own size in points; the program redraws them at its own heights.
constexpr double kWidth = 16;
constexpr double kArrowHeight = 8;
constexpr double kStackedHeight = 10;

// The gradient is built once, on the first call, and every drawing after it shares that same
// object.
const render::LinearGradient& gradient(double height) {
    static const render::LinearGradient g{
        Point{0, 0},
        Point{kWidth, height},
        {{0, render::Color::fromRgb8(0xFF, 0x5F, 0x6D)}, {1, render::Color::fromRgb8(0x5B, 0x8C, 0xFF)}}};
    return g;
}

// The image is the drawing's size times kScale: 32 by 16 pixels for the arrow and 32 by 20 for the
// bars. When Image::create yields no image, the caller draws nothing and returns none.
std::optional<Image> blank(double height) {
    auto created =
        Image::create(static_cast<int>(kWidth * kScale), static_cast<int>(height * kScale), kScale);
    return created.image;
}

// A chevron-like arrow pointing down.
std::optional<BundleImage> arrow(bool coloured) {
    auto target = blank(kArrowHeight);
    if (!target) {
        return std::nullopt;
    }
    render::Canvas canvas(*target);
    render::Path path;
    // The outline runs along the outer V through (8, 7) to (15, 1), steps 3 points inward, and
    // comes back along an inner V through (8, 4) to (4, 1). This leaves a filled band about 3
    // points thick.
    path.moveTo({1, 1})
        .lineTo({kWidth / 2, kArrowHeight - 1})
        .lineTo({kWidth - 1, 1})
        .lineTo({kWidth - 4, 1});
    path.lineTo({kWidth / 2, kArrowHeight - 4}).lineTo({4, 1}).close();
    if (coloured) {
        canvas.fillPath(path, gradient(kArrowHeight));
    } else {
        canvas.fillPath(path, render::Color::black());
    }
    // BundleImage's flag is set only for the plain black drawing.
    return BundleImage{canvas.image(), !coloured};
}

// Three stacked bars, the lowest the shortest.
std::optional<BundleImage> stacked(bool coloured, bool twoTone) {
    auto target = blank(kStackedHeight);
    if (!target) {
        return std::nullopt;
    }
    render::Canvas canvas(*target);
    // Each bar is 2 points tall, and the bars sit 3 points apart and stay centred. Bar 0 is 16
    // wide at y 1, bar 1 is 12 wide at y 4 with inset 2, and bar 2 is 8 wide at y 7 with inset 4.
    for (int i = 0; i < 3; ++i) {
        const double inset = i * 2.0;
        const Rect bar(inset, 1 + i * 3.0, kWidth - 2 * inset, 2);
        // In the two-tone version the first bar gets one colour and the other two share another.
        // The gradient bars have square corners because they are filled as plain rectangle paths.
        if (twoTone) {
            canvas.fillRoundedRect(bar, 1,
                                   i == 0 ? render::Color::fromRgb8(0x34, 0xC7, 0x59)
                                          : render::Color::fromRgb8(0x8E, 0x8E, 0x93));
        } else if (coloured) {
            render::Path path;
            path.addRect(bar);
            canvas.fillPath(path, gradient(kStackedHeight));
        } else {
            canvas.fillRoundedRect(bar, 1, render::Color::black());
        }
    }
    return BundleImage{canvas.image(), !coloured && !twoTone};
}

}  // namespace

// Every call draws a fresh picture. Names must match exactly, including case.
std::optional<BundleImage> image(const std::string& name) {
    if (name == "MenuBarSymbolArrow") {
        return arrow(false);
    }
    if (name == "MenuBarSymbolArrowGradient") {
        return arrow(true);
    }
    if (name == "MenuBarSymbolStacked") {
        return stacked(false, false);
    }
    if (name == "MenuBarSymbolStackedGradient") {
        return stacked(true, false);
    }
    if (name == "MenuBarSymbolStackedTwoTone") {
        return stacked(false, true);
    }
    return std::nullopt;
}

}  // namespace ombrix::SimAssetCatalog
