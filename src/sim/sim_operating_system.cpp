#include "sim/sim_operating_system.h"

#include "sim/sim_model.h"

namespace ombrix {

OSVersion SimOperatingSystem::operatingSystemVersion() const {
    return model_->version;
}

}  // namespace ombrix
