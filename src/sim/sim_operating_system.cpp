/*
 * Answers the platform's questions about the OS from the model: the version as stored, and the
 * preferred languages read under the model's lock.
 */
#include "sim/sim_operating_system.h"

#include "sim/sim_model.h"

namespace ombrix {

OSVersion SimOperatingSystem::operatingSystemVersion() const {
    return model_->version;
}

std::vector<std::string> SimOperatingSystem::preferredLanguages() const {
    SimModel::Transaction tx(*model_);
    return model_->preferredLanguages;
}

}  // namespace ombrix
