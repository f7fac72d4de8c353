// A private runtime folder for Qt when the session gives none.
//
// Qt keeps sockets and locks in XDG_RUNTIME_DIR and warns on every start when it is unset. A run of the
// program that finds it unset gets one of its own inside the run's temporary home, readable by its owner
// only, so it goes with the home; the variable is unset again when the object goes, before the home
// does. A folder the session already names is left alone. Make it before Qt starts (the window's
// application object, or the first drawing of a headless run); main thread.
#pragma once

#include <filesystem>

namespace ombrix {

class QtRuntimeFolder {
public:
    // Sets XDG_RUNTIME_DIR to `<home>/.qt-runtime` (made rwx------) when it is unset or empty. When the
    // folder cannot be made, nothing is set and Qt falls back to its own choice.
    explicit QtRuntimeFolder(const std::filesystem::path& home);
    ~QtRuntimeFolder();
    QtRuntimeFolder(const QtRuntimeFolder&) = delete;
    QtRuntimeFolder& operator=(const QtRuntimeFolder&) = delete;

private:
    bool provided_ = false;
};

}  // namespace ombrix
