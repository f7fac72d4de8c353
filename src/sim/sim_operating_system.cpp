#include "sim/sim_operating_system.h"

#include "runtime/string_catalog.h"
#include "sim/sim_model.h"

namespace ombrix {

OSVersion SimOperatingSystem::operatingSystemVersion() const {
    return model_->version;
}

std::vector<std::string> SimOperatingSystem::preferredLanguages() const {
    // The person's Mac is set to the language the program shows, with English after it.
    if (StringCatalog::currentLanguage() == "tr") {
        return {"tr-TR", "en-US"};
    }
    return {"en-US"};
}

}  // namespace ombrix
