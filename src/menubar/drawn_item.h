// DrawnItem: one icon as the system menu bar agent draws it: the process that owns it, where it is
// drawn (Accessibility coordinates) and, for macOS's own items, what they are. A plain value.
#pragma once

#include <sys/types.h>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "runtime/geometry.h"
#include "runtime/json.h"

namespace ombrix {

struct DrawnItem {
    pid_t pid = 0;                                // the app's pid, or the agent's for a system item
    std::optional<std::string> bundleID;          // that process's bundle identifier
    Rect frame;                                   // the wrapper's frame, top-left coordinates
    bool isSystem = false;                        // `pid` is the agent's
    std::optional<std::string> systemIdentifier;  // "com.apple.menuextra…", read with details
    std::optional<std::string> role;              // the element's "AXRole", read with details

    // {"pid", "bundleID", "frame", "isSystem", "systemIdentifier", "role"}; the three optional strings
    // are left out when absent. Decoding needs "pid", "frame" and "isSystem", takes the optional strings
    // when present (missing or null is absent) and ignores other keys.
    Json toJson() const;
    static std::optional<DrawnItem> fromJson(const Json& json);

    // How far two readings of one frame may differ and still show the same layout, in points.
    static constexpr double kLayoutTolerance = 1;
    // The same count and, pair by pair in order, the same pid and frames within `kLayoutTolerance` on
    // each of x, y, width and height. Two empty lists match. Pure.
    static bool sameLayout(const std::vector<DrawnItem>& a, const std::vector<DrawnItem>& b);

    bool operator==(const DrawnItem&) const = default;
};

}  // namespace ombrix

template <>
struct std::hash<ombrix::DrawnItem> {
    std::size_t operator()(const ombrix::DrawnItem& item) const noexcept;
};
