#include "render/qt_image_bridge.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace ombrix::render {

namespace {

// How many bytes of straight pixels one band of a surface's conversion holds.
constexpr std::size_t kBandBytes = 64 * 1024;

// c × a / 255, rounded to the nearest integer.
inline uint32_t multiplyRounded(uint32_t c, uint32_t a) {
    return (c * a * 2 + 255) / 510;
}

// A straight-alpha pixel as premultiplied ARGB32 (0xAARRGGBB).
inline QRgb premultiplied(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    if (a == 255) {
        return 0xFF000000u | (r << 16) | (g << 8) | b;
    }
    if (a == 0) {
        return 0;
    }
    return (a << 24) | (multiplyRounded(r, a) << 16) | (multiplyRounded(g, a) << 8) | multiplyRounded(b, a);
}

inline uint8_t toByte(double component) {
    if (!(component > 0)) {
        return 0;  // also NaN
    }
    return static_cast<uint8_t>(std::lround(std::min(component, 1.0) * 255));
}

// The bytes a surface of that many pixels takes; none when a side is not positive or it would not fit
// in memory.
std::optional<std::size_t> surfaceBytes(int width, int height) {
    if (width <= 0 || height <= 0) {
        return std::nullopt;
    }
    const std::size_t bytesPerLine = static_cast<std::size_t>(width) * 4;
    if (bytesPerLine > std::numeric_limits<std::size_t>::max() / static_cast<std::size_t>(height)) {
        return std::nullopt;
    }
    return bytesPerLine * static_cast<std::size_t>(height);
}

// A premultiplied surface over `pixels`, rows without padding, at 72 dots per inch; `cleanup`, when
// given, frees the pixels with the surface. Null when Qt refuses it (the pixels are then not freed).
QImage surfaceOver(void* pixels, int width, int height, QImageCleanupFunction cleanup = nullptr) {
    QImage surface(static_cast<uchar*>(pixels), width, height, static_cast<qsizetype>(width) * 4,
                   QImage::Format_ARGB32_Premultiplied, cleanup, cleanup ? pixels : nullptr);
    if (!surface.isNull()) {
        surface.setDotsPerMeterX(kSurfaceDotsPerMeter);
        surface.setDotsPerMeterY(kSurfaceDotsPerMeter);
    }
    return surface;
}

}  // namespace

QImage makeBlankSurface(int width, int height) {
    const std::optional<std::size_t> bytes = surfaceBytes(width, height);
    if (!bytes) {
        return QImage();
    }
    // Zeroed by the allocator, which is transparent: a large block comes as pages the system zeroes
    // only when first touched, so what is never drawn on is never written.
    void* pixels = std::calloc(*bytes, 1);
    if (pixels == nullptr) {
        return QImage();
    }
    QImage surface = surfaceOver(pixels, width, height, [](void* block) { std::free(block); });
    if (surface.isNull()) {
        std::free(pixels);
    }
    return surface;
}

QImage SurfaceMemory::surface(int width, int height) {
    const std::optional<std::size_t> bytes = surfaceBytes(width, height);
    if (!bytes) {
        return QImage();
    }
    if (*bytes > bytes_) {
        // Let go of the old block first: both at once would need the memory of the two.
        block_.reset();
        bytes_ = 0;
        // Zeroed by the allocator, as a fresh surface is (see `makeBlankSurface`).
        block_.reset(std::calloc(*bytes, 1));
        if (!block_) {
            return QImage();
        }
        bytes_ = *bytes;
    } else {
        std::memset(block_.get(), 0, *bytes);
    }
    return surfaceOver(block_.get(), width, height);
}

QImage makeSurface(const Image& image) {
    // Qt's own conversion is vectorised; a loop here would be slow in unoptimised builds.
    QImage surface = wrapImage(image).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (surface.isNull()) {
        return surface;
    }
    surface.setDotsPerMeterX(kSurfaceDotsPerMeter);
    surface.setDotsPerMeterY(kSurfaceDotsPerMeter);
    return surface;
}

Image imageFromSurface(const QImage& surface, double scale) {
    if (surface.isNull()) {
        return Image();
    }
    ImageResult made = Image::create(surface.width(), surface.height(), scale);
    if (!made.ok()) {
        return Image();
    }
    Image image = std::move(*made.image);
    copySurfaceArea(surface, surface.rect(), image, QPoint(0, 0), true);
    return image;
}

void copySurfaceArea(const QImage& surface, QRect area, Image& target, QPoint at, bool targetIsClear) {
    // Where each surface pixel lands in the target; pixels that would land outside it are left out.
    const QPoint shift = at - area.topLeft();
    area &= surface.rect() & QRect(-shift, QSize(target.width(), target.height()));
    if (area.isEmpty() || target.isEmpty()) {
        return;
    }
    // A band's converted rows fit in memory the allocator already holds; a buffer of a whole window's
    // picture would be fresh pages, each faulted in as it is first written.
    const int bandRows = std::max(
        1, static_cast<int>(kBandBytes / (static_cast<std::size_t>(area.width()) * Image::kBytesPerPixel)));
    const std::size_t rowBytes = static_cast<std::size_t>(area.width()) * Image::kBytesPerPixel;
    const std::size_t targetRowBytes = target.bytesPerRow();
    uint8_t* out = target.mutableBytes().data();
    // A transparent pixel is zero premultiplied and straight alike.
    const auto isClearRow = [&](int y) {
        const auto* pixels = reinterpret_cast<const uint32_t*>(surface.constScanLine(y)) + area.left();
        return std::all_of(pixels, pixels + area.width(), [](uint32_t pixel) { return pixel == 0; });
    };
    for (int top = area.top(); top <= area.bottom(); top += bandRows) {
        const int rows = std::min(bandRows, area.bottom() + 1 - top);
        std::vector<bool> skipped(static_cast<std::size_t>(rows), false);
        if (targetIsClear) {
            for (int y = 0; y < rows; ++y) {
                skipped[static_cast<std::size_t>(y)] = isClearRow(top + y);
            }
            if (std::all_of(skipped.begin(), skipped.end(), [](bool skip) { return skip; })) {
                continue;
            }
        }
        // A view of the band's pixels in the surface, without copying them.
        const QImage band(surface.constScanLine(top) + static_cast<std::size_t>(area.left()) * 4,
                          area.width(), rows, surface.bytesPerLine(), surface.format());
        const QImage straight = band.convertToFormat(QImage::Format_RGBA8888);
        if (straight.isNull()) {
            return;
        }
        for (int y = 0; y < rows; ++y) {
            if (skipped[static_cast<std::size_t>(y)]) {
                continue;
            }
            const std::size_t row = static_cast<std::size_t>(top + y + shift.y());
            std::memcpy(out + row * targetRowBytes +
                            static_cast<std::size_t>(area.left() + shift.x()) * Image::kBytesPerPixel,
                        straight.constScanLine(y), rowBytes);
        }
    }
}

QImage wrapImage(const Image& image) {
    if (image.isEmpty()) {
        return QImage();
    }
    return QImage(image.bytes().data(), image.width(), image.height(),
                  static_cast<qsizetype>(image.bytesPerRow()), QImage::Format_RGBA8888);
}

QImage makeTemplateMask(const Image& image, Color tint) {
    if (image.isEmpty()) {
        return QImage();
    }
    QImage mask = makeBlankSurface(image.width(), image.height());
    if (mask.isNull()) {
        return mask;
    }
    const uint32_t r = toByte(tint.r);
    const uint32_t g = toByte(tint.g);
    const uint32_t b = toByte(tint.b);
    const uint32_t tintAlpha = toByte(tint.a);
    const uint8_t* source = image.bytes().data();
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(mask.scanLine(y));
        for (int x = 0; x < image.width(); ++x, source += Image::kBytesPerPixel) {
            row[x] = premultiplied(r, g, b, multiplyRounded(source[3], tintAlpha));
        }
    }
    return mask;
}

}  // namespace ombrix::render
