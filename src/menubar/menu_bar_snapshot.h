// MenuBarSnapshot: one reading of the whole menu bar: the app items in bar order, the drawn items of
// macOS itself and those no app item matched, whether the reading settled, timing, the processes that
// did not answer, and (below macOS 27) the divider's layout and the status windows matched to items. A
// plain value, copied freely between threads; no equality.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "menubar/drawn_item.h"
#include "menubar/menu_bar_item.h"
#include "menubar/separator_layout.h"
#include "runtime/clock.h"

namespace ombrix {

struct MenuBarSnapshot {
    // The earliest date the snapshot uses: before any real reading, yet far enough from the end of the
    // range that the time since it can still be computed without overflow.
    static constexpr Date kDistantPast = Date{Duration::min() / 2};

    // Fixed once the snapshot is made.
    std::vector<MenuBarItem> items;
    std::vector<DrawnItem> systemItems;
    std::vector<DrawnItem> unmappedDrawn;
    bool isStable = false;
    bool hasOverflowButton = false;  // macOS 27 readings only
    Date takenAt = kDistantPast;
    Duration duration{0};
    std::vector<pid_t> unresponsivePIDs;  // ascending

    // Settable afterwards.
    std::optional<SeparatorLayout> separatorLayout;        // below macOS 27
    std::map<std::string, uint32_t> statusWindowIDs;       // by item key text
    std::map<std::string, uint32_t> unitWindowIDs;         // by "system:" identifier
    std::optional<std::vector<uint32_t>> windowSignature;  // below macOS 27
    std::optional<Date> drawnStateReadAt;                  // set when a drawn state is carried over
    bool lacksAccessibility = false;

    // The value before the first reading: everything empty, false or absent, taken in the distant past.
    static const MenuBarSnapshot& empty();

    // One pid per drawn placement, left to right: the items with a drawn frame, then the system items,
    // then the unmapped drawn items, stably sorted by their frames' left edges. Pure.
    std::vector<pid_t> drawnPlacements() const;
};

}  // namespace ombrix
