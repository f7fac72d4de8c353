/*
 * Loads a scenario's PNG from disk into a shared Image, or returns a reason naming the path when
 * reading or decoding fails.
 */
#include "sim/sim_picture_file.h"

#include <cstdint>
#include <span>

#include "runtime/files.h"
#include "runtime/png.h"

namespace ombrix::SimPictureFile {

namespace {

constexpr double kRetinaScale = 2.0;
constexpr std::string_view kRetinaSuffix = "@2x";

}  // namespace

Result load(const std::filesystem::path& path) {
    // Reads at most kMaxBytes; a failed read passes on readFile's reason.
    const ReadFileResult read = readFile(path, kMaxBytes);
    if (!read) {
        return {nullptr, "the picture " + path.string() + " cannot be read: " + read.reason};
    }
    const double scale = path.stem().string().ends_with(kRetinaSuffix) ? kRetinaScale : 1.0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(read.bytes->data());
    ImageResult decoded = decodePng(std::span<const uint8_t>(bytes, read.bytes->size()), scale);
    if (!decoded.ok()) {
        return {nullptr, "the picture " + path.string() + " is not a PNG picture: " + decoded.error};
    }
    return {std::make_shared<const Image>(std::move(*decoded.image)), {}};
}

}  // namespace ombrix::SimPictureFile
