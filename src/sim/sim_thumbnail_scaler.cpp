/*
 * Shrinks a decoded image streamed in one row at a time into a thumbnail, keeping only one row of
 * running sums plus the output pixels. The constructor fixes the thumbnail size; addRow() maps
 * each source row and column onto a thumbnail row and column and adds premultiplied colour into
 * per-column sums; flushRow() turns those sums into finished pixels whenever the target row
 * changes. finish() flushes the last row, builds the Image and applies the EXIF orientation
 * through oriented(). Rows must arrive in order and all of them must arrive, or finish() yields
 * nothing.
 */
#include "sim/sim_thumbnail_scaler.h"

#include <algorithm>
#include <cmath>

namespace ombrix {

// Sides are clamped to at least 1 so the divisions in addRow() never divide by zero. A 1000 × 500
// image with maxPixelSize 100 gets scale 0.1 and a 100 × 50 thumbnail.
SimThumbnailScaler::SimThumbnailScaler(int width, int height, int maxPixelSize)
    : width_(std::max(width, 1)), height_(std::max(height, 1)) {
    const int longer = std::max(width_, height_);
    // An image already within the limit, or a limit below 1, keeps its own size; the scaler never
    // enlarges.
    if (longer <= maxPixelSize || maxPixelSize < 1) {
        thumbnailWidth_ = width_;
        thumbnailHeight_ = height_;
    } else {
        const double scale = static_cast<double>(maxPixelSize) / longer;
        // Each side is kept to at least one pixel: 10000 × 10 into 100 gives a height of
        // lround(0.1) = 0, raised to 1.
        thumbnailWidth_ = std::max(1, static_cast<int>(std::lround(width_ * scale)));
        thumbnailHeight_ = std::max(1, static_cast<int>(std::lround(height_ * scale)));
    }
    const auto columns = static_cast<std::size_t>(thumbnailWidth_);
    // Four sums per column (r, g, b, a); pixels_ starts zeroed, so any thumbnail pixel that no
    // source pixel reaches stays transparent black.
    sums_.assign(columns * 4, 0);
    counts_.assign(columns, 0);
    pixels_.assign(columns * static_cast<std::size_t>(thumbnailHeight_) * Image::kBytesPerPixel, 0);
}

void SimThumbnailScaler::addRow(int y, std::span<const uint8_t> rgba) {
    // A row out of order, past the bottom or shorter than `width` pixels is dropped without
    // counting, so rowsSeen_ can then never reach height_ and finish() returns none.
    if (y != rowsSeen_ || y >= height_ || rgba.size() < static_cast<std::size_t>(width_) * 4) {
        return;
    }
    ++rowsSeen_;
    // Source row y lands in thumbnail row y × thumbnailHeight / height, in 64-bit to avoid
    // overflow: with 500 rows into 50, rows 0 to 9 gather into row 0 and row 10 starts row 1.
    const int target = static_cast<int>(static_cast<int64_t>(y) * thumbnailHeight_ / height_);
    // Because rows come in order, each thumbnail row is gathered in one run and flushed once when
    // the next target row begins.
    if (target != currentRow_) {
        flushRow();
        currentRow_ = target;
    }
    for (int x = 0; x < width_; ++x) {
        // Same mapping across: with 1000 columns into 100, source columns 10 to 19 add into column
        // 1.
        const auto column = static_cast<std::size_t>(static_cast<int64_t>(x) * thumbnailWidth_ / width_);
        const uint8_t* p = rgba.data() + static_cast<std::size_t>(x) * 4;
        // Colour is weighted by alpha so fully transparent pixels add nothing to the colour sums,
        // though they still count toward the alpha average.
        const uint64_t alpha = p[3];
        sums_[column * 4] += p[0] * alpha;
        sums_[column * 4 + 1] += p[1] * alpha;
        sums_[column * 4 + 2] += p[2] * alpha;
        sums_[column * 4 + 3] += alpha;
        ++counts_[column];
    }
}

void SimThumbnailScaler::flushRow() {
    const auto columns = static_cast<std::size_t>(thumbnailWidth_);
    // Writes row currentRow_ of pixels_.
    uint8_t* out = pixels_.data() + static_cast<std::size_t>(currentRow_) * columns * 4;
    for (std::size_t column = 0; column < columns; ++column) {
        const uint64_t count = counts_[column];
        const uint64_t alpha = sums_[column * 4 + 3];
        // Columns whose gathered pixels are all transparent are skipped and stay zero.
        if (count > 0 && alpha > 0) {
            for (std::size_t c = 0; c < 3; ++c) {
                // Dividing premultiplied sums by the alpha sum, rounded, gives straight colour: an
                // opaque red pixel (255, alpha 255) and a transparent one give r = 255 × 255 / 255
                // = 255, and alpha = (255 + 1) / 2 = 128.
                out[column * 4 + c] = static_cast<uint8_t>((sums_[column * 4 + c] + alpha / 2) / alpha);
            }
            out[column * 4 + 3] = static_cast<uint8_t>((alpha + count / 2) / count);
        }
    }
    // Clearing the sums and counts is needed before the next thumbnail row starts gathering.
    std::fill(sums_.begin(), sums_.end(), 0);
    std::fill(counts_.begin(), counts_.end(), 0);
}

std::optional<Image> SimThumbnailScaler::finish(int orientation) {
    // Every source row must have been accepted.
    if (rowsSeen_ != height_) {
        return std::nullopt;
    }
    // The last thumbnail row is never flushed by addRow(), only here.
    flushRow();
    // pixels_ is moved into the image, leaving the scaler without its output buffer.
    ImageResult made = Image::fromPixels(thumbnailWidth_, thumbnailHeight_, std::move(pixels_));
    if (!made.image) {
        return std::nullopt;
    }
    return oriented(*made.image, orientation);
}

Image SimThumbnailScaler::oriented(const Image& image, int orientation) {
    // Orientation 1 and values outside 2 to 8 return the image as it is.
    if (orientation < 2 || orientation > 8) {
        return image;
    }
    // Orientations 5 to 8 swap the sides.
    const bool swaps = orientation >= 5;
    const int w = image.width();
    const int h = image.height();
    // For orientations 5 to 8 the result is h wide and w high.
    Image turned = *Image::create(swaps ? h : w, swaps ? w : h, image.scale()).image;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int tx = x;
            int ty = y;
            switch (orientation) {
                case 2:
                    tx = w - 1 - x;
                    break;
                case 3:
                    tx = w - 1 - x;
                    ty = h - 1 - y;
                    break;
                case 4:
                    ty = h - 1 - y;
                    break;
                case 5:
                    tx = y;
                    ty = x;
                    break;
                // Source (x, y) goes to (h − 1 − y, x): in a 4 × 2 image, pixel (0, 0) lands at
                // (1, 0) of the 2 × 4 result.
                case 6:
                    tx = h - 1 - y;
                    ty = x;
                    break;
                case 7:
                    tx = h - 1 - y;
                    ty = w - 1 - x;
                    break;
                case 8:
                    tx = y;
                    ty = w - 1 - x;
                    break;
                default:
                    break;
            }
            turned.setPixel(tx, ty, image.pixel(x, y));
        }
    }
    return turned;
}

}  // namespace ombrix
