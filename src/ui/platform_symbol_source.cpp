/*
 * Adapts a shared symbol library to the views' symbol source. Sizes come straight from the
 * library's natural size. Drawing asks the library for a finished image at the rect's size and the
 * canvas's scale, tinted with three byte colours, then draws it into the rect. Both paths first
 * turn the view's configuration into the library's through libraryConfiguration, which maps point
 * size, weight and rendering mode case by case.
 */
#include "ui/platform_symbol_source.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ombrix::ui {
namespace {

SymbolWeight libraryWeight(render::FontWeight weight) {
    switch (weight) {
        case render::FontWeight::regular:
            return SymbolWeight::regular;
        case render::FontWeight::medium:
            return SymbolWeight::medium;
        case render::FontWeight::semibold:
            return SymbolWeight::semibold;
        case render::FontWeight::bold:
            return SymbolWeight::bold;
    }
    // Reached only for a weight outside the four named cases, which then draws as regular.
    return SymbolWeight::regular;
}

SymbolRendering libraryRendering(SymbolRenderingMode mode) {
    switch (mode) {
        case SymbolRenderingMode::monochrome:
            return SymbolRendering::monochrome;
        case SymbolRenderingMode::hierarchical:
            return SymbolRendering::hierarchical;
        case SymbolRenderingMode::multicolor:
            return SymbolRendering::multicolor;
    }
    // As with weights, an unnamed rendering mode falls back to monochrome.
    return SymbolRendering::monochrome;
}

// Clamps to 0 through 1 before scaling, so out-of-range channels cannot wrap the byte; 0.5 becomes
// lround(127.5) = 128.
uint8_t byteChannel(double value) {
    return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255));
}

Rgba8 pixelColor(const render::Color& color) {
    return Rgba8{byteChannel(color.r), byteChannel(color.g), byteChannel(color.b), byteChannel(color.a)};
}

}  // namespace

ombrix::SymbolConfiguration PlatformSymbolSource::libraryConfiguration(
    const SymbolConfiguration& configuration) {
    return ombrix::SymbolConfiguration{configuration.pointSize, libraryWeight(configuration.weight),
                                       libraryRendering(configuration.renderingMode)};
}

std::optional<Size> PlatformSymbolSource::size(std::string_view name,
                                               const SymbolConfiguration& configuration) const {
    return library_->naturalSize(name, libraryConfiguration(configuration));
}

bool PlatformSymbolSource::draw(render::Canvas& canvas, std::string_view name, const Rect& rect,
                                const SymbolConfiguration& configuration, const SymbolColors& colors) const {
    const SymbolTint tint{pixelColor(colors.primary), pixelColor(colors.secondary),
                          pixelColor(colors.tertiary)};
    const std::optional<Image> image = library_->image(
        name, libraryConfiguration(configuration), Size{rect.width(), rect.height()}, canvas.scale(), tint);
    // A name the library cannot render gives no image, and false tells the caller nothing was
    // drawn.
    if (!image) {
        return false;
    }
    canvas.drawImage(*image, rect);
    return true;
}

}  // namespace ombrix::ui
