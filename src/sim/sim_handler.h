// A handler of the simulated Mac that can be switched off: a status item's button action. A press is
// posted to the main loop while the world's lock is held and runs later; it checks `active` first, so an
// action replaced or removed in between is never called. Observers use the runtime's handler lists.
#pragma once

#include <atomic>
#include <utility>

namespace ombrix {

template <typename Fn>
struct SimHandler {
    explicit SimHandler(Fn f) : fn(std::move(f)) {}
    Fn fn;
    std::atomic<bool> active{true};
};

}  // namespace ombrix
