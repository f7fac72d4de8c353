/*
 * Stores and copies the last synthetic press, holding the mutex only for that store or copy.
 */
#include "menubar/own_press.h"

namespace ombrix {

void OwnPress::note(Point point, Instant at) {
    std::lock_guard lock(mutex_);
    last_ = Press{point, at};
}

std::optional<OwnPress::Press> OwnPress::last() const {
    std::lock_guard lock(mutex_);
    return last_;
}

}  // namespace ombrix
