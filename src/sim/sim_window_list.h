// The simulated window server's window list. Thread-safe.
#pragma once

#include <memory>

#include "platform/window_list.h"

namespace ombrix {

class SimModel;

class SimWindowList final : public WindowList {
public:
    explicit SimWindowList(std::shared_ptr<SimModel> model) : model_(std::move(model)) {}
    std::optional<std::vector<WindowInfo>> copyWindowInfo(WindowListOption option,
                                                          WindowNumber relativeTo) const override;
    int windowLevel(WindowLevelKey key) const override;

private:
    std::shared_ptr<SimModel> model_;
};

}  // namespace ombrix
