// The simulated decoder's thumbnail maker: rows of a decoded image go in one by one, from the top, and
// come out averaged into the thumbnail's pixels, so an image is never held at its full size. A box filter
// over premultiplied colour (transparent pixels lend no colour to their neighbours). Then the EXIF
// orientation turns the small picture upright.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "runtime/image.h"

namespace ombrix {

class SimThumbnailScaler {
public:
    // An image of `width` × `height` pixels into at most `maxPixelSize` on the longer side; never larger.
    SimThumbnailScaler(int width, int height, int maxPixelSize);

    int thumbnailWidth() const { return thumbnailWidth_; }
    int thumbnailHeight() const { return thumbnailHeight_; }
    // Row `y` of the source, 8-bit RGBA with straight alpha, `width` pixels; rows in order from the top.
    void addRow(int y, std::span<const uint8_t> rgba);
    // The thumbnail, with `orientation` (EXIF 1 to 8; others as 1) applied; none when rows are missing.
    std::optional<Image> finish(int orientation = 1);

    // `image` turned as the EXIF orientation says, so that it shows upright.
    static Image oriented(const Image& image, int orientation);

private:
    void flushRow();

    int width_;
    int height_;
    int thumbnailWidth_;
    int thumbnailHeight_;
    int rowsSeen_ = 0;
    int currentRow_ = 0;
    // Per thumbnail column of the row being gathered: premultiplied sums of r, g, b, a and the count.
    std::vector<uint64_t> sums_;
    std::vector<uint32_t> counts_;
    std::vector<uint8_t> pixels_;
};

}  // namespace ombrix
