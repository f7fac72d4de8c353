/*
 * Turns a picture file's bytes into a stored 128-pixel square copy. `make` chooses the PDF or the
 * bitmap path by the leading "%PDF". Each path draws the picture fitted into a blank square canvas
 * and returns where it went, with y counted up from the bottom. `make` then refuses a square with
 * no visible pixel, runs the one-colour test on premultiplied pixels inside the placed rectangle
 * (turned into rows from the top), and encodes the PNG. `readPicture` is the separate, size-capped
 * load that supplies the bytes.
 */
#include "custom-icons/custom_icon_copy.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "custom-icons/personalise_image_rules.h"
#include "render/canvas.h"
#include "runtime/png.h"

namespace ombrix::CustomIconCopy {

namespace {

using ImportError = CustomIconStore::ImportError;

bool isPDF(const std::string& bytes) {
    // Only the first four bytes decide, so a bitmap whose bytes begin this way takes the PDF path
    // and fails there as unreadable.
    return bytes.starts_with("%PDF");
}

// `placed` (fitted with y up from the bottom edge) in rows from the top.
Rect fromTop(const PixelRect& placed) {
    // Flips y-up into rows from the top: a picture placed at y 20 with height 64 has its top row
    // at 128 − (20 + 64) = 44.
    return Rect{static_cast<double>(placed.x), static_cast<double>(kSide - (placed.y + placed.height)),
                static_cast<double>(placed.width), static_cast<double>(placed.height)};
}

// Draws the bitmap's thumbnail into the square; the placed rectangle (y up), or none.
std::optional<PixelRect> drawBitmap(render::Canvas& canvas, std::string bytes, const ImageSources& images) {
    std::unique_ptr<ImageSource> source = images.create(std::move(bytes));
    if (!source) {
        return std::nullopt;
    }
    const std::optional<std::string> type = source->type();
    // A decodable image whose type is not listed in the store's bitmap types is refused the same
    // way as an unreadable one.
    if (!type || std::find(CustomIconStore::bitmapTypes.begin(), CustomIconStore::bitmapTypes.end(), *type) ==
                     CustomIconStore::bitmapTypes.end()) {
        return std::nullopt;
    }
    if (source->count() < 1) {
        return std::nullopt;
    }
    // For a file holding several images, only the primary one is measured and drawn.
    const std::size_t index = source->primaryImageIndex();
    const std::optional<ImageProperties> properties = source->properties(index);
    if (!properties || properties->isEmpty() || !properties->pixelWidth || !properties->pixelHeight) {
        return std::nullopt;
    }
    const int64_t width = *properties->pixelWidth;
    const int64_t height = *properties->pixelHeight;
    // Both at most 64 million here, so the product cannot overflow.
    if (width < 1 || height < 1 || width > kMaxPixels || height > kMaxPixels || width * height > kMaxPixels) {
        return std::nullopt;
    }
    const std::optional<Image> thumbnail = source->thumbnail(index, kThumbnailMaxPixelSize);
    if (!thumbnail || thumbnail->isEmpty()) {
        return std::nullopt;
    }
    // The fit is computed from the thumbnail's size, not the header's, since the thumbnail is what
    // gets drawn.
    const PixelRect placed =
        PersonaliseImageRules::fittedSize(kSide, thumbnail->width(), thumbnail->height());
    canvas.drawImage(*thumbnail, fromTop(placed), render::ImageStyle{.smooth = true});
    return placed;
}

// Draws page 1 of the PDF upright into the square; the placed rectangle (y up), or none.
std::optional<PixelRect> drawPDF(render::Canvas& canvas, std::string bytes, const PdfDocuments& documents) {
    std::unique_ptr<PdfDocument> document = documents.open(std::move(bytes));
    // No password is tried.
    if (!document || (document->isEncrypted() && !document->isUnlocked())) {
        return std::nullopt;
    }
    const std::optional<PdfDocument::Page> page = document->page(1);
    if (!page) {
        return std::nullopt;
    }
    const double boxWidth = page->cropBox.size.width;
    const double boxHeight = page->cropBox.size.height;
    if (!(boxWidth > 0) || !(boxHeight > 0)) {
        return std::nullopt;
    }
    // Quarter turns: -90 turns as 270, an angle between quarters as the quarter below it.
    int turned = page->rotationAngle % 360;
    // In C++ a negative remainder keeps its sign, so -90 % 360 is -90, which is raised here to
    // 270.
    if (turned < 0) {
        turned += 360;
    }
    // 90 and 270 give an odd quarter count and swap the sides; 135 gives 1 and counts as sideways,
    // while 180 gives 2 and does not.
    const bool sideways = (turned / 90) % 2 == 1;
    const double width = sideways ? boxHeight : boxWidth;
    const double height = sideways ? boxWidth : boxHeight;
    const PixelRect placed = PersonaliseImageRules::fittedSize(kSide, width, height);
    // Per-axis factors from the upright page size to the placed size, so the page is rendered at
    // its final pixel size instead of being scaled afterwards.
    const std::optional<Image> drawn = document->drawPage(1, placed.width / width, placed.height / height);
    if (!drawn || drawn->isEmpty()) {
        return std::nullopt;
    }
    canvas.drawImage(*drawn, fromTop(placed), render::ImageStyle{.smooth = true});
    return placed;
}

// The pixels premultiplied, as the one-colour test reads them.
std::vector<uint8_t> premultiplied(const Image& image) {
    std::span<const uint8_t> bytes = image.bytes();
    std::vector<uint8_t> out(bytes.begin(), bytes.end());
    // Reads four bytes per pixel with alpha last; `i + 3 < size` skips a trailing partial pixel.
    // The +127 rounds to the nearest value: a channel of 200 at alpha 128 gives 25727 / 255 = 100.
    for (std::size_t i = 0; i + 3 < out.size(); i += 4) {
        const unsigned alpha = out[i + 3];
        for (std::size_t c = 0; c < 3; ++c) {
            out[i + c] = static_cast<uint8_t>((out[i + c] * alpha + 127) / 255);
        }
    }
    return out;
}

}  // namespace

std::optional<std::string> readPicture(const FileManager& files, const std::string& path) {
    // Any answer other than a plain true refuses the path.
    if (files.isRegularFile(path) != true) {
        return std::nullopt;
    }
    // One byte more than allowed tells a file that is too large.
    auto read = files.readFile(path, kMaxFileBytes + 1);
    // A failed read comes back as the other alternative, and the null pointer then counts as no
    // picture.
    auto* bytes = std::get_if<std::string>(&read);
    if (bytes == nullptr || bytes->empty() || bytes->size() > kMaxFileBytes) {
        return std::nullopt;
    }
    return std::move(*bytes);
}

std::variant<Copy, ImportError> make(std::string bytes, const ImageSources& images,
                                     const PdfDocuments& documents) {
    // The square is made before the bytes are examined; if it cannot be made, the picture is
    // reported as unreadable.
    ImageResult blank = Image::create(kSide, kSide);
    if (!blank.image) {
        return ImportError::unreadable;
    }
    render::Canvas canvas(*blank.image);
    std::optional<PixelRect> placed;
    if (isPDF(bytes)) {
        placed = drawPDF(canvas, std::move(bytes), documents);
    } else {
        placed = drawBitmap(canvas, std::move(bytes), images);
    }
    if (!placed) {
        return ImportError::unreadable;
    }
    const Image drawn = canvas.image();
    std::span<const uint8_t> pixels = drawn.bytes();
    bool anyVisible = false;
    // Alpha is every fourth byte starting at index 3; one non-zero alpha is enough to stop the
    // scan.
    for (std::size_t i = 3; i < pixels.size(); i += 4) {
        if (pixels[i] != 0) {
            anyVisible = true;
            break;
        }
    }
    // Fewer than four bytes means the image holds no whole pixel, which is treated like a fully
    // transparent one.
    if (pixels.size() < 4 || !anyVisible) {
        return ImportError::unreadable;
    }
    const std::vector<uint8_t> forTest = premultiplied(drawn);
    Copy copy;
    copy.placed = *placed;
    // The test reads the premultiplied copy but only inside the placed rectangle, converted to
    // top-down rows to match the pixel order.
    copy.isOneColour = PersonaliseImageRules::isOneColour(forTest, kSide, kSide, fromTop(*placed));
    std::optional<std::vector<uint8_t>> png = encodePng(drawn);
    if (!png) {
        return ImportError::copyFailed;
    }
    // The encoded bytes are copied into the string that is stored.
    copy.png.assign(png->begin(), png->end());
    return copy;
}

}  // namespace ombrix::CustomIconCopy
