#include "separator/moves/separator_drag.h"

#include <cmath>
#include <mutex>

#include "runtime/runtime.h"

namespace ombrix {

namespace {

struct GuardedSlot {
    std::mutex mutex;
    SeparatorDrag::Slot slot;
};

GuardedSlot& guardedSlot() {
    static GuardedSlot slot;
    return slot;
}

}  // namespace

void SeparatorDrag::notePress(Point point) {
    const Instant now = Runtime::current().clock().now();
    GuardedSlot& g = guardedSlot();
    std::lock_guard lock(g.mutex);
    g.slot.lastPress = LastPress{point, now};
}

std::optional<SeparatorDrag::LastPress> SeparatorDrag::lastPress() {
    GuardedSlot& g = guardedSlot();
    std::lock_guard lock(g.mutex);
    return g.slot.lastPress;
}

bool SeparatorDrag::isOwnRecentPress(Point point) {
    const Instant now = Runtime::current().clock().now();
    const std::optional<LastPress> last = lastPress();
    if (!last || now - last->at >= kOwnPressAge) {
        return false;
    }
    // Written so that a coordinate that is not a number is never close.
    return std::fabs(point.x - last->point.x) <= kOwnPressDistance &&
           std::fabs(point.y - last->point.y) <= kOwnPressDistance;
}

void SeparatorDrag::resetSlot() {
    GuardedSlot& g = guardedSlot();
    std::lock_guard lock(g.mutex);
    g.slot = Slot{};
}

}  // namespace ombrix
