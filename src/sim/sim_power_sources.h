// IOKit's power sources on the simulated Mac (see platform/power_sources.h): what the world's devices
// list, a desktop none and a laptop its internal battery. Any thread.
#pragma once

#include <memory>
#include <optional>

#include "platform/power_sources.h"

namespace ombrix {

class SimModel;

class SimPowerSources final : public PowerSources {
public:
    explicit SimPowerSources(std::shared_ptr<SimModel> model) : model_(std::move(model)) {}
    std::optional<SourceTypes> sourceTypes() const override;

private:
    std::shared_ptr<SimModel> model_;
};

}  // namespace ombrix
