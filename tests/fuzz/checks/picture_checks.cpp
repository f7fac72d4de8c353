// PNG files.
#include "fuzz/checks/fuzz_checks.h"
#include "runtime/png.h"

namespace ombrix::fuzz {

Problem checkPng(Bytes bytes) {
    return guarded([&]() -> Problem {
        const ImageResult decoded = decodePng(bytes);
        if (!decoded.ok()) {
            // A refused input must still carry a reason. A refusal with an error message is a
            // pass.
            return decoded.error.empty() ? Problem("a refused PNG gives no reason") : std::nullopt;
        }
        const Image& image = *decoded.image;
        // pngSize reads only the header. Its answer must agree with the dimensions that full
        // decoding produced.
        const std::optional<PngSize> size = pngSize(bytes);
        if (!size || size->width != image.width() || size->height != image.height()) {
            return "the size read from the header is not the size decoded";
        }
        const std::optional<std::vector<uint8_t>> encoded = encodePng(image);
        if (!encoded) {
            return "a decoded image cannot be encoded";
        }
        const ImageResult again = decodePng(*encoded);
        // Decoding the re-encoded file must reproduce the image exactly. A lossy or reordered
        // encoding fails here.
        if (!again.ok() || !(*again.image == image)) {
            return "a decoded image does not survive an encoding pixel for pixel";
        }
        return std::nullopt;
    });
}

}  // namespace ombrix::fuzz
