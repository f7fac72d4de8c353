/*
 * Pure rules for reordering owners during a panel drag. `reordered` moves one owner before or
 * after another in an owner list. `owners` reduces the slots to the distinct app owners in order.
 * `target` turns the slot under the pointer into a drop target and keeps the current target
 * whenever the candidate would leave the visible order as it is.
 */
#include "panel/panel_drop_target.h"

#include <algorithm>

namespace ombrix::PanelDropTarget {

std::vector<std::string> reordered(const std::vector<std::string>& order, const std::string& moving,
                                   const Target& target) {
    // When the mover is missing or the target is unchanged, `order` itself comes back, so a caller
    // can compare with == to see whether anything moved.
    const auto at = std::find(order.begin(), order.end(), moving);
    if (at == order.end() || target.kind == Target::Kind::unchanged) {
        return order;
    }
    std::vector<std::string> rest = order;
    // The offset is taken from `order` because `at` points into it, not into the copy.
    rest.erase(rest.begin() + (at - order.begin()));
    // The anchor is looked up after the mover is gone, so a target that names the mover finds
    // nothing and returns `order`.
    auto anchor = std::find(rest.begin(), rest.end(), target.ownerID);
    if (anchor == rest.end()) {
        return order;
    }
    if (target.kind == Target::Kind::after) {
        // Stepping past the anchor puts the mover right behind it. Example: [A, B, C] with A moved
        // after C gives rest [B, C], an insert at the end and then [B, C, A].
        ++anchor;
    }
    rest.insert(anchor, moving);
    return rest;
}

std::vector<std::string> owners(const std::vector<SlotContent>& slots) {
    std::vector<std::string> result;
    for (const SlotContent& slot : slots) {
        // Only an owner's first app slot counts, so an owner with several cells appears once;
        // collateral and add slots are skipped.
        if (slot.kind == SlotContent::Kind::app &&
            std::find(result.begin(), result.end(), slot.ownerID) == result.end()) {
            result.push_back(slot.ownerID);
        }
    }
    return result;
}

Target target(std::optional<int64_t> slot, bool isBeforeMiddle, const std::vector<SlotContent>& slots,
              const std::string& dragged, const Target& current) {
    const auto count = static_cast<int64_t>(slots.size());
    // A missing slot or one outside [0, count) keeps the current target rather than clearing it.
    if (!slot || *slot < 0 || *slot >= count) {
        return current;
    }
    const int64_t index = *slot;
    const std::vector<std::string> visible = owners(slots);
    const SlotContent& over = slots[static_cast<std::size_t>(index)];
    Target candidate;
    if (over.kind == SlotContent::Kind::app) {
        if (over.ownerID == dragged) {
            // The preview shows the dragged owner at its prospective place: hovering there changes nothing.
            return current;
        }
        const auto sameOwner = [&](int64_t i) {
            const SlotContent& s = slots[static_cast<std::size_t>(i)];
            return s.kind == SlotContent::Kind::app && s.ownerID == over.ownerID;
        };
        // Widen to the whole contiguous run of the hovered owner's app slots around `index`.
        int64_t first = index;
        while (first > 0 && sameOwner(first - 1)) {
            --first;
        }
        int64_t last = index;
        while (last + 1 < count && sameOwner(last + 1)) {
            ++last;
        }
        const int64_t length = last - first + 1;
        const int64_t position = index - first;
        // The pointer's place in the run, in quarters of a slot: a quarter into its slot before the
        // middle, three quarters after. It never lands exactly on the run's middle.
        const int64_t quarters = 4 * position + (isBeforeMiddle ? 1 : 3);
        // The midpoint of the run lies at 2 × length quarters. Example: a run of 2 with the
        // pointer before the middle of its second slot gives 5 quarters, and 10 >= 8 means after.
        // A single slot gives 1 or 3 quarters, which means before or after.
        candidate = 2 * quarters >= 4 * length ? Target::after(over.ownerID) : Target::before(over.ownerID);
    } else {
        // Over a non-app slot the drop aims after the last visible owner other than the dragged
        // one; when the dragged owner is the only one, the target stays.
        const auto other = std::find_if(visible.rbegin(), visible.rend(),
                                        [&](const std::string& owner) { return owner != dragged; });
        if (other == visible.rend()) {
            return current;
        }
        candidate = Target::after(*other);
    }
    // Example: with visible [A, B] and A dragged, before(B) gives [A, B] again, so the current
    // target is kept.
    if (reordered(visible, dragged, candidate) == visible) {
        return current;
    }
    return candidate;
}

}  // namespace ombrix::PanelDropTarget
