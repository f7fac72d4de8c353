/*
 * Builds the chevron's pictures at kScale. symbolImages picks a bundle asset for the chosen
 * MenuBarSymbol and redraws it into a blank image of a fixed point height, mirrored vertically for
 * the open state. It falls back to the system chevron symbol when no asset applies or the blank
 * image cannot be made. withDotHole and widened each copy an existing picture into a new blank
 * image: the first erases a circle at its corner, the second shifts it right to leave room. Both
 * return their input unchanged when the blank cannot be made, and the template flag travels with
 * every picture.
 */
#include "panel/chevron/chevron_pictures.h"

#include <algorithm>
#include <cmath>

#include "render/canvas.h"

namespace ombrix::ChevronPictures {

namespace {

// A bundle asset name with the point height it is drawn at; the width follows from the asset's
// aspect ratio.
struct AssetChoice {
    const char* name;
    double height;
};

// The chevron has no asset, so nullopt sends symbolImages to the system symbol; the trailing
// return covers a value outside the listed cases.
std::optional<AssetChoice> assetFor(MenuBarSymbol symbol) {
    switch (symbol) {
        case MenuBarSymbol::chevron:
            return std::nullopt;
        case MenuBarSymbol::arrow:
            return AssetChoice{"MenuBarSymbolArrow", 7.0};
        case MenuBarSymbol::stacked:
            return AssetChoice{"MenuBarSymbolStacked", 8.2};
        case MenuBarSymbol::arrowColor:
            return AssetChoice{"MenuBarSymbolArrowGradient", 7.0};
        case MenuBarSymbol::stackedColor:
            return AssetChoice{"MenuBarSymbolStackedGradient", 8.2};
        case MenuBarSymbol::stackedTwoTone:
            return AssetChoice{"MenuBarSymbolStackedTwoTone", 8.2};
    }
    return std::nullopt;
}

// Pixel size is point size times kScale, rounded; e.g. 11.5 × 7 points gives 23 × 14 pixels. The
// result is empty when creation fails.
std::optional<Image> blank(double width, double height) {
    return Image::create(static_cast<int>(std::lround(width * kScale)),
                         static_cast<int>(std::lround(height * kScale)), kScale)
        .image;
}

// Renders the symbol at its natural size for this point size and weight, monochrome, and marks it
// as a template; either lookup failing yields nullopt.
std::optional<ChevronPicture> chevronSymbol(bool open, const SymbolLibrary& symbols) {
    const char* name = open ? "chevron.up" : "chevron.down";
    const SymbolConfiguration configuration{kSymbolPointSize, SymbolWeight::semibold,
                                            SymbolRendering::monochrome};
    std::optional<Size> size = symbols.naturalSize(name, configuration);
    if (!size) {
        return std::nullopt;
    }
    std::optional<Image> image = symbols.image(name, configuration, *size, kScale, SymbolTint{});
    if (!image) {
        return std::nullopt;
    }
    return ChevronPicture{std::move(*image), true};
}

}  // namespace

std::optional<ChevronPicture> symbolImages(MenuBarSymbol symbol, bool open, const SymbolLibrary& symbols,
                                           const Bundles& bundles) {
    std::optional<AssetChoice> choice = assetFor(symbol);
    std::optional<BundleImage> asset = choice ? bundles.imageAsset(choice->name) : std::nullopt;
    // An asset with an empty image is treated like a missing one.
    if (!asset || asset->image.isEmpty()) {
        return chevronSymbol(open, symbols);
    }
    const double height = choice->height;
    // Clamped to 1 so a zero-height asset cannot divide by zero.
    const double assetHeight = std::max(asset->image.pointHeight(), 1.0);
    // Keeps the asset's aspect ratio at the target height, rounded to whole points; e.g. a 20 × 10
    // asset at height 7 gives 14.
    const double width = std::round(height * asset->image.pointWidth() / assetHeight);
    std::optional<Image> target = blank(width, height);
    if (!target) {
        return chevronSymbol(open, symbols);
    }
    render::Canvas canvas(*target);
    if (open) {
        // The open picture is the closed one upside down.
        canvas.translate(0, height);
        // After the translate, this maps y to height − y, so the drawing lands in the same rect
        // upside down.
        canvas.scale(1, -1);
    }
    canvas.drawImage(asset->image, Rect(0, 0, width, height));
    return ChevronPicture{canvas.image(), asset->isTemplate};
}

ChevronPicture withDotHole(const ChevronPicture& symbol) {
    const double width = symbol.image.pointWidth();
    std::optional<Image> target = blank(width, symbol.image.pointHeight());
    if (!target) {
        return symbol;
    }
    render::Canvas canvas(*target);
    canvas.drawImage(symbol.image, Rect(0, 0, width, symbol.image.pointHeight()));
    // With destinationOut, the filled ellipse erases what lies under it, whatever its colour,
    // leaving transparency.
    canvas.setBlendMode(render::BlendMode::destinationOut);
    const double r = kDotHoleDiameter / 2;
    // The rect starts at (width − r, −r), so the circle is centred on the corner point (width, 0)
    // and only the quarter inside the image is cut; with diameter 9, r is 4.5.
    canvas.fillEllipse(Rect(width - r, -r, kDotHoleDiameter, kDotHoleDiameter), render::Color::black());
    return ChevronPicture{canvas.image(), symbol.isTemplate};
}

ChevronPicture widened(const ChevronPicture& picture, double width) {
    const double w = picture.image.pointWidth();
    const double h = picture.image.pointHeight();
    std::optional<Image> target = blank(w + width, h);
    if (!target) {
        return picture;
    }
    render::Canvas canvas(*target);
    // Drawing at x = width leaves the added points blank on the left; e.g. a 16-point picture
    // widened by 30 becomes 46 points, with the picture at 30 to 46.
    canvas.drawImage(picture.image, Rect(width, 0, w, h));
    return ChevronPicture{canvas.image(), picture.isTemplate};
}

}  // namespace ombrix::ChevronPictures
