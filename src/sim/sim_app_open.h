// One request to open an app at a path, as the simulated workspace received it and what it came to.
#pragma once

#include <sys/types.h>
#include <optional>
#include <string>

namespace ombrix {

struct SimAppOpen {
    std::string path;
    bool activates = true;
    bool addsToRecentItems = true;
    std::optional<pid_t> pid;          // the app that answered
    std::optional<std::string> error;  // why nothing opened

    bool operator==(const SimAppOpen&) const = default;
};

}  // namespace ombrix
