// AppHidingRows::Input: the facts about one app that owns menu bar items, as the Menu Bar Items tab's
// rows and the personalisation rules read them.
//
// The rows themselves belong to Settings; the record lives with the configuration because the name
// rules, the lowest of its users, take it too.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ombrix::AppHidingRows {

struct Input {
    // The owner id: a bundle identifier, or "path:" followed by a path or name for an app without one.
    std::string id;
    // The name the row shows.
    std::string name;
    // The app's own name as the system reports it.
    std::string processName;
    std::optional<std::string> bundleID;
    bool isRunning = false;
    // How many menu bar items the catalog knows for the app.
    int64_t itemCount = 0;
    // macOS 27 can allowlist the app (always true below macOS 27).
    bool isAllowlistable = true;
    // The app runs but macOS does not draw its items now.
    bool isNotDrawn = false;
    // The app runs from the Applications folder in the person's home folder.
    bool isInHomeApplications = false;
    // The name the person gave the app in the panel.
    std::optional<std::string> customName;

    bool operator==(const Input&) const = default;
};

}  // namespace ombrix::AppHidingRows
