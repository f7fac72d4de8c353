#include "separator/separator_bar.h"

#include <mutex>

#include "runtime/runtime.h"

namespace ombrix {

namespace {

// One per process: every reader of the bar and every writer of the divider share it.
struct LengthChange {
    std::mutex mutex;
    std::optional<Instant> at;
};

LengthChange& lengthChange() {
    static LengthChange shared;
    return shared;
}

}  // namespace

void SeparatorBar::noteLengthChange() {
    // Read the clock before taking the lock: the lock is held for the store alone.
    Instant now = Runtime::current().clock().now();
    LengthChange& change = lengthChange();
    std::lock_guard lock(change.mutex);
    change.at = now;
}

std::optional<Instant> SeparatorBar::lastLengthChange() {
    LengthChange& change = lengthChange();
    std::lock_guard lock(change.mutex);
    return change.at;
}

void SeparatorBar::resetLengthChange() {
    LengthChange& change = lengthChange();
    std::lock_guard lock(change.mutex);
    change.at.reset();
}

}  // namespace ombrix
