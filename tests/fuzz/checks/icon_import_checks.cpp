// Picture files the person imports as panel pictures: any bytes, as the icon store makes a copy of them.
#include <variant>

#include "custom-icons/custom_icon_copy.h"
#include "fuzz/checks/fuzz_checks.h"
#include "runtime/png.h"
#include "sim/sim_image_sources.h"
#include "sim/sim_pdf_documents.h"

namespace ombrix::fuzz {

Problem checkIconImport(Bytes bytes) {
    return guarded([&]() -> Problem {
        // Constructs a SimImageSources with no argument object and a SimPdfDocuments, and hands
        // both to CustomIconCopy::make.
        const SimImageSources images(nullptr);
        const SimPdfDocuments documents;
        const auto made = CustomIconCopy::make(std::string(bytes.begin(), bytes.end()), images, documents);
        // Refusing the bytes with an import error is an accepted outcome. Only a copy that was
        // actually made is checked.
        if (std::holds_alternative<CustomIconStore::ImportError>(made)) {
            return std::nullopt;
        }
        const CustomIconCopy::Copy& copy = std::get<CustomIconCopy::Copy>(made);
        const PixelRect& placed = copy.placed;
        // The placed rectangle must be at least one pixel in each direction and lie wholly within
        // the kSide square.
        if (placed.width < 1 || placed.height < 1 || placed.x < 0 || placed.y < 0 ||
            placed.x + placed.width > CustomIconCopy::kSide ||
            placed.y + placed.height > CustomIconCopy::kSide) {
            return "the picture is placed outside the square";
        }
        const std::span<const uint8_t> png(reinterpret_cast<const uint8_t*>(copy.png.data()),
                                           copy.png.size());
        const ImageResult decoded = decodePng(png);
        if (!decoded.ok() || decoded.image->width() != CustomIconCopy::kSide ||
            decoded.image->height() != CustomIconCopy::kSide) {
            return "a copy is not a 128 × 128 PNG";
        }
        // Starts at index 3 and steps by 4, so it visits the alpha byte of every pixel. The first
        // non-zero alpha passes the check.
        for (std::size_t i = 3; i < decoded.image->bytes().size(); i += 4) {
            if (decoded.image->bytes()[i] != 0) {
                return std::nullopt;
            }
        }
        return "a fully transparent copy was made";
    });
}

}  // namespace ombrix::fuzz
