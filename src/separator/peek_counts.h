// PeekCounts: the running tally of peeks the divider keeps for its diagnostics.
#pragma once

#include <optional>
#include <string>

namespace ombrix {

struct PeekCounts {
    int direct = 0;        // landed by a direct move
    int narrowing = 0;     // landed through a narrowing
    int collapse = 0;      // landed through a brief collapse
    int alreadyShown = 0;  // found already in place
    int refused = 0;       // refused through the finish step
    std::optional<std::string> lastRefusal;
    std::optional<int> lastRefusalMilliseconds;  // how long the newest refused peek ran
    std::optional<int> lastMilliseconds;         // how long the newest landed peek ran
    std::optional<int> lastOthersShown;          // the newest landing's othersShownMilliseconds

    bool operator==(const PeekCounts&) const = default;
};

}  // namespace ombrix
