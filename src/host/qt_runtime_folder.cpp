#include "host/qt_runtime_folder.h"

#include <cerrno>
#include <cstdlib>

#include <sys/stat.h>

namespace ombrix {

namespace {

constexpr const char* kRuntimeVariable = "XDG_RUNTIME_DIR";
// A name no simulated Mac has in its home.
constexpr const char* kFolderName = ".qt-runtime";
constexpr mode_t kPrivateFolderMode = S_IRWXU;

}  // namespace

QtRuntimeFolder::QtRuntimeFolder(const std::filesystem::path& home) {
    const char* given = std::getenv(kRuntimeVariable);
    if (given != nullptr && given[0] != '\0') {
        return;
    }
    const std::filesystem::path folder = home / kFolderName;
    if (::mkdir(folder.c_str(), kPrivateFolderMode) != 0 && errno != EEXIST) {
        return;
    }
    // Qt refuses a runtime folder that others may enter, and the umask may have narrowed mkdir's mode.
    if (::chmod(folder.c_str(), kPrivateFolderMode) != 0) {
        return;
    }
    provided_ = ::setenv(kRuntimeVariable, folder.c_str(), 1) == 0;
}

QtRuntimeFolder::~QtRuntimeFolder() {
    if (provided_) {
        ::unsetenv(kRuntimeVariable);
    }
}

}  // namespace ombrix
