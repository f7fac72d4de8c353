/*
 * Creates a unique temporary folder on construction and removes it, contents included, on
 * destruction.
 */
#include "host/temporary_home.h"

#include <cstdlib>
#include <string>
#include <system_error>

namespace ombrix {

TemporaryHome::TemporaryHome() {
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) {
        base = "/tmp";
    }
    std::string pattern = (base / "ombrix-home-XXXXXX").string();
    // mkdtemp rewrites the X's in place; on failure path_ stays empty, so the destructor removes
    // nothing.
    if (char* made = ::mkdtemp(pattern.data())) {
        path_ = made;
    }
}

TemporaryHome::~TemporaryHome() {
    if (!path_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}

}  // namespace ombrix
