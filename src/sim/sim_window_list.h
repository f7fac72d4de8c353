// The simulated window server's window list. Thread-safe.
//
// The list is handed over as the window server does: an array of dictionaries, front to back. The
// world's switches can make it fail, give something other than an array, or leave out or mistype keys
// of its entries.
#pragma once

#include <memory>

#include "platform/window_list.h"

namespace ombrix {

class SimModel;

class SimWindowList final : public WindowList {
public:
    explicit SimWindowList(std::shared_ptr<SimModel> model) : model_(std::move(model)) {}
    std::optional<PropertyListValue> copyWindowInfoList(WindowListOption option,
                                                        WindowNumber relativeTo) const override;
    int windowLevel(WindowLevelKey key) const override;

private:
    std::shared_ptr<SimModel> model_;
};

}  // namespace ombrix
