#include "host/output_check.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace ombrix::OutputCheck {

namespace {

std::string described(int error) {
    return std::strerror(error);
}

}  // namespace

std::optional<std::string> problem(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            return "it is a folder";
        }
        if (::access(file.c_str(), W_OK) != 0) {
            return described(errno);
        }
        return std::nullopt;
    }
    // Not there, or a file stands where a folder on the way should be: the folders decide.
    if (errno != ENOENT && errno != ENOTDIR) {
        return described(errno);
    }
    // A new file: the folders missing on the way are made, so the nearest one there decides.
    std::filesystem::path folder = file.parent_path();
    for (;;) {
        const std::filesystem::path shown = folder.empty() ? std::filesystem::path(".") : folder;
        if (::stat(shown.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode)) {
                return shown.string() + " is not a folder";
            }
            if (::access(shown.c_str(), W_OK | X_OK) != 0) {
                return shown.string() + ": " + described(errno);
            }
            return std::nullopt;
        }
        if (errno != ENOENT && errno != ENOTDIR) {
            return shown.string() + ": " + described(errno);
        }
        if (folder.empty() || folder == folder.parent_path()) {
            return shown.string() + " does not exist";
        }
        folder = folder.parent_path();
    }
}

}  // namespace ombrix::OutputCheck
