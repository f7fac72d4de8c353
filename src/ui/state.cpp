/*
 * Keeps a per-thread stack of collectors: each `State` member that is built or copied announces
 * itself to the innermost live collector, which can then say which of its slots lie inside a given
 * object, and at what byte offsets.
 */
#include "ui/state.h"

#include <cstdint>

namespace ombrix::ui::detail {

namespace {
// The innermost live collector on this thread, or null when none is open.
thread_local StateCollector* tCollector = nullptr;
}

void StateSlot::announce(StateSlot* slot) {
    if (tCollector != nullptr) {
        tCollector->slots_.push_back(slot);
    }
}

// Collectors nest. Each one remembers the one it hides and puts it back when destroyed, so
// collectors must be destroyed in the reverse order of their creation.
StateCollector::StateCollector() : previous_(tCollector) {
    tCollector = this;
}

StateCollector::~StateCollector() {
    tCollector = previous_;
}

std::vector<std::pair<std::ptrdiff_t, StateSlot*>> StateCollector::slotsWithin(const void* base,
                                                                               std::size_t size) const {
    std::vector<std::pair<std::ptrdiff_t, StateSlot*>> found;
    const auto begin = reinterpret_cast<std::uintptr_t>(base);
    for (StateSlot* slot : slots_) {
        const auto at = reinterpret_cast<std::uintptr_t>(slot);
        // The range is half-open, so a slot exactly `size` bytes past `base` belongs to the next
        // object.
        if (at >= begin && at < begin + size) {
            found.emplace_back(static_cast<std::ptrdiff_t>(at - begin), slot);
        }
    }
    return found;
}

}  // namespace ombrix::ui::detail
