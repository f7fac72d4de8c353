// The system's own global shortcuts in the simulated Mac: what `CopySymbolicHotKeys` answers, as the
// scenario or the world set it, and the pushes of the mode that switches them off. Main thread.
#pragma once

#include <memory>

#include "platform/symbolic_hot_keys.h"

namespace ombrix {

class SimModel;

class SimSymbolicHotKeys final : public SymbolicHotKeys {
public:
    explicit SimSymbolicHotKeys(std::shared_ptr<SimModel> model) : model_(std::move(model)) {}
    SymbolicHotKeysResult copySymbolicHotKeys() const override;
    SymbolicHotKeyModeToken pushSymbolicHotKeyMode(uint32_t mode) override;
    void popSymbolicHotKeyMode(SymbolicHotKeyModeToken token) override;

private:
    std::shared_ptr<SimModel> model_;
};

}  // namespace ombrix
