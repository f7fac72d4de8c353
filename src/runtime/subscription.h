// A registration (an observer of a service, a defaults key, a world event) that ends when the token goes
// away.
//
// Observations of the workspace, notifications, defaults, the log and the like hand out a `Subscription`.
// Destroying it, or calling `cancel`, ends the registration: no handler call starts after `cancel`
// returns on the thread that delivers it (the main thread for every platform service). A service keeps
// its observers in a `HandlerList` (handler_list.h), whose subscriptions keep that promise on every
// thread. Movable, not copyable.
#pragma once

#include <functional>
#include <utility>

namespace ombrix {

class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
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
            c();
        }
    }
    bool isActive() const { return static_cast<bool>(cancel_); }

private:
    std::function<void()> cancel_;
};

}  // namespace ombrix
