// SeparatorLayout: the bar as the divider sees it: the divider's and the chevron's frames (the null
// rectangle when not found), the display bounds, and every item with its frame and what it may do in a
// move. The menu bar reading builds it and carries it in its snapshots, so it lives here, where the
// hiding controller and the separator, both built on the menu bar reading, can read it; what the fields
// mean for moves is the separator rules' business. A plain value, top-left coordinates.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "runtime/geometry.h"

namespace ombrix {

struct SeparatorLayout {
    struct Item {
        std::string key;       // the item key's text form
        std::string bundleID;  // owner bundle identifier, key owner, or a "system:" unit identifier
        Rect frame;            // the null rectangle when the item's window is gone
        bool isFixed = false;  // never moved
        bool isPinned = false;
        bool movesWithinOwner = false;
        std::optional<std::string> pendingUnit;  // a system item unit not yet confirmed

        bool operator==(const Item&) const = default;
    };

    Rect separator = Rect::null();
    Rect chevron = Rect::null();
    std::vector<Rect> displays;
    std::vector<Item> items;

    bool operator==(const SeparatorLayout&) const = default;
};

}  // namespace ombrix
