#include "render/qt_image_bridge.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ombrix::render {

namespace {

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

}  // namespace

QImage makeBlankSurface(int width, int height) {
    QImage surface(width, height, QImage::Format_ARGB32_Premultiplied);
    if (surface.isNull()) {
        return surface;
    }
    surface.fill(Qt::transparent);
    surface.setDotsPerMeterX(kSurfaceDotsPerMeter);
    surface.setDotsPerMeterY(kSurfaceDotsPerMeter);
    return surface;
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
    const QImage straight = surface.convertToFormat(QImage::Format_RGBA8888);
    if (straight.isNull()) {
        return Image();
    }
    ImageResult made = Image::create(straight.width(), straight.height(), scale);
    if (!made.ok()) {
        return Image();
    }
    Image image = std::move(*made.image);
    uint8_t* out = image.mutableBytes().data();
    const std::size_t rowBytes = image.bytesPerRow();
    for (int y = 0; y < image.height(); ++y) {
        std::memcpy(out + static_cast<std::size_t>(y) * rowBytes, straight.constScanLine(y), rowBytes);
    }
    return image;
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
