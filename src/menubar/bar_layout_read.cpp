/*
 * Rebuilds the stored layout's frames from a new window list by the ids kept from the earlier
 * matching, without matching again.
 */
#include "menubar/bar_layout_read.h"

namespace ombrix {

SeparatorLayout BarLayoutRead::refreshingFrames(const std::vector<StatusWindow>& windows,
                                                const BarContext& context,
                                                const std::vector<Rect>& bars) const {
    // Only windows that pass isItemCandidate against these bars can supply a frame.
    std::map<uint32_t, Rect> candidates;
    for (const StatusWindow& window : windows) {
        if (window.isItemCandidate(bars)) {
            candidates.emplace(window.id, window.frame);  // the first of a repeated id counts
        }
    }
    auto frameOf = [&](const std::optional<uint32_t>& id) -> std::optional<Rect> {
        auto it = id ? candidates.find(*id) : candidates.end();
        return it == candidates.end() ? std::nullopt : std::optional<Rect>(it->second);
    };

    SeparatorLayout fresh = layout;
    for (SeparatorLayout::Item& item : fresh.items) {
        auto id = windowIDs.find(item.key);
        // An item with no stored id, or whose window is no longer a candidate, gets the null
        // rectangle instead of its old frame.
        item.frame = frameOf(id == windowIDs.end() ? std::nullopt : std::optional<uint32_t>(id->second))
                         .value_or(Rect::null());
    }
    // The chevron and divider fall back to the context's frame first, then to the null rectangle.
    fresh.chevron = frameOf(chevronWindowID).value_or(context.chevron.value_or(Rect::null()));
    fresh.separator = frameOf(separatorWindowID).value_or(context.separator.value_or(Rect::null()));
    fresh.displays = bars;
    return fresh;
}

}  // namespace ombrix
