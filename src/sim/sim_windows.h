// The program's windows on the simulated Mac (see platform/windows.h).
#pragma once

#include <map>
#include <memory>

#include "platform/windows.h"

namespace ombrix {

class SimModel;

class SimWindows final : public Windows {
public:
    explicit SimWindows(std::shared_ptr<SimModel> model) : model_(std::move(model)) {}

    std::shared_ptr<Window> makeWindow(const Rect& contentRect, uint64_t styleMask) override;
    std::shared_ptr<Popover> makePopover() override;
    std::optional<OwnWindowInfo> ownWindow(WindowNumber number) const override;
    std::shared_ptr<Window> keyWindow() const override;
    std::optional<Event> currentEvent() const override;
    Point mouseLocation() const override;
    uint64_t pressedMouseButtons() const override;

private:
    std::shared_ptr<SimModel> model_;
    // The handles given out, so `keyWindow` answers with the window its owner holds.
    mutable std::map<uint64_t, std::weak_ptr<Window>> handles_;
};

}  // namespace ombrix
