/*
 * Forwards the program's three hot-key calls to the world's hot-key model. Each call holds the
 * model's lock for its whole run, because the model's `Locked` methods expect the caller to hold
 * it.
 */
#include "sim/sim_hot_keys.h"

#include "sim/sim_model.h"

namespace ombrix {

OSStatus SimHotKeys::installPressHandler(PressHandler handler) {
    SimModel::Transaction tx(*model_);
    return model_->hotKeys.installLocked(std::move(handler));
}

HotKeyRegistrationResult SimHotKeys::registerHotKey(uint32_t keyCode, uint32_t modifiers, EventHotKeyID id,
                                                    uint32_t options) {
    SimModel::Transaction tx(*model_);
    return model_->hotKeys.registerLocked(keyCode, modifiers, id, options);
}

OSStatus SimHotKeys::unregisterHotKey(HotKeyRef ref) {
    SimModel::Transaction tx(*model_);
    return model_->hotKeys.unregisterLocked(ref);
}

}  // namespace ombrix
