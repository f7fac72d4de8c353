#include "menubar/system_item_opening.h"

#include "menubar/standardized_rect.h"

namespace ombrix::SystemItemOpening {

std::optional<std::size_t> pickChild(const std::vector<std::optional<std::string>>& identifiers,
                                     const std::vector<Rect>& frames, const std::string& identifier,
                                     const std::optional<Rect>& near) {
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < identifiers.size(); ++i) {
        if (identifiers[i] && *identifiers[i] == identifier) {
            candidates.push_back(i);
        }
    }
    if (candidates.empty()) {
        return std::nullopt;
    }
    if (near && !near->isNull()) {
        Rect area = standardized(*near);
        for (std::size_t i : candidates) {
            if (i < frames.size() && !frames[i].isNull() && area.contains(standardized(frames[i]).center())) {
                return i;
            }
        }
    }
    return candidates.front();
}

}  // namespace ombrix::SystemItemOpening
