// PNG reading and writing for `Image`, through libpng.
//
// Decoding takes any PNG colour type and bit depth (palette, grey, grey with alpha, RGB, RGBA; 1 to 16
// bits; interlaced or not) and gives 8-bit RGBA with straight alpha: palette and low-depth grey are
// expanded, a transparency chunk becomes alpha, 16-bit samples are scaled to 8 bits, and an image without
// alpha is opaque. Colour values are taken as stored: no gamma or colour profile is applied.
//
// Nothing a file says can crash the decoder or make it allocate without bound: a wrong signature,
// truncated data, a bad checksum in an image chunk or dimensions over the limits give an error. The
// dimensions are checked against the limits before any pixel memory is reserved, and a file too short to
// fill the pixels it declares (even at deflate's highest ratio) is refused before they are reserved.
//
// PNG does not store a scale; the caller says what scale the pixels have. Encoding writes 8-bit RGBA,
// so an image survives a round trip pixel for pixel, partial alpha included.
//
// All functions are pure and may be called from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runtime/image.h"

namespace ombrix {

// The pixel size a PNG declares, read from its header chunk without decoding, found as libpng finds it
// (past ancillary chunks before it); none when the bytes do not start like a PNG or hold no header
// before the image data.
struct PngSize {
    int width = 0;
    int height = 0;

    bool operator==(const PngSize&) const = default;
};
std::optional<PngSize> pngSize(std::span<const uint8_t> bytes);

// Decodes a PNG row by row, calling `sink` with each row's index from the top and its 8-bit RGBA pixels
// (straight alpha, converted as `decodePng` converts), so that a large image is never held whole; a
// progressive (interlaced) PNG is decoded whole first, within `limits`. Only the dimension limits apply
// to a streamed image. None on success, else why it failed (rows before the failure were handed over).
using PngRowSink = std::function<void(int y, std::span<const uint8_t> rgba)>;
std::optional<std::string> decodePngRows(std::span<const uint8_t> bytes, const PngRowSink& sink,
                                         const ImageLimits& limits = {});

// Decodes a PNG into an image of the given scale.
ImageResult decodePng(std::span<const uint8_t> bytes, double scale = 1.0, const ImageLimits& limits = {});

// Encodes an image as an 8-bit RGBA PNG. None for the empty image (PNG has no empty pictures) or when
// libpng fails.
std::optional<std::vector<uint8_t>> encodePng(const Image& image);

// Encodes a picture of `width` x `height` pixels as an 8-bit RGBA PNG row by row, from the top, asking
// `source` to fill each row with its pixels (straight alpha), so that a large picture need never be held
// whole. None for an empty size or when libpng fails.
using PngRowSource = std::function<void(int y, std::span<uint8_t> rgba)>;
std::optional<std::vector<uint8_t>> encodePngRows(int width, int height, const PngRowSource& source);

}  // namespace ombrix
