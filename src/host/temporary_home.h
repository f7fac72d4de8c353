// A fresh folder for the simulated Mac's home, removed with the object.
//
// Each run of the program starts a Mac of its own: its preferences and files live in a new folder
// under the machine's temporary directory, so no run sees what an earlier one left.
#pragma once

#include <filesystem>

namespace ombrix {

class TemporaryHome {
public:
    // Makes the folder; `path()` is empty when it could not be made.
    TemporaryHome();
    ~TemporaryHome();
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace ombrix
