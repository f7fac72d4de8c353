// A fresh temporary folder, removed with everything in it when the value goes away.
#pragma once

#include <filesystem>

namespace ombrix::testing {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace ombrix::testing
