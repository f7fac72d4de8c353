// The system's own global shortcuts in the simulated Mac: what `CopySymbolicHotKeys` answers, as the
// scenario or the world set it. Main thread.
#pragma once

#include <memory>

#include "platform/symbolic_hot_keys.h"

namespace ombrix {

class SimModel;

class SimSymbolicHotKeys final : public SymbolicHotKeys {
public:
    explicit SimSymbolicHotKeys(std::shared_ptr<SimModel> model) : model_(std::move(model)) {}
    SymbolicHotKeysResult copySymbolicHotKeys() const override;

private:
    std::shared_ptr<SimModel> model_;
};

}  // namespace ombrix
