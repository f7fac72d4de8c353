/*
 * Holds the drag state under one mutex; readers get copies and writers change it through update.
 */
#include "menubar/bar_drag_record.h"

#include "runtime/runtime.h"

namespace ombrix {

bool BarDragRecord::State::isRecentDrag(Date now) const {
    if (isDragging) {
        return true;
    }
    // A drag judged through its own end stops counting, for example when endedAt equals
    // judgedThrough.
    if (!endedAt || (judgedThrough && !(*endedAt > *judgedThrough))) {
        return false;
    }
    return now - *endedAt < kRecentDragLimit;
}

bool BarDragRecord::State::isRecentDrag() const {
    return isRecentDrag(Runtime::current().clock().date());
}

BarDragRecord::State BarDragRecord::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

void BarDragRecord::update(const std::function<void(State&)>& change) {
    std::lock_guard lock(mutex_);
    // change runs with the mutex held, so it must not call state or update on this record.
    change(state_);
}

}  // namespace ombrix
