#include "menubar/menu_bar_item.h"

#include "runtime/value_hash.h"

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
