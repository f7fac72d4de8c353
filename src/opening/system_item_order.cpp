/*
 * Puts pressHidden first for Spotlight's item on a separator system and keeps every other strategy
 * in its given order; any other item or system gets the list unchanged.
 */
#include "opening/system_item_order.h"

namespace ombrix::SystemItemOpening {

std::vector<OpenStrategy> order(const std::vector<OpenStrategy>& strategies,
                                const std::optional<std::string>& systemID, bool isSeparatorSystem) {
    if (isSeparatorSystem || !systemID || *systemID != kSpotlightID) {
        return strategies;
    }
    // Seeding with pressHidden adds it even when absent, and the loop drops any other copy of it.
    std::vector<OpenStrategy> ordered{OpenStrategy::pressHidden};
    for (OpenStrategy strategy : strategies) {
        if (strategy != OpenStrategy::pressHidden) {
            ordered.push_back(strategy);
        }
    }
    return ordered;
}

}  // namespace ombrix::SystemItemOpening
