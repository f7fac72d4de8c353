// CustomIconCopy: how a picture file's bytes become a stored copy: a 128 × 128 PNG of the picture fitted
// into the square, and whether it is one colour with transparency (it is then named and drawn as a
// template). Bytes that start "%PDF" are a PDF, any others a bitmap, whatever the file's name.
//
// A bitmap's size is read from its header before anything is decoded, and a picture of more than 64
// million pixels is refused; only a thumbnail of at most 256 pixels on its longer side is decoded, from
// the full image with its orientation applied, then drawn into the square with smooth scaling. A PDF's
// first page is drawn upright (its rotation in quarter turns) straight at the size it takes in the square,
// clipped to its crop box; a locked PDF is refused, no password tried.
//
// Pure over its services; any thread (the store runs it on its background queue).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "custom-icons/custom_icon_store.h"
#include "platform/file_manager.h"
#include "platform/image_sources.h"
#include "platform/pdf_documents.h"
#include "runtime/image.h"

namespace ombrix::CustomIconCopy {

// The side of a copy, in pixels.
inline constexpr int kSide = 128;
// The largest file read, and the most bytes read to tell that a file is larger.
inline constexpr std::size_t kMaxFileBytes = 20'971'520;
// The most pixels a bitmap may have (8000 × 8000).
inline constexpr int64_t kMaxPixels = 64'000'000;
// The longer side of the thumbnail decoded from a bitmap.
inline constexpr int kThumbnailMaxPixelSize = 256;

struct Copy {
    std::string png;
    bool isOneColour = false;
    // Where the picture was placed, in pixels from the top-left corner.
    PixelRect placed;
};

// The bytes of the regular file at `path`; none when it is no regular file, cannot be read, is empty or
// holds more than `kMaxFileBytes` bytes.
std::optional<std::string> readPicture(const FileManager& files, const std::string& path);

// The copy of a picture's bytes, or `unreadable` (a picture that cannot be read or drawn, or leaves the
// square fully transparent) or `copyFailed` (PNG encoding failed).
std::variant<Copy, CustomIconStore::ImportError> make(std::string bytes, const ImageSources& images,
                                                      const PdfDocuments& documents);

}  // namespace ombrix::CustomIconCopy
