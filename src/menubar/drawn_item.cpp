#include "menubar/drawn_item.h"

#include "runtime/value_hash.h"

std::size_t std::hash<ombrix::DrawnItem>::operator()(const ombrix::DrawnItem& item) const noexcept {
    using ombrix::ValueHash::combine;
    using ombrix::ValueHash::of;
    // Hash the frame standardised (no negative sizes), as equal wrappers may report either form.
    ombrix::Rect f = item.frame;
    if (f.size.width < 0) {
        f.origin.x += f.size.width;
        f.size.width = -f.size.width;
    }
    if (f.size.height < 0) {
        f.origin.y += f.size.height;
        f.size.height = -f.size.height;
    }
    std::size_t seed = of(item.pid);
    combine(seed, of(item.bundleID));
    combine(seed, of(f));
    combine(seed, of(item.isSystem));
    combine(seed, of(item.systemIdentifier));
    combine(seed, of(item.role));
    return seed;
}
