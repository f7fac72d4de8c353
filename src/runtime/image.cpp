#include "runtime/image.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include <fmt/format.h>

namespace ombrix {

namespace {

bool isValidScale(double scale) {
    return std::isfinite(scale) && scale > 0;
}

// Zeroed storage for `bytes` bytes. The allocator hands a large block over as fresh pages that are zero
// already, and then does not clear them again; each page is faulted in only when it is first written.
std::shared_ptr<uint8_t[]> allocateZeroed(std::size_t bytes) {
    void* block = std::calloc(bytes, 1);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return std::shared_ptr<uint8_t[]>(static_cast<uint8_t*>(block), [](uint8_t* p) { std::free(p); });
}

}  // namespace

std::optional<std::string> Image::sizeError(int width, int height, double scale, const ImageLimits& limits) {
    if (!isValidScale(scale)) {
        return fmt::format("image scale {} is not a finite number above zero", scale);
    }
    if (width < 0 || height < 0) {
        return fmt::format("image size {} x {} is negative", width, height);
    }
    if (width > limits.maxWidth || height > limits.maxHeight) {
        return fmt::format("image size {} x {} is over the limit of {} x {}", width, height, limits.maxWidth,
                           limits.maxHeight);
    }
    // Both sides are at most INT_MAX, so the product fits in 64 bits before the multiplication by 4.
    const uint64_t bytes =
        static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * Image::kBytesPerPixel;
    if (bytes > limits.maxBytes) {
        return fmt::format("image size {} x {} needs {} bytes, over the limit of {}", width, height, bytes,
                           limits.maxBytes);
    }
    return std::nullopt;
}

namespace {

ImageResult failure(std::string reason) {
    return ImageResult{std::nullopt, std::move(reason)};
}

}  // namespace

Image::Image(int width, int height, double scale, std::shared_ptr<uint8_t[]> pixels)
    : width_(width), height_(height), scale_(scale), pixels_(std::move(pixels)) {
    capacity_ = pixels_ ? byteCount() : 0;
}

bool Image::reshape(int width, int height, double scale) {
    if (!pixels_ || sharesPixels() || sizeError(width, height, scale) || width == 0 || height == 0 ||
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * kBytesPerPixel > capacity_) {
        return false;
    }
    width_ = width;
    height_ = height;
    scale_ = scale;
    return true;
}

std::shared_ptr<uint8_t[]> Image::allocate(std::size_t bytes) {
    // A plain `new[]` leaves the bytes uninitialised without a per-element loop, which unoptimised
    // builds would otherwise run over every byte of a screen-sized picture.
    return std::shared_ptr<uint8_t[]>(new uint8_t[bytes]);
}

ImageResult Image::create(int width, int height, double scale, const ImageLimits& limits) {
    if (auto problem = sizeError(width, height, scale, limits)) {
        return failure(std::move(*problem));
    }
    if (width == 0 || height == 0) {
        return ImageResult{Image(0, 0, scale, nullptr), {}};
    }
    const std::size_t bytes =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * kBytesPerPixel;
    return ImageResult{Image(width, height, scale, allocateZeroed(bytes)), {}};
}

ImageResult Image::fromPixels(int width, int height, std::vector<uint8_t> rgba, double scale,
                              const ImageLimits& limits) {
    if (auto problem = sizeError(width, height, scale, limits)) {
        return failure(std::move(*problem));
    }
    const std::size_t expected =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * kBytesPerPixel;
    if (rgba.size() != expected) {
        return failure(fmt::format("image of {} x {} needs {} bytes of pixels, got {}", width, height,
                                   expected, rgba.size()));
    }
    if (width == 0 || height == 0) {
        return ImageResult{Image(0, 0, scale, nullptr), {}};
    }
    auto pixels = allocate(expected);
    std::memcpy(pixels.get(), rgba.data(), expected);
    return ImageResult{Image(width, height, scale, std::move(pixels)), {}};
}

bool Image::setScale(double scale) {
    if (!isValidScale(scale)) {
        return false;
    }
    scale_ = scale;
    return true;
}

Rgba8 Image::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return Rgba8{};
    }
    const uint8_t* p = pixels_.get() + offset(x, y);
    return Rgba8{p[0], p[1], p[2], p[3]};
}

void Image::setPixel(int x, int y, Rgba8 value) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return;
    }
    detach();
    uint8_t* p = pixels_.get() + offset(x, y);
    p[0] = value.r;
    p[1] = value.g;
    p[2] = value.b;
    p[3] = value.a;
}

void Image::fill(Rgba8 value) {
    if (isEmpty()) {
        return;
    }
    detach();
    // The first row pixel by pixel, the others copied from it: a loop over every pixel would be slow in
    // unoptimised builds, and the C library's copy is fast in any.
    uint8_t* first = pixels_.get();
    uint8_t* p = first;
    for (int x = 0; x < width_; ++x, p += kBytesPerPixel) {
        p[0] = value.r;
        p[1] = value.g;
        p[2] = value.b;
        p[3] = value.a;
    }
    for (int y = 1; y < height_; ++y) {
        std::memcpy(first + static_cast<std::size_t>(y) * bytesPerRow(), first, bytesPerRow());
    }
}

std::span<const uint8_t> Image::bytes() const {
    if (!pixels_) {
        return {};
    }
    return std::span<const uint8_t>(pixels_.get(), byteCount());
}

std::span<uint8_t> Image::mutableBytes() {
    if (!pixels_) {
        return {};
    }
    detach();
    return std::span<uint8_t>(pixels_.get(), byteCount());
}

Image Image::cropped(PixelRect rect) const {
    // Clip in 64 bits: a caller's rectangle may reach past INT_MAX.
    const int64_t left = std::max<int64_t>(rect.x, 0);
    const int64_t top = std::max<int64_t>(rect.y, 0);
    const int64_t right = std::min<int64_t>(int64_t{rect.x} + std::max(rect.width, 0), width_);
    const int64_t bottom = std::min<int64_t>(int64_t{rect.y} + std::max(rect.height, 0), height_);
    if (right <= left || bottom <= top) {
        return Image(0, 0, scale_, nullptr);
    }
    if (left == 0 && top == 0 && right == width_ && bottom == height_) {
        return *this;
    }
    const int w = static_cast<int>(right - left);
    const int h = static_cast<int>(bottom - top);
    const std::size_t rowBytes = static_cast<std::size_t>(w) * kBytesPerPixel;
    auto pixels = allocate(rowBytes * static_cast<std::size_t>(h));
    for (int row = 0; row < h; ++row) {
        std::memcpy(pixels.get() + static_cast<std::size_t>(row) * rowBytes,
                    pixels_.get() + offset(static_cast<int>(left), static_cast<int>(top) + row), rowBytes);
    }
    return Image(w, h, scale_, std::move(pixels));
}

bool Image::operator==(const Image& other) const {
    return scale_ == other.scale_ && hasSamePixels(other);
}

bool Image::hasSamePixels(const Image& other) const {
    if (width_ != other.width_ || height_ != other.height_) {
        return false;
    }
    if (pixels_ == other.pixels_ || isEmpty()) {
        return true;
    }
    return std::memcmp(pixels_.get(), other.pixels_.get(), byteCount()) == 0;
}

void Image::detach() {
    // A sole owner may write in place: no other Image can start sharing these pixels without copying
    // this object, which the caller is not doing while it writes.
    if (pixels_ && pixels_.use_count() > 1) {
        auto copy = allocate(byteCount());
        std::memcpy(copy.get(), pixels_.get(), byteCount());
        pixels_ = std::move(copy);
        capacity_ = byteCount();
    }
}

}  // namespace ombrix
