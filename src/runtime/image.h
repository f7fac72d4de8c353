// A picture in memory: 8-bit RGBA pixels with a scale.
//
// Pixels are stored row by row from the top-left corner, four bytes each in the order red, green, blue,
// alpha, in sRGB with *straight* (not premultiplied) alpha: a pixel's colour bytes are its colour, its
// alpha byte how much of it covers. That is what PNG stores and what a caller setting a pixel expects;
// code that needs the premultiplied form converts at its edge (the render layer does).
//
// The scale is the number of pixels per point (1 on an ordinary display, 2 on a Retina one, or whatever
// a capture measured): an image 32 pixels wide at scale 2 is 16 points wide. The scale is always finite
// and above zero.
//
// An `Image` is a value. Copies share their pixels until one of them is changed (copy on write), so
// passing a screen-sized picture around is cheap, and const access from several threads at once is
// safe. A non-const `Image` is not shared between threads without a lock, like any value.
//
// Sizes are bounded (`ImageLimits`): making or decoding an image beyond them gives an error, never an
// allocation of whatever a file claims.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ombrix {

// One pixel, straight alpha.
struct Rgba8 {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    bool operator==(const Rgba8&) const = default;
};

// A rectangle of whole pixels, from the top-left corner.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool isEmpty() const { return width <= 0 || height <= 0; }
    bool operator==(const PixelRect&) const = default;
};

// The largest image that may be made or decoded.
struct ImageLimits {
    static constexpr int kMaxDimension = 16384;
    // 256 MiB: a 6K display at 2x is about 80 MiB; nothing the system draws comes near this.
    static constexpr std::size_t kMaxBytes = std::size_t{256} << 20;

    int maxWidth = kMaxDimension;
    int maxHeight = kMaxDimension;
    std::size_t maxBytes = kMaxBytes;
};

struct ImageResult;

class Image {
public:
    static constexpr std::size_t kBytesPerPixel = 4;

    // The empty image: no pixels, scale 1.
    Image() = default;

    // A fully transparent image. Fails when a side is negative or over the limits, when the pixels would
    // take more than the byte limit, or when the scale is not finite and above zero. A side of 0 gives
    // the empty image at that scale.
    static ImageResult create(int width, int height, double scale = 1.0, const ImageLimits& limits = {});
    // An image over the given RGBA bytes (straight alpha, rows top to bottom, no padding). Fails as
    // `create` does, and when the byte count is not width × height × 4.
    static ImageResult fromPixels(int width, int height, std::vector<uint8_t> rgba, double scale = 1.0,
                                  const ImageLimits& limits = {});

    // Why `create` would refuse this size and scale, or none when it would not.
    static std::optional<std::string> sizeError(int width, int height, double scale,
                                                const ImageLimits& limits = {});

    int width() const { return width_; }
    int height() const { return height_; }
    double scale() const { return scale_; }
    // The size in points: pixels divided by the scale.
    double pointWidth() const { return width_ / scale_; }
    double pointHeight() const { return height_ / scale_; }
    bool isEmpty() const { return width_ == 0 || height_ == 0; }
    PixelRect bounds() const { return PixelRect{0, 0, width_, height_}; }

    // Makes this image `width` × `height` pixels at `scale` in the memory its pixels take, for a caller
    // that keeps a picture and writes every pixel of it again at another size: true when that memory
    // holds the new size and no other image shares it, the pixels then unspecified; false, and no
    // change, otherwise (an empty size included). The memory is the image's until it goes, whatever
    // size it is made.
    bool reshape(int width, int height, double scale);

    // Changes the pixels-per-point scale; false (and no change) unless it is finite and above zero.
    bool setScale(double scale);

    // The pixel at (x, y); fully transparent outside the image.
    Rgba8 pixel(int x, int y) const;
    // Sets the pixel at (x, y); does nothing outside the image.
    void setPixel(int x, int y, Rgba8 value);
    // Sets every pixel.
    void fill(Rgba8 value);

    std::size_t bytesPerRow() const { return static_cast<std::size_t>(width_) * kBytesPerPixel; }
    // All pixel bytes, rows top to bottom; empty for the empty image.
    std::span<const uint8_t> bytes() const;
    // The same, writable (detaches from copies sharing the pixels).
    std::span<uint8_t> mutableBytes();
    // Whether another image holds these same pixels, so that writing them would first copy them all.
    bool sharesPixels() const { return pixels_ && pixels_.use_count() > 1; }

    // The part of the image inside `rect`, clipped to the image; the empty image (at this scale) when
    // they do not overlap. The scale is kept.
    Image cropped(PixelRect rect) const;

    // Same size, same scale and same pixels.
    bool operator==(const Image& other) const;
    // Same size and same pixels, whatever the scales.
    bool hasSamePixels(const Image& other) const;

private:
    Image(int width, int height, double scale, std::shared_ptr<uint8_t[]> pixels);
    std::size_t byteCount() const { return bytesPerRow() * static_cast<std::size_t>(height_); }
    // Uninitialised storage for `bytes` bytes (plain arrays, so large pictures are not filled twice).
    static std::shared_ptr<uint8_t[]> allocate(std::size_t bytes);
    std::size_t offset(int x, int y) const {
        return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                static_cast<std::size_t>(x)) *
               kBytesPerPixel;
    }
    void detach();

    int width_ = 0;
    int height_ = 0;
    double scale_ = 1.0;
    // width × height × 4 bytes; null for the empty image; shared between copies until one of them writes.
    std::shared_ptr<uint8_t[]> pixels_;
    // The bytes `pixels_` holds, at least width × height × 4 (more after `reshape` to a smaller size).
    std::size_t capacity_ = 0;
};

// An image, or why none could be made.
struct ImageResult {
    std::optional<Image> image;
    std::string error;

    bool ok() const { return image.has_value(); }
};

}  // namespace ombrix
