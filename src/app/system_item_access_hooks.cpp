/*
 * Builds the SystemItemAccess hooks: a preference reader over the platform's preference domains
 * when the platform has them, and, only when the mechanism is a SeparatorMechanism, hooks that
 * read or change its state inside withState.
 */
#include "app/system_item_access_hooks.h"

#include "catalog/system_preference_lookups.h"
#include "separator/separator_mechanism.h"

namespace ombrix {

SystemItemAccess systemItemAccessHooks(const std::shared_ptr<HidingMechanism>& mechanism,
                                       const Platform& platform) {
    SystemItemAccess access;
    if (auto domains = platform.preferencesDomains) {
        access.preferenceValue = [domains](const SystemItemUnits::VisibilityDefault& value) {
            return systemPreferenceValue(*domains, value);
        };
    }
    // Held weakly, so the hooks do not keep the mechanism alive; a mechanism of another type casts
    // to null, and the three divider hooks stay unset.
    const std::weak_ptr<SeparatorMechanism> divider =
        std::dynamic_pointer_cast<SeparatorMechanism>(mechanism);
    if (divider.expired()) {
        return access;
    }
    access.takeUnitMoves = [divider] {
        std::vector<SystemItemUnits::Move> moves;
        if (auto held = divider.lock()) {
            // Swapping empties the recorded moves, so each move is handed out by one call only; a
            // second call with nothing new gets an empty list.
            held->withState([&](SeparatorMechanism::State& state) { moves.swap(state.unitMoves); });
        }
        return moves;
    };
    access.pinnedKeys = [divider] {
        std::set<std::string> pinned;
        if (auto held = divider.lock()) {
            held->withState([&](SeparatorMechanism::State& state) { pinned = state.pinned; });
        }
        return pinned;
    };
    access.forgetPins = [divider] {
        if (auto held = divider.lock()) {
            held->withState([](SeparatorMechanism::State& state) {
                state.pinned.clear();
                state.pinCandidates.clear();
                state.unreachable.clear();
                state.unreachableFor.reset();
            });
        }
    };
    return access;
}

}  // namespace ombrix
