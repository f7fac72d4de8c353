// The HID system's state on the simulated Mac (see platform/hid_state.h). Thread-safe.
#pragma once

#include <memory>

#include "platform/hid_state.h"

namespace ombrix {

class SimModel;

class SimHIDState final : public HIDState {
public:
    explicit SimHIDState(std::shared_ptr<SimModel> model) : model_(std::move(model)) {}

    bool buttonState(HIDMouseButton button) const override;
    double secondsSinceLastEventType(uint32_t eventType) const override;
    uint64_t flagsState() const override;
    uint64_t uptimeNanoseconds() const override;

private:
    std::shared_ptr<SimModel> model_;
};

}  // namespace ombrix
