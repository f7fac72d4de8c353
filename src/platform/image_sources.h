// Image sources: decoding image files held in memory, as the image decoder of the system reads them.
//
// A source is opened on a file's bytes and reports what it found without decoding any pixels: the
// detected type as a uniform type identifier ("public.png", "public.jpeg", "public.heic", "public.tiff";
// any other format, a GIF for one, is not detected), how many images it holds, the primary one, and each
// image's properties from its header (pixel width and height, orientation). Pixels are decoded only for
// a thumbnail, made from the full image with its orientation applied and at most `maxPixelSize` on its
// longer side, without ever holding the image at full size: rows are streamed and scaled on the way.
//
// Sources are made and used on any one thread at a time (the store decodes on a background queue). A
// decode may take time, which the source spends as a blocking call does (runtime.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "runtime/image.h"

namespace ombrix {

// What an image's header says about it.
struct ImageProperties {
    // None when the header does not say (or not as a whole number).
    std::optional<int64_t> pixelWidth;
    std::optional<int64_t> pixelHeight;
    // The EXIF orientation, 1 (upright) to 8; none when the file names none.
    std::optional<int> orientation;

    bool isEmpty() const { return !pixelWidth && !pixelHeight && !orientation; }
    bool operator==(const ImageProperties&) const = default;
};

class ImageSource {
public:
    virtual ~ImageSource() = default;
    // The detected type; none for a format the decoder does not read.
    virtual std::optional<std::string> type() const = 0;
    virtual std::size_t count() const = 0;
    virtual std::size_t primaryImageIndex() const = 0;
    // The image's properties, read from its header; none for an index beyond the count.
    virtual std::optional<ImageProperties> properties(std::size_t index) const = 0;
    // The image decoded from its full-size data, orientation applied, scaled down (never up) to at most
    // `maxPixelSize` pixels on its longer side; none when it cannot be decoded.
    virtual std::optional<Image> thumbnail(std::size_t index, int maxPixelSize) = 0;
};

class ImageSources {
public:
    virtual ~ImageSources() = default;
    // A source over `bytes`, caching nothing between calls; none only when no source can be made at all
    // (a source over bytes of no known format still opens, with no type).
    virtual std::unique_ptr<ImageSource> create(std::string bytes) const = 0;
};

}  // namespace ombrix
