// Picture files for the icon store's tests: PNGs, a JPEG with an orientation, a PNG header that declares
// more pixels than it holds, and a GIF.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
// A TIFF of `image` (8-bit RGBA) with the orientation tag (1 to 8).
std::string tiffFile(const Image& image, int orientation);
// An HEIC of `image`; empty when libheif has no HEVC encoder here.
std::string heicFile(const Image& image);

// One page of a PDF: its crop box (the media box is made to hold it) and rotation; its content fills the
// crop box black.
struct PdfPage {
    double x = 0;
    double y = 0;
    double width = 200;
    double height = 100;
    int rotation = 0;
};
// A PDF of these pages; `locked` gives it an owner and user password the empty text does not open.
std::string pdfFile(const std::vector<PdfPage>& pages, bool locked = false);

}  // namespace ombrix::testing
