#include "sim/sim_symbol_library.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "sim/symbol_painter.h"

namespace ombrix {
namespace {

// Each release adds symbols, so a name the system asks for may be missing on the version it runs on.
// The simulated library holds these names back to macOS 26, so that a missing name can be met on any
// older world; every other drawn name is there on every version the world supports.
struct Introduction {
    std::string_view name;
    OSVersion version;
};
constexpr Introduction kLaterSymbols[] = {
    {"lightbulb.fill", {26, 0, 0}},
    {"fan.fill", {26, 0, 0}},
};

// Most symbols take a square of their point size; these take another box, as pictures wider or shorter
// than a letter do in the system's library, so that fitting one into a square shows.
struct Proportions {
    std::string_view name;
    double width;   // times the point size
    double height;  // times the point size
};
constexpr Proportions kNonSquareSymbols[] = {
    {"rectangle.split.2x1", 1.5, 1.0},
    {"bed.double", 1.35, 0.85},
    {"banknote", 1.6, 0.95},
    {"airplane", 1.2, 1.0},
    {"figure.walk", 0.7, 1.0},
    {"hand.raised", 0.8, 1.05},
    {"pin", 0.75, 0.9},
    {"face.smiling", 0.9, 0.9},
};

// A symbol is as tall as its point size; each weight step up from regular widens its strokes and so the
// symbol by 2 %, as the system's symbols grow with weight.
constexpr double kWidthPerWeightStep = 0.02;

bool isPositive(double value) {
    return std::isfinite(value) && value > 0;
}

uint8_t scaled(uint8_t value, uint8_t alpha) {
    return static_cast<uint8_t>((static_cast<unsigned>(value) * alpha + 127) / 255);
}

}  // namespace

std::optional<OSVersion> SimSymbolLibrary::introducedIn(std::string_view name) {
    for (const Introduction& later : kLaterSymbols) {
        if (later.name == name) {
            return later.version;
        }
    }
    return std::nullopt;
}

bool SimSymbolLibrary::hasSymbol(std::string_view name) const {
    if (!SymbolPainter::hasSymbol(name)) {
        return false;
    }
    const std::optional<OSVersion> from = introducedIn(name);
    return !from || version_ >= *from;
}

std::optional<Size> SimSymbolLibrary::naturalSize(std::string_view name,
                                                  const SymbolConfiguration& configuration) const {
    if (!hasSymbol(name) || !isPositive(configuration.pointSize)) {
        return std::nullopt;
    }
    const int steps = static_cast<int>(configuration.weight) - static_cast<int>(SymbolWeight::regular);
    double width = 1;
    double height = 1;
    for (const Proportions& box : kNonSquareSymbols) {
        if (box.name == name) {
            width = box.width;
            height = box.height;
        }
    }
    const double pointSize = configuration.pointSize;
    return Size{pointSize * width * (1 + kWidthPerWeightStep * steps), pointSize * height};
}

std::optional<Image> SimSymbolLibrary::image(std::string_view name, const SymbolConfiguration&, Size size,
                                             double scale, const SymbolTint& tint) const {
    if (!hasSymbol(name) || !isPositive(size.width) || !isPositive(size.height) || !isPositive(scale)) {
        return std::nullopt;
    }
    // The painter's drawings are single-layer masks without colours of their own, so every rendering
    // draws them in the primary colour.
    const Image mask = SymbolPainter::symbolMask(name, std::min(size.width, size.height), scale);
    ImageResult canvas = Image::create(static_cast<int>(std::lround(size.width * scale)),
                                       static_cast<int>(std::lround(size.height * scale)), scale);
    if (mask.isEmpty() || !canvas.ok()) {
        return std::nullopt;
    }
    Image result = std::move(*canvas.image);
    const int left = (result.width() - mask.width()) / 2;
    const int top = (result.height() - mask.height()) / 2;
    for (int y = 0; y < mask.height(); ++y) {
        for (int x = 0; x < mask.width(); ++x) {
            const uint8_t coverage = mask.pixel(x, y).a;
            if (coverage != 0) {
                result.setPixel(
                    left + x, top + y,
                    Rgba8{tint.primary.r, tint.primary.g, tint.primary.b, scaled(tint.primary.a, coverage)});
            }
        }
    }
    return result;
}

}  // namespace ombrix
