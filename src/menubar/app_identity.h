// AppIdentity: who owns a process that shows menu bar items: its bundle identifier, display name,
// bundle path, the enclosing app for a program inside another app's bundle (a login item, an agent),
// and where the bundle lies. A plain value, copied freely between threads.
//
// `make` opens information lists through the platform's bundles and never fails: a missing or
// unreadable list leaves the fields it would have given absent and the name falls back. Any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "menubar/install_location.h"
#include "runtime/json.h"

namespace ombrix {

class Bundles;
class FileSystem;

struct AppIdentity {
    // The start of an owner id made from a path or a name, for an app without a bundle identifier.
    static constexpr std::string_view kPathOwnerPrefix = "path:";

    std::optional<std::string> bundleID;
    std::string name;
    std::optional<std::string> bundlePath;      // the bundle URL's path: `make` drops a final "/"
    std::optional<std::string> parentBundleID;  // the enclosing app's bundle identifier
    std::optional<std::string> parentName;
    std::optional<std::string> parentPath;
    InstallLocation location = InstallLocation::unknown;

    // The identity of a process from what the workspace knows of it (every argument may be absent).
    static AppIdentity make(const Bundles& bundles, const FileSystem& fileSystem,
                            const std::optional<std::string>& bundlePath,
                            const std::optional<std::string>& executablePath,
                            const std::optional<std::string>& bundleID,
                            const std::optional<std::string>& name);

    // Who the person thinks of as owning the icon: the enclosing app's identifier, else the own
    // identifier, else "path:" + the bundle path, else "path:" + the name. An empty string counts.
    std::string ownerID() const;

    // "/" + the pieces of `path` up to and including the first one ending in ".app" (any case); none
    // when no piece does. Always absolute, even for a relative path.
    static std::optional<std::string> outermostAppPath(const std::string& path);

    // An object keyed by the field names; absent fields are left out; "name" and "location" are required.
    Json toJson() const;
    static std::optional<AppIdentity> fromJson(const Json& json);

    bool operator==(const AppIdentity&) const = default;
};

}  // namespace ombrix

template <>
struct std::hash<ombrix::AppIdentity> {
    std::size_t operator()(const ombrix::AppIdentity& identity) const noexcept;
};
