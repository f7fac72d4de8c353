// A handler of the simulated Mac that can be switched off.
//
// Deliveries are posted to the main loop while the world's lock is held and run later; a delivery
// already posted checks `active` before it runs, so no call starts after the registration ended.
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
