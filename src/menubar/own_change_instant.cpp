#include "menubar/own_change_instant.h"

#include "runtime/runtime.h"

namespace ombrix {

void OwnChangeInstant::note() {
    // Read the clock before taking the lock: the lock is held for the store alone.
    Instant now = Runtime::current().clock().now();
    std::lock_guard lock(mutex_);
    at_ = now;
}

std::optional<Instant> OwnChangeInstant::last() const {
    std::lock_guard lock(mutex_);
    return at_;
}

void OwnChangeInstant::clear() {
    std::lock_guard lock(mutex_);
    at_.reset();
}

}  // namespace ombrix
