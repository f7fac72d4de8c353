// The simulated screens, as AppKit describes them (Cocoa coordinates).
#pragma once

#include <memory>

#include "platform/screens.h"

namespace ombrix {

class SimModel;

class SimScreens final : public Screens {
public:
    explicit SimScreens(std::shared_ptr<SimModel> model) : model_(std::move(model)) {}
    std::vector<ScreenInfo> screens() const override;
    std::optional<ScreenInfo> mainScreen() const override;
    bool screensHaveSeparateSpaces() const override;

private:
    std::shared_ptr<SimModel> model_;
};

}  // namespace ombrix
