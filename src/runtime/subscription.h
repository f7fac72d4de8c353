// A registration (an observer of a service, a defaults key, a world event) that ends when the token goes
// away.
//
// Observations of the workspace, notifications, defaults, the log and the like hand out a `Subscription`.
// Destroying it, or calling `cancel`, ends the registration: no handler call starts after `cancel`
// returns on the thread that delivers it (the main thread for every platform service). A service keeps
// its observers in a `HandlerList` (handler_list.h), whose subscriptions keep that promise on every
// thread. Movable, not copyable.
//
// `liveCount()` tells how many registrations of the process have not ended; long runs read it to see
// that observers leave as their owners do.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>

namespace ombrix {

class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {
        if (cancel_) {
            live_.fetch_add(1, std::memory_order_relaxed);
        }
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            cancel();
            cancel_ = std::exchange(other.cancel_, nullptr);
        }
        return *this;
    }
    ~Subscription() { cancel(); }

    void cancel() {
        if (auto c = std::exchange(cancel_, nullptr)) {
            live_.fetch_sub(1, std::memory_order_relaxed);
            c();
        }
    }
    bool isActive() const { return static_cast<bool>(cancel_); }

    // Thread-safe. Subscriptions of the process that are active.
    static int64_t liveCount() { return live_.load(std::memory_order_relaxed); }

private:
    std::function<void()> cancel_;
    inline static std::atomic<int64_t> live_{0};
};

}  // namespace ombrix
