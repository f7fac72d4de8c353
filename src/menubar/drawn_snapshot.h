// DrawnSnapshot: one reading of every icon the system menu bar agent draws, left to right, with the
// agent's bar windows, its overflow button, how long the read took and whether it is complete. A plain
// value, copied freely between threads.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "menubar/drawn_item.h"
#include "runtime/geometry.h"
#include "runtime/json.h"

namespace ombrix {

struct DrawnSnapshot {
    std::vector<DrawnItem> items;  // sorted by frame.minX, equal minX in the order found
    bool hasOverflowButton = false;
    std::vector<Rect> overflowButtonFrames;  // without repeats, in the order found
    std::vector<Rect> barFrames;             // the agent's bar windows, in its order
    int64_t readMicroseconds = 0;            // truncated
    // Every read succeeded and at least one system item was found.
    bool isComplete = false;

    // The pids of the items, system items included.
    std::set<pid_t> pids() const;

    // {"items", "hasOverflowButton", "overflowButtonFrames", "barFrames", "readMicroseconds",
    // "isComplete"}, all required when decoding; other keys are ignored.
    Json toJson() const;
    static std::optional<DrawnSnapshot> fromJson(const Json& json);

    bool operator==(const DrawnSnapshot&) const = default;
};

}  // namespace ombrix
