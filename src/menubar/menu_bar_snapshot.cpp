/*
 * Shares one empty snapshot and turns a snapshot's drawn items into their owners' pids, ordered by
 * left edge.
 */
#include "menubar/menu_bar_snapshot.h"

#include <algorithm>
#include <utility>

namespace ombrix {

const MenuBarSnapshot& MenuBarSnapshot::empty() {
    // A function-local static, built once on first call, with initialization the language makes
    // thread-safe, so every caller gets the same object.
    static const MenuBarSnapshot snapshot;
    return snapshot;
}

std::vector<pid_t> MenuBarSnapshot::drawnPlacements() const {
    std::vector<std::pair<pid_t, double>> placements;
    for (const MenuBarItem& item : items) {
        if (item.drawnFrame) {
            placements.emplace_back(item.pid, item.drawnFrame->minX());
        }
    }
    for (const std::vector<DrawnItem>* list : {&systemItems, &unmappedDrawn}) {
        for (const DrawnItem& item : *list) {
            placements.emplace_back(item.pid, item.frame.minX());
        }
    }
    // The sort is stable, so placements with equal left edges keep list order: app items, then
    // system items, then unmapped drawn ones.
    std::stable_sort(placements.begin(), placements.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    std::vector<pid_t> pids;
    pids.reserve(placements.size());
    for (const auto& placement : placements) {
        pids.push_back(placement.first);
    }
    return pids;
}

}  // namespace ombrix
