/*
 * Three stateless helpers about macOS's own items. `pickChild` chooses an accessibility child by
 * identifier and position, `steps` turns a unit's `Kind27` into an ordered open procedure, and
 * `openedBelowBar` judges a window's vertical reach below the menu bar strips.
 */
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
    // A null `near` is treated like an absent one. Standardizing first lets rectangles with
    // negative extents still contain a centre.
    if (near && !near->isNull()) {
        Rect area = standardized(*near);
        for (std::size_t i : candidates) {
            if (i < frames.size() && !frames[i].isNull() && area.contains(standardized(frames[i]).center())) {
                return i;
            }
        }
    }
    // The fallback is the lowest index carrying the identifier.
    return candidates.front();
}

std::optional<std::vector<Step27>> steps(const std::optional<SystemItemUnits::Kind27>& kind) {
    if (!kind) {
        return std::nullopt;
    }
    using Case = SystemItemUnits::Kind27::Case;
    using K = Step27::Kind;
    // Both cases press only once the item is drawn. A single system item keeps its lease until
    // what opened has closed, while a `macOSHides` unit leases everything and gives the lease back
    // at once.
    switch (kind->kind) {
        case Case::systemID:
            return std::vector<Step27>{Step27::takeLease(Lease27::forSystemID(kind->code)),
                                       Step27::of(K::pressOnceDrawn), Step27::of(K::watchForWindow),
                                       Step27::of(K::holdUntilClosed)};
        case Case::macOSHides:
            return std::vector<Step27>{Step27::takeLease(Lease27::everything()),
                                       Step27::of(K::pressOnceDrawn), Step27::of(K::watchForWindow),
                                       Step27::of(K::retakeAtOnce)};
        case Case::app:
            return std::nullopt;
    }
    // Reached only for a `Kind27::Case` value outside the listed cases.
    return std::nullopt;
}

bool openedBelowBar(const Rect& window, const std::vector<Rect>& bars) {
    const double centre = window.midX();
    std::vector<Rect> under;
    for (const Rect& bar : bars) {
        if (bar.minX() <= centre && centre < bar.maxX()) {
            under.push_back(bar);
        }
    }
    const std::vector<Rect>& considered = under.empty() ? bars : under;
    const Rect* lowest = nullptr;
    for (const Rect& bar : considered) {
        // Strips whose top lies below the window's bottom are skipped, and among the rest the one
        // with the greatest top wins.
        if (bar.minY() > window.maxY()) {
            continue;
        }
        if (!lowest || bar.minY() > lowest->minY()) {
            lowest = &bar;
        }
    }
    // For a strip at y 0 to 24, a window reaching y 84 passes (84 >= 24 + 60) and one reaching y
    // 80 fails.
    return lowest && window.maxY() >= lowest->maxY() + kBelowBar;
}

}  // namespace ombrix::SystemItemOpening
