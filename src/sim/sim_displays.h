// The simulated displays, as the window server lists them; the list may fail under a world switch.
#pragma once

#include <memory>

#include "platform/displays.h"

namespace ombrix {

class SimModel;

class SimDisplays final : public Displays {
public:
    explicit SimDisplays(std::shared_ptr<SimModel> model) : model_(std::move(model)) {}
    std::optional<uint32_t> activeDisplayCount() const override;
    std::optional<std::vector<DisplayID>> activeDisplays(uint32_t maxDisplays) const override;
    Rect displayBounds(DisplayID display) const override;
    DisplayID mainDisplayID() const override;
    bool isInMirrorSet(DisplayID display) const override;
    double backingScale(DisplayID display) const override;

private:
    std::shared_ptr<SimModel> model_;
};

}  // namespace ombrix
