// The program's event monitors on the simulated Mac (see platform/event_monitors.h).
#pragma once

#include <memory>

#include "platform/event_monitors.h"

namespace ombrix {

class SimModel;

class SimEventMonitors final : public EventMonitors {
public:
    explicit SimEventMonitors(std::shared_ptr<SimModel> model) : model_(std::move(model)) {}

    std::optional<Subscription> addGlobalMonitor(EventMask mask, GlobalHandler handler) override;
    std::optional<Subscription> addLocalMonitor(EventMask mask, LocalHandler handler) override;

private:
    Subscription removal(uint64_t id) const;

    std::shared_ptr<SimModel> model_;
};

}  // namespace ombrix
