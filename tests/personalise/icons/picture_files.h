// Picture files for the icon store's tests: PNGs, a JPEG with an orientation, a PNG header that declares
// more pixels than it holds, and a GIF.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/image.h"

namespace ombrix::testing {

// An image of one colour.
Image solidImage(int width, int height, Rgba8 colour);
// The image as PNG bytes.
std::string pngFile(const Image& image);
// A grey PNG of `width` × `height` written row by row (so a huge one needs no huge buffer).
std::string greyPngFile(int width, int height, uint8_t grey);
// The signature and a header declaring `width` × `height`, then the end: nothing to decode.
std::string pngHeaderOnly(int width, int height);
// A JPEG of `image` (its alpha dropped) carrying the EXIF orientation (1 to 8).
std::string jpegFile(const Image& image, int orientation);
// A small GIF.
std::string gifFile();

}  // namespace ombrix::testing
