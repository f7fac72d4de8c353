// The one exception to the order of open strategies for a macOS system item: on macOS 27 Spotlight's item
// is always pressed where it is first, since revealing it does not help it open. Pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "opening/open_strategy.h"

namespace ombrix::SystemItemOpening {

// `strategies` unchanged below macOS 27 (`isSeparatorSystem`) and for any item but "system:spotlight";
// for it, `pressHidden` first (even when `strategies` lacks it), then the others in their order.
std::vector<OpenStrategy> order(const std::vector<OpenStrategy>& strategies,
                                const std::optional<std::string>& systemID, bool isSeparatorSystem);

inline constexpr const char* kSpotlightID = "system:spotlight";

}  // namespace ombrix::SystemItemOpening
