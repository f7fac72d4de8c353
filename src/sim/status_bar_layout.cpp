#include "sim/status_bar_layout.h"

#include <algorithm>

namespace ombrix::StatusBarLayout {

namespace {

// Counts code points: the simulated menu bar font gives every character the same advance.
size_t codePointCount(std::string_view text) {
    size_t count = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}

}  // namespace

double titleWidth(std::string_view title) {
    return static_cast<double>(codePointCount(title)) * kTitleAdvance;
}

double windowWidth(double length, double pictureWidth, std::string_view title) {
    if (length >= 0) {
        // A fixed-length item's window is its length plus the padding on both sides.
        return length + 2 * kItemPadding;
    }
    double content = 0;
    double text = titleWidth(title);
    if (pictureWidth > 0 && text > 0) {
        content = pictureWidth + kPictureTitleGap + text;
    } else {
        content = std::max(pictureWidth, text);
    }
    return content + 2 * kItemPadding;
}

namespace {

std::vector<Placement> layoutInOrder(const Bar& bar, const std::vector<Entry>& rightToLeft) {
    std::vector<Placement> placements;
    placements.reserve(rightToLeft.size());
    double cursor = bar.display.maxX() - kRightInset;
    bool cutOff = false;  // once an item does not fit beside the menus, none further left does
    for (const Entry& entry : rightToLeft) {
        Rect frame(cursor - entry.width, bar.display.minY(), entry.width, bar.height);
        bool onScreen = true;
        double next = frame.minX();
        if (!entry.isFixed) {
            if (bar.notch && frame.minX() < bar.notch->maxX() && bar.notch->minX() < frame.maxX()) {
                // An item that would sit under the camera housing is not drawn; the next one goes
                // left of the housing.
                onScreen = false;
                next = std::min(frame.minX(), bar.notch->minX());
            } else if (frame.maxX() <= bar.display.minX()) {
                // Pushed past the display's left edge.
                onScreen = false;
            } else if (cutOff || frame.minX() < bar.menusMaxX) {
                // A spacer wider than the room left reaches past the display's edge and is drawn
                // clipped there; any other item that would overlap the menus is not drawn.
                bool clippedSpacer =
                    !cutOff && frame.minX() < bar.display.minX() && frame.maxX() > bar.menusMaxX;
                onScreen = clippedSpacer;
                cutOff = true;
            }
        }
        placements.push_back(Placement{frame, onScreen});
        cursor = next;
    }
    return placements;
}

}  // namespace

std::vector<Placement> layout(const Bar& bar, const std::vector<Entry>& rightToLeft) {
    std::vector<size_t> order(rightToLeft.size());
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::vector<Placement> placements = layoutInOrder(bar, rightToLeft);
    // macOS keeps a pinned item on screen: once its place would leave it undrawn it is drawn beside
    // the fixed items, pushing the rest left. Each round pins at least one more entry, so this ends.
    std::vector<bool> kept(rightToLeft.size(), false);
    for (;;) {
        std::vector<size_t> moved;
        for (size_t at = 0; at < order.size(); ++at) {
            const size_t i = order[at];
            if (rightToLeft[i].isPinned && !kept[i] && !placements[at].isOnScreen) {
                moved.push_back(i);
                kept[i] = true;
            }
        }
        if (moved.empty()) {
            break;
        }
        std::vector<size_t> next;
        for (size_t i : order) {
            if (rightToLeft[i].isFixed) {
                next.push_back(i);
            }
        }
        for (size_t i : order) {
            if (kept[i]) {
                next.push_back(i);
            }
        }
        for (size_t i : order) {
            if (!rightToLeft[i].isFixed && !kept[i]) {
                next.push_back(i);
            }
        }
        order = std::move(next);
        std::vector<Entry> entries;
        for (size_t i : order) {
            entries.push_back(rightToLeft[i]);
        }
        placements = layoutInOrder(bar, entries);
    }
    std::vector<Placement> result(rightToLeft.size());
    for (size_t at = 0; at < order.size(); ++at) {
        result[order[at]] = placements[at];
    }
    return result;
}

}  // namespace ombrix::StatusBarLayout
