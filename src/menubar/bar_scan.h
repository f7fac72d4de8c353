// BarScan: the result of one pass of the status-window bar scan (macOS 15 to 26): the app items in bar
// order, Control Center's own drawn items as system items, the status windows nobody claimed, the bar
// as the divider sees it, and the apps that did not answer. A plain value.
#pragma once

#include <sys/types.h>
#include <vector>

#include "menubar/bar_layout_read.h"
#include "menubar/drawn_item.h"
#include "menubar/menu_bar_item.h"

namespace ombrix {

struct BarScan {
    std::vector<MenuBarItem> items;      // bar order, without Control Center's system items
    std::vector<DrawnItem> systemItems;  // Control Center's own drawn items
    std::vector<DrawnItem> unmapped;     // status windows that no app item claimed
    BarLayoutRead read;
    std::vector<pid_t> unresponsive;  // as the per-app reads reported them

    bool operator==(const BarScan&) const = default;
};

}  // namespace ombrix
