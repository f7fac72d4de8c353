/*
 * Derives the Application Support paths by joining strings onto the reported home folder.
 */
#include "app/application_support.h"

namespace ombrix::ApplicationSupport {

std::optional<std::string> folder(const FileSystem& fileSystem) {
    std::string home = fileSystem.homeDirectory();
    if (home.empty()) {
        return std::nullopt;
    }
    // Drops one trailing slash, so "/Users/x/" gives "/Users/x/Library/Application Support"
    // without a double slash.
    if (home.back() == '/') {
        home.pop_back();
    }
    return home + "/Library/Application Support";
}

std::optional<std::string> programFolder(const FileSystem& fileSystem, const std::string& bundleIdentifier) {
    std::optional<std::string> base = folder(fileSystem);
    if (!base || bundleIdentifier.empty()) {
        return std::nullopt;
    }
    return *base + "/" + bundleIdentifier;
}

}  // namespace ombrix::ApplicationSupport
