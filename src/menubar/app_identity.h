// AppIdentity: who owns a process that shows menu bar items: its bundle identifier, display name,
// bundle path, the enclosing app for a program inside another app's bundle (a login item, an agent),
// and where the bundle lies. A plain value, copied freely between threads.
#pragma once

#include <optional>
#include <string>

#include "menubar/install_location.h"

namespace ombrix {

struct AppIdentity {
    std::optional<std::string> bundleID;
    std::string name;
    std::optional<std::string> bundlePath;
    std::optional<std::string> parentBundleID;  // the enclosing app's bundle identifier
    std::optional<std::string> parentName;
    std::optional<std::string> parentPath;
    InstallLocation location = InstallLocation::unknown;

    bool operator==(const AppIdentity&) const = default;
};

}  // namespace ombrix
