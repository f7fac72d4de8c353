// Quartz Event Services on the simulated Mac (see platform/quartz_events.h and sim_quartz_model.h).
// Thread-safe.
#pragma once

#include <memory>

#include "platform/quartz_events.h"

namespace ombrix {

class SimModel;

// Adapts `QuartzEvents` to the simulated Mac. Every override opens its own transaction, so calls
// from different threads take turns on the model's lock.
class SimQuartzEvents final : public QuartzEvents {
public:
    explicit SimQuartzEvents(std::shared_ptr<SimModel> model) : model_(std::move(model)) {}

    std::optional<QuartzEvent> makeMouseEvent(QuartzEventSource source, uint32_t type, Point at) override;
    std::optional<QuartzEvent> makeKeyboardEvent(QuartzEventSource source, uint16_t keyCode,
                                                 bool keyDown) override;
    std::optional<QuartzEvent> makeEvent() override;
    void post(QuartzEventTap tap, const QuartzEvent& event) override;
    void postToPid(pid_t pid, const QuartzEvent& event) override;
    void warpPointer(Point to) override;
    void associateMouseAndCursor(bool associated) override;
    bool hideCursor() override;
    bool showCursor() override;

private:
    // Shared ownership keeps the model alive as long as this object. Every call dereferences it,
    // so it must not be null.
    std::shared_ptr<SimModel> model_;
};

}  // namespace ombrix
