/*
 * Turns a surface's alpha into a blurred, coloured shadow picture, and blurs a premultiplied image
 * in place. Both work on one float plane per channel, which three box-blur passes, each along rows
 * then columns, smooth into an approximate Gaussian. `boxRadii` picks the pass widths from sigma,
 * `boxBlur` runs one running-sum pass from one buffer into the other, and `gaussianBlur`
 * alternates plane to scratch and back so the result ends in the plane. All working memory comes
 * from the caller's `BlurBuffers`, which each call resizes and overwrites.
 */
#include "render/shadow_blur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "render/qt_image_bridge.h"

namespace ombrix::render {

namespace {

constexpr int kBoxPasses = 3;
// A Gaussian is negligible beyond three standard deviations.
constexpr double kReachInSigmas = 3;

// Box widths whose three passes together have the variance of a Gaussian of `sigma`.
std::array<int, kBoxPasses> boxRadii(double sigma) {
    // Ideal odd width w for three equal boxes: a box of odd width w has variance (w²−1)/12, so w =
    // sqrt(12σ²/3 + 1); for σ = 2 that is sqrt(17) ≈ 4.12.
    const double ideal = std::sqrt(12 * sigma * sigma / kBoxPasses + 1);
    // Rounded down, then to the odd width below so each box is centred on its pixel: σ = 2 gives
    // 4, then 3.
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0) {
        --lower;
    }
    const int upper = lower + 2;
    // How many passes take the narrower width so that the summed variance comes nearest 12σ²; for
    // σ = 2, (48 − 27 − 36 − 9) / (−16) = 1.5, rounded to 2.
    const double lowerCount =
        (12 * sigma * sigma - kBoxPasses * lower * lower - 4.0 * kBoxPasses * lower - 3.0 * kBoxPasses) /
        (-4.0 * lower - 4);
    const int lowerPasses = static_cast<int>(std::lround(lowerCount));
    std::array<int, kBoxPasses> radii{};
    for (int i = 0; i < kBoxPasses; ++i) {
        // Width to radius: width 3 gives 1 and width 5 gives 2, so σ = 2 yields radii {1, 1, 2}.
        radii[i] = ((i < lowerPasses ? lower : upper) - 1) / 2;
    }
    return radii;
}

// What a box blur reads beyond a line's ends: nothing, or the end pixel repeated.
enum class Edges { transparent, repeated };

// One box blur of `radius` along rows (`stride` 1) or columns, reading `from` and writing `to`.
void boxBlur(const std::vector<float>& from, std::vector<float>& to, int width, int height, int radius,
             bool alongRows, Edges edges = Edges::transparent) {
    const int lines = alongRows ? height : width;
    const int length = alongRows ? width : height;
    // Neighbours along a row are one float apart, and along a column a whole row apart.
    const int step = alongRows ? 1 : width;
    const float scale = 1.0f / static_cast<float>(2 * radius + 1);
    for (int line = 0; line < lines; ++line) {
        const int base = alongRows ? line * width : line;
        // Indices past either end read zero, or the nearest end pixel when edges repeat.
        auto at = [&](int i) {
            if (i < 0 || i >= length) {
                if (edges == Edges::transparent) {
                    return 0.0f;
                }
                i = std::clamp(i, 0, length - 1);
            }
            return from[base + i * step];
        };
        // Running sum over the 2r+1 window: each step adds the sample entering and drops the one
        // leaving, so cost per pixel does not grow with the radius. `to` is written while `from`
        // is still read, so the two must be different buffers.
        float sum = 0;
        for (int i = -radius; i <= radius; ++i) {
            sum += at(i);
        }
        for (int i = 0; i < length; ++i) {
            to[base + i * step] = sum * scale;
            sum += at(i + radius + 1) - at(i - radius);
        }
    }
}

// Three box blurs along rows and columns, together a Gaussian of `sigma`.
void gaussianBlur(std::vector<float>& plane, std::vector<float>& scratch, int width, int height, double sigma,
                  Edges edges) {
    // Rows go into scratch and columns come back into plane, so after every pass the result sits
    // in `plane` and scratch holds only an intermediate.
    for (int radius : boxRadii(sigma)) {
        boxBlur(plane, scratch, width, height, radius, true, edges);
        boxBlur(scratch, plane, width, height, radius, false, edges);
    }
}

}  // namespace

ShadowPicture makeShadowPicture(const QImage& surface, Color color, double sigma, BlurBuffers& buffers) {
    // A NaN alpha counts as zero, so such a shadow returns an empty picture.
    const double alpha = std::isfinite(color.a) ? std::clamp(color.a, 0.0, 1.0) : 0.0;
    if (surface.isNull() || alpha <= 0) {
        return {};
    }
    // At sigma of 0.1 or below, or NaN, nothing is blurred and no margin is added: the shadow is
    // the surface's silhouette.
    const bool blurs = std::isfinite(sigma) && sigma > 0.1;
    // Three sigmas of reach plus one pixel: σ = 2 gives ceil(6) + 1 = 7, so a 10×10 surface yields
    // a 24×24 picture.
    const int margin = blurs ? static_cast<int>(std::ceil(kReachInSigmas * sigma)) + 1 : 0;
    const int width = surface.width() + 2 * margin;
    const int height = surface.height() + 2 * margin;
    std::vector<float>& plane = buffers.plane;
    // Assigned rather than resized so the margin starts transparent.
    plane.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0.0f);
    for (int y = 0; y < surface.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(surface.constScanLine(y));
        float* out = plane.data() + static_cast<std::size_t>(y + margin) * width + margin;
        for (int x = 0; x < surface.width(); ++x) {
            // Only the alpha byte is read, scaled to 0..1; the surface's colours play no part.
            out[x] = static_cast<float>(qAlpha(row[x])) / 255.0f;
        }
    }
    if (blurs) {
        buffers.scratch.resize(plane.size());
        gaussianBlur(plane, buffers.scratch, width, height, sigma, Edges::transparent);
    }
    QImage picture = buffers.picture.surface(width, height);
    if (picture.isNull()) {
        return {};
    }
    auto channel = [](double c) { return std::isfinite(c) ? std::clamp(c, 0.0, 1.0) : 0.0; };
    const double r = channel(color.r);
    const double g = channel(color.g);
    const double b = channel(color.b);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        const float* in = plane.data() + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            // Blurred coverage times the colour's alpha.
            const double a = std::clamp(static_cast<double>(in[x]), 0.0, 1.0) * alpha;
            auto byte = [a](double c) { return static_cast<int>(std::lround(c * a * 255)); };
            // Premultiplied: r = 1 at a = 0.5 gives lround(127.5) = 128 for both red and alpha.
            row[x] = qRgba(byte(r), byte(g), byte(b), static_cast<int>(std::lround(a * 255)));
        }
    }
    return ShadowPicture{picture, margin};
}

void blurInPlace(QImage& pixels, double sigma, BlurBuffers& buffers) {
    // Images in any other format are returned unchanged.
    if (pixels.isNull() || !std::isfinite(sigma) || sigma <= 0.1 ||
        pixels.format() != QImage::Format_ARGB32_Premultiplied) {
        return;
    }
    const int width = pixels.width();
    const int height = pixels.height();
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<float>& plane = buffers.plane;
    std::vector<float>& scratch = buffers.scratch;
    // Resized, not cleared: every element is written before it is read.
    plane.resize(count);
    scratch.resize(count);
    // One channel at a time, by its bit offset in a pixel; alpha first, so that rounding can keep each
    // colour within it, as premultiplied pixels must be.
    for (int shift : {24, 16, 8, 0}) {
        for (int y = 0; y < height; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
            float* out = plane.data() + static_cast<std::size_t>(y) * width;
            for (int x = 0; x < width; ++x) {
                out[x] = static_cast<float>((row[x] >> shift) & 0xFFu);
            }
        }
        gaussianBlur(plane, scratch, width, height, sigma, Edges::repeated);
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<QRgb*>(pixels.scanLine(y));
            const float* in = plane.data() + static_cast<std::size_t>(y) * width;
            for (int x = 0; x < width; ++x) {
                // `qAlpha(row[x])` here reads the alpha written by the first, shift-24 round.
                // Blurred red 130.6 under alpha 130 rounds to 131 and is clamped to 130.
                const long limit = shift == 24 ? 255L : static_cast<long>(qAlpha(row[x]));
                const auto value = static_cast<QRgb>(std::clamp(std::lround(in[x]), 0L, limit));
                // Replaces only this channel's byte, leaving the other three as they are.
                row[x] = (row[x] & ~(0xFFu << shift)) | (value << shift);
            }
        }
    }
}

}  // namespace ombrix::render
