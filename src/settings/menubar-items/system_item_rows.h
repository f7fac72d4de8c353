// SystemItemRows: what the person sees of the hideable macOS system items: their localized names.
//
// Pure; may run on any thread that may read the string catalog.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ombrix::SystemItemRows {

// The localized name of a system item unit ("system:wifi" gives "Wi‑Fi"), or none for any other id,
// including the clock and Control Center, which have no entry; callers choose their own fallback.
std::optional<std::string> name(std::string_view unitID);

}  // namespace ombrix::SystemItemRows
