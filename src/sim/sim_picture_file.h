// A PNG picture a scenario names, read from the disk of the machine the simulated Mac runs on: an app's
// status item picture or an app's icon. Pure file reading and decoding; any thread.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "runtime/image.h"

namespace ombrix::SimPictureFile {

struct Result {
    std::shared_ptr<const Image> image;  // present on success
    std::string reason;                  // on failure: why the file gives no picture

    bool ok() const { return image != nullptr; }
};

// The largest picture file a scenario may name.
inline constexpr std::size_t kMaxBytes = 8 * 1024 * 1024;

// The picture in the PNG file at `path`. A file named "...@2x.png" holds two pixels per point, as app
// resources do; any other holds one.
Result load(const std::filesystem::path& path);

}  // namespace ombrix::SimPictureFile
