// SystemItemOpening: small rules around macOS's own menu bar items that the opener and the menu bar
// reader share. Pure functions, callable from any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "runtime/geometry.h"

namespace ombrix::SystemItemOpening {

// Which of the menu bar agent's children stands for an item: among the indices whose identifier is
// present and equals `identifier`, the first whose frame's centre lies in `near` (indices past the end
// of `frames` are passed over); without `near`, or when no centre lies in it, the first of them. None
// when no child carries the identifier. An absent identifier never matches, not even an empty one.
std::optional<std::size_t> pickChild(const std::vector<std::optional<std::string>>& identifiers,
                                     const std::vector<Rect>& frames, const std::string& identifier,
                                     const std::optional<Rect>& near);

}  // namespace ombrix::SystemItemOpening
