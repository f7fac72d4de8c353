// A fresh temporary folder for a test, removed with everything in it when the value goes away; the test
// stops at once when the folder cannot be made.
#pragma once

#include <filesystem>

#include "runtime/files.h"

namespace ombrix::testing {

class TempDir {
public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return folder_.path(); }

private:
    TemporaryFolder folder_;
};

}  // namespace ombrix::testing
