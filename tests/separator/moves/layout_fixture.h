// Small readings of the bar for the divider's rules: one display 1440 x 900 at the origin, a bar 24
// points tall, icons 22 points wide.
#pragma once

#include <string>
#include <vector>

#include "menubar/separator_layout.h"

namespace ombrix::test {

inline const Rect kDisplay(0, 0, 1440, 900);
constexpr double kBarHeight = 24;
constexpr double kIconWidth = 22;

inline Rect barRect(double x, double width = kIconWidth) {
    return Rect(x, 0, width, kBarHeight);
}

inline SeparatorLayout::Item icon(std::string key, std::string bundleID, double x,
                                  double width = kIconWidth) {
    SeparatorLayout::Item item;
    item.key = std::move(key);
    item.bundleID = std::move(bundleID);
    item.frame = barRect(x, width);
    return item;
}

inline SeparatorLayout::Item fixedIcon(std::string key, std::string bundleID, double x) {
    SeparatorLayout::Item item = icon(std::move(key), std::move(bundleID), x);
    item.isFixed = true;
    return item;
}

inline SeparatorLayout::Item pinnedIcon(std::string key, std::string bundleID, double x) {
    SeparatorLayout::Item item = icon(std::move(key), std::move(bundleID), x);
    item.isPinned = true;
    return item;
}

// A collapsed divider 20 points long ending at `separatorMaxX`, the chevron right of it.
inline SeparatorLayout layout(std::vector<SeparatorLayout::Item> items, double separatorMaxX = 820) {
    SeparatorLayout l;
    l.separator = barRect(separatorMaxX - 20, 20);
    l.chevron = barRect(1300);
    l.displays = {kDisplay};
    l.items = std::move(items);
    return l;
}

// The divider expanded to 10000 points, ending at `separatorMaxX`.
inline SeparatorLayout expandedLayout(std::vector<SeparatorLayout::Item> items, double separatorMaxX = 820) {
    SeparatorLayout l = layout(std::move(items), separatorMaxX);
    l.separator = barRect(separatorMaxX - 10000, 10000);
    return l;
}

}  // namespace ombrix::test
