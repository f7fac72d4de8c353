// A fresh temporary folder for one benchmark, removed with it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace ombrix::bench {

// Creates a uniquely named folder on construction and removes it with everything in it on
// destruction; copying is deleted so only one object owns and removes a folder.
class BenchFolder {
public:
    BenchFolder() {
        // mkdtemp replaces the trailing XXXXXX in place, so the string's buffer must be writable
        // and end in those six characters.
        std::string pattern = (std::filesystem::temp_directory_path() / "ombrix-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        path_ = pattern;
    }
    ~BenchFolder() {
        std::error_code ignored;
        // The error_code overload keeps the destructor from throwing if removal fails.
        std::filesystem::remove_all(path_, ignored);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace ombrix::bench
