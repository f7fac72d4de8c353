/*
 * Answers the system's shortcut calls from the model's hot key state, each inside one model
 * transaction; a push returns a token from `pushModeLocked` that the later pop hands back.
 */
#include "sim/sim_symbolic_hot_keys.h"

#include "sim/sim_model.h"

namespace ombrix {

SymbolicHotKeysResult SimSymbolicHotKeys::copySymbolicHotKeys() const {
    // Status and array are read in the same transaction, so they come from one state.
    SimModel::Transaction tx(*model_);
    // A failing call gives its status and no array.
    if (model_->hotKeys.symbolicStatus != HotKeyStatus::noErr) {
        return SymbolicHotKeysResult{model_->hotKeys.symbolicStatus, std::nullopt};
    }
    return SymbolicHotKeysResult{HotKeyStatus::noErr, model_->hotKeys.symbolicHotKeys};
}

SymbolicHotKeyModeToken SimSymbolicHotKeys::pushSymbolicHotKeyMode(uint32_t mode) {
    SimModel::Transaction tx(*model_);
    return model_->hotKeys.pushModeLocked(mode);
}

void SimSymbolicHotKeys::popSymbolicHotKeyMode(SymbolicHotKeyModeToken token) {
    SimModel::Transaction tx(*model_);
    model_->hotKeys.popModeLocked(token);
}

}  // namespace ombrix
