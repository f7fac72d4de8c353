// BarLayoutRead: the bar as the divider sees it after one status-window read: the layout of its items
// with their matched windows, the windows of the program's own chevron and divider, of recognised macOS
// system items and of the items that never move, and the items whose process did not answer. A plain
// value; every field may be changed by its holder.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "menubar/bar_context.h"
#include "menubar/separator_layout.h"
#include "menubar/status_window.h"
#include "runtime/geometry.h"

namespace ombrix {

struct BarLayoutRead {
    SeparatorLayout layout;                     // one item per entry, in entry order
    std::map<std::string, uint32_t> windowIDs;  // item key text to its window
    std::optional<uint32_t> chevronWindowID;
    std::optional<uint32_t> separatorWindowID;
    std::map<pid_t, std::set<uint32_t>> itemWindowIDs;  // process to its matched windows
    std::map<std::string, uint32_t> unitWindowIDs;      // "system:" unit id to the window that draws it
    std::set<uint32_t> fixedWindowIDs;                  // Control Center's own items, which never move
    std::set<std::string> staleKeys;                    // items whose process did not answer

    // The layout again with every frame taken from a fresh window list, without matching again: an
    // item's window, the chevron's and the divider's by their ids (the null rectangle for an item whose
    // window has gone; the context's frame, else the null rectangle, for the chevron and the divider).
    // The displays become `bars`. The read itself is not changed. Pure; any thread.
    SeparatorLayout refreshingFrames(const std::vector<StatusWindow>& windows, const BarContext& context,
                                     const std::vector<Rect>& bars) const;

    bool operator==(const BarLayoutRead&) const = default;
};

}  // namespace ombrix
