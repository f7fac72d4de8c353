// The program's global hot keys in the simulated Mac. Main thread.
#pragma once

#include <memory>

#include "platform/hot_keys.h"

namespace ombrix {

class SimModel;

class SimHotKeys final : public HotKeys {
public:
    explicit SimHotKeys(std::shared_ptr<SimModel> model) : model_(std::move(model)) {}
    OSStatus installPressHandler(PressHandler handler) override;
    HotKeyRegistrationResult registerHotKey(uint32_t keyCode, uint32_t modifiers, EventHotKeyID id,
                                            uint32_t options) override;
    OSStatus unregisterHotKey(HotKeyRef ref) override;

private:
    std::shared_ptr<SimModel> model_;
};

}  // namespace ombrix
