/*
 * Orders items the way they stand in the bar, and hashes an item over every field that the
 * defaulted equality compares, so that equal items hash alike.
 */
#include "menubar/menu_bar_item.h"

#include <compare>

#include "menubar/curated_owners.h"
#include "runtime/unicode.h"
#include "runtime/value_hash.h"

namespace ombrix {

bool MenuBarItem::barOrder(const MenuBarItem& a, const MenuBarItem& b) {
    // An item with a drawn frame sorts before one without, so the drawn items always form the
    // leading run.
    if (a.drawnFrame.has_value() != b.drawnFrame.has_value()) {
        return a.drawnFrame.has_value();
    }
    if (a.drawnFrame) {
        if (a.drawnFrame->minX() != b.drawnFrame->minX()) {
            return a.drawnFrame->minX() < b.drawnFrame->minX();
        }
    } else {
        auto name = [](const MenuBarItem& item) {
            return CuratedOwners::displayName(item.owner.bundleID, item.owner.parentName, item.owner.name);
        };
        // Items that are not drawn compare by their owner's display name in localized standard
        // order. Names that compare as equivalent fall through to pid, then to index.
        std::weak_ordering order = unicode::localizedStandardCompare(name(a), name(b));
        if (order != std::weak_ordering::equivalent) {
            return order == std::weak_ordering::less;
        }
    }
    // Pid and then index settle every remaining tie, so two items are equivalent only when both
    // match.
    if (a.pid != b.pid) {
        return a.pid < b.pid;
    }
    return a.index < b.index;
}

}  // namespace ombrix

std::size_t std::hash<ombrix::MenuBarItem>::operator()(const ombrix::MenuBarItem& item) const noexcept {
    using ombrix::ValueHash::combine;
    using ombrix::ValueHash::of;
    std::size_t seed = of(item.id);
    combine(seed, of(item.owner));
    combine(seed, of(item.pid));
    combine(seed, of(item.index));
    combine(seed, of(item.axIdentifier));
    combine(seed, of(item.title));
    combine(seed, of(item.descriptionText));
    combine(seed, of(item.help));
    combine(seed, of(item.appFrame));
    combine(seed, of(item.drawnFrame));
    combine(seed, of(item.actions));
    return seed;
}
