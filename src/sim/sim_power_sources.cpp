#include "sim/sim_power_sources.h"

#include "sim/sim_model.h"

namespace ombrix {

std::optional<PowerSources::SourceTypes> SimPowerSources::sourceTypes() const {
    SimModel::Transaction tx(*model_);
    // macOS lists every power source with its description; unreadable information gives nothing.
    return model_->devices.powerSourceTypes;
}

}  // namespace ombrix
