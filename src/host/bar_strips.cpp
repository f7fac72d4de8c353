/*
 * Builds one picture from the menu bar strips of several PNG screenshots. compose reads each
 * listed file through readPicture, checks it against the request and against the first picture's
 * width, and crops its top strip. It then copies the strips into a new image filled with the gap
 * colour. write runs compose and stores the result as PNG, making the output's folder first. Each
 * failure comes back as text, most of them prefixed with the file concerned.
 */
#include "host/bar_strips.h"

#include <cstring>
#include <span>

#include "runtime/files.h"
#include "runtime/png.h"

namespace ombrix::BarStrips {

namespace {

// Reads the file with kMaxPictureBytes as the limit given to readFile, then decodes it as PNG. A
// read or decode failure becomes text prefixed with the path, so compose can return it unchanged.
std::variant<Image, std::string> readPicture(const std::filesystem::path& file) {
    const ReadFileResult read = readFile(file, kMaxPictureBytes);
    if (!read.ok()) {
        return file.string() + ": " + read.reason;
    }
    const std::string& bytes = *read.bytes;
    ImageResult decoded =
        decodePng(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    if (!decoded.image) {
        return file.string() + ": " + decoded.error;
    }
    return std::move(*decoded.image);
}

}  // namespace

std::variant<Image, std::string> compose(const Request& request) {
    if (request.pictures.empty()) {
        return std::string("no picture to take strips from");
    }
    // These checks, together with the width check below, keep every strip at least one pixel wide
    // and tall.
    if (request.height <= 0 || request.left < 0) {
        return std::string("the strip needs a height above 0 and a left edge not below 0");
    }
    std::vector<Image> strips;
    int width = 0;
    for (const auto& file : request.pictures) {
        auto picture = readPicture(file);
        if (auto* error = std::get_if<std::string>(&picture)) {
            return *error;
        }
        const Image& image = std::get<Image>(picture);
        // The picture must be wider than left: width 1440 with left 1440 is refused, since it
        // would leave an empty strip.
        if (image.height() < request.height || image.width() <= request.left) {
            return file.string() + ": " + std::to_string(image.width()) + "x" +
                   std::to_string(image.height()) + " pixels, too small for the strip";
        }
        // The first picture fixes the width; every later one must match it, so all strips share
        // one row length.
        if (!strips.empty() && image.width() != width) {
            return file.string() + ": " + std::to_string(image.width()) + " pixels wide, the first picture " +
                   std::to_string(width);
        }
        width = image.width();
        strips.push_back(image.cropped(PixelRect{request.left, 0, width - request.left, request.height}));
    }
    const int stripWidth = width - request.left;
    const int count = static_cast<int>(strips.size());
    // Example: 3 strips of height 24 with kGap 8 give 3*24 + 2*8 = 88 rows.
    ImageResult made = Image::create(stripWidth, count * request.height + (count - 1) * kGap);
    if (!made.image) {
        return made.error;
    }
    Image result = std::move(*made.image);
    // Filled first so the gap rows keep this colour; the copies below overwrite only the strip
    // rows.
    result.fill(kGapColour);
    std::span<uint8_t> out = result.mutableBytes();
    for (int i = 0; i < count; ++i) {
        std::span<const uint8_t> in = strips[static_cast<std::size_t>(i)].bytes();
        // Strip i starts at row i*(height+kGap): with height 24 and kGap 8, strip 2 starts at row
        // 64.
        const std::size_t offset = static_cast<std::size_t>(i) *
                                   static_cast<std::size_t>(request.height + kGap) * result.bytesPerRow();
        std::memcpy(out.data() + offset, in.data(), in.size());
    }
    return result;
}

std::optional<std::string> write(const Request& request, const std::filesystem::path& output) {
    auto composed = compose(request);
    if (auto* error = std::get_if<std::string>(&composed)) {
        return *error;
    }
    const auto png = encodePng(std::get<Image>(composed));
    if (!png) {
        return std::string("cannot encode the picture as PNG");
    }
    // A bare file name has no parent, so nothing is created and the file goes in the working
    // directory.
    if (output.has_parent_path()) {
        if (FileStatus made = makeFolders(output.parent_path()); !made) {
            return output.string() + ": " + made.failure;
        }
    }
    if (FileStatus written = writeFileAtomically(output, std::span<const uint8_t>(*png)); !written) {
        return output.string() + ": " + written.failure;
    }
    return std::nullopt;
}

}  // namespace ombrix::BarStrips
