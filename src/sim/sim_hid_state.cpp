#include "sim/sim_hid_state.h"

#include "sim/sim_model.h"

namespace ombrix {

bool SimHIDState::buttonState(HIDMouseButton button) const {
    SimModel::Transaction tx(*model_);
    // The HID state follows the hardware: a release lost on its way to the program still reads as up.
    switch (button) {
        case HIDMouseButton::left:
            return (model_->input.pressedButtons & 1) != 0;
        case HIDMouseButton::right:
            return (model_->input.pressedButtons & 2) != 0;
        case HIDMouseButton::center:
            return false;
    }
    return false;
}

double SimHIDState::secondsSinceLastEventType(uint32_t eventType) const {
    SimModel::Transaction tx(*model_);
    return model_->events.secondsSinceLastEventLocked(eventType);
}

uint64_t SimHIDState::flagsState() const {
    SimModel::Transaction tx(*model_);
    return model_->input.modifierFlags;
}

uint64_t SimHIDState::uptimeNanoseconds() const {
    SimModel::Transaction tx(*model_);
    return model_->events.uptimeNanosecondsLocked();
}

}  // namespace ombrix
