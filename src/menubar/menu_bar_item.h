// MenuBarItem: one status item of one app as a scan read it: its key, owner, process, index and
// Accessibility texts, the frame the app reports and the frame the window server really draws. A plain
// value; equality and hashing over every field, identity (for lists) by `id`.
#pragma once

#include <sys/types.h>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "menubar/app_identity.h"
#include "menubar/menu_bar_item_key.h"
#include "runtime/geometry.h"

namespace ombrix {

struct MenuBarItem {
    MenuBarItemKey id;
    AppIdentity owner;
    pid_t pid = 0;      // the process whose Accessibility tree holds the item
    int64_t index = 0;  // among the process's status item elements, from 0
    std::optional<std::string> axIdentifier;
    std::optional<std::string> title;
    std::optional<std::string> descriptionText;
    std::optional<std::string> help;
    std::optional<Rect> appFrame;    // "AXPosition" and "AXSize", top-left coordinates
    std::optional<Rect> drawnFrame;  // where it is really drawn; absent when nothing drawn matched
    std::vector<std::string> actions;

    // True when `a` goes before `b` in the bar: drawn items first, left to right (then by pid and
    // index); items not drawn after them by their owner's display name in the Finder's order (then by
    // pid and index). Pure; the catalog sorts by it too.
    static bool barOrder(const MenuBarItem& a, const MenuBarItem& b);

    bool operator==(const MenuBarItem&) const = default;
};

}  // namespace ombrix

template <>
struct std::hash<ombrix::MenuBarItem> {
    std::size_t operator()(const ombrix::MenuBarItem& item) const noexcept;
};
