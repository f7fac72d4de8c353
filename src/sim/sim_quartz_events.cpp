/*
 * Implements the platform's Quartz event interface by forwarding each call to the model's quartz
 * part inside a `SimModel::Transaction`. Each call therefore holds the model's lock for exactly
 * that one step and hands back whatever the matching *Locked member returns.
 */
#include "sim/sim_quartz_events.h"

#include "sim/sim_model.h"

namespace ombrix {

std::optional<QuartzEvent> SimQuartzEvents::makeMouseEvent(QuartzEventSource source, uint32_t type,
                                                           Point at) {
    SimModel::Transaction tx(*model_);
    return model_->quartz.makeLocked(source, type, at);
}

std::optional<QuartzEvent> SimQuartzEvents::makeKeyboardEvent(QuartzEventSource source, uint16_t keyCode,
                                                              bool keyDown) {
    SimModel::Transaction tx(*model_);
    return model_->quartz.makeKeyboardLocked(source, keyCode, keyDown);
}

// Reads the pointer position as an event; none when the model marks the pointer unreadable or
// event creation fails.
std::optional<QuartzEvent> SimQuartzEvents::makeEvent() {
    SimModel::Transaction tx(*model_);
    return model_->quartz.pointerEventLocked();
}

void SimQuartzEvents::post(QuartzEventTap tap, const QuartzEvent& event) {
    SimModel::Transaction tx(*model_);
    model_->quartz.postLocked(tap, event);
}

void SimQuartzEvents::postToPid(pid_t pid, const QuartzEvent& event) {
    SimModel::Transaction tx(*model_);
    model_->quartz.postToPidLocked(pid, event);
}

void SimQuartzEvents::warpPointer(Point to) {
    SimModel::Transaction tx(*model_);
    model_->quartz.warpLocked(to);
}

void SimQuartzEvents::associateMouseAndCursor(bool associated) {
    SimModel::Transaction tx(*model_);
    model_->quartz.associateLocked(associated);
}

// False, with nothing recorded and no change to the hide count, while the connection may not set
// the cursor from the background.
bool SimQuartzEvents::hideCursor() {
    SimModel::Transaction tx(*model_);
    return model_->quartz.hideCursorLocked();
}

bool SimQuartzEvents::showCursor() {
    SimModel::Transaction tx(*model_);
    return model_->quartz.showCursorLocked();
}

}  // namespace ombrix
