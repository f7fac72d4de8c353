// The program's asset catalog on the simulated Mac: the pictures of the chevron's menu bar symbols,
// drawn here since the real drawings live in the app bundle.
#pragma once

#include <optional>
#include <string>

#include "platform/bundle.h"

namespace ombrix::SimAssetCatalog {

// The asset `name`, or none for a name the catalog does not hold.
std::optional<BundleImage> image(const std::string& name);

}  // namespace ombrix::SimAssetCatalog
