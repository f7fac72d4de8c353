// What a headless run's report says about apps' processes and their menus, as the end-to-end tests of
// opening read it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "runtime/json.h"

namespace ombrix::testing {

inline std::optional<pid_t> reportPIDOf(const Json& report, const std::string& bundleID) {
    for (const Json& process : report["processes"]) {
        if (process["bundleIdentifier"] == bundleID) {
            return process["pid"].get<pid_t>();
        }
    }
    return std::nullopt;
}

// The menus of `pid` a person sees.
inline std::vector<Json> reportShownMenus(const Json& report, pid_t pid) {
    std::vector<Json> found;
    for (const Json& window : report["windows"]) {
        if (window["kind"] == "menu" && window["ownerPID"].get<pid_t>() == pid &&
            window["onScreen"].get<bool>() && window["alpha"].get<double>() > 0.01) {
            found.push_back(window);
        }
    }
    return found;
}

}  // namespace ombrix::testing
