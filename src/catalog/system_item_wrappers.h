// SystemItemWrappers: which system items a read of the menu bar agent shows, and in what order.
//
// The agent draws one wrapper per icon; a system item's wrapper carries the identifier that names it.
// `seenUnitIDs` turns the wrappers of one read into the unit identifiers they show, left to right, each
// once. Spotlight is not among the agent's wrappers from macOS 27 on (it is an app item of
// "com.apple.campo"), so its place is handed in separately. Pure; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "menubar/os_version_flags.h"
#include "menubar/system_item_units.h"

namespace ombrix::SystemItemWrappers {

// One wrapper as the learner keeps it.
struct Wrapper {
    std::optional<std::string> identifier;  // the wrapper's Accessibility identifier
    double minX = 0;                        // the left edge of its frame, in screen points

    bool operator==(const Wrapper&) const = default;
};

// The unit identifiers the wrappers name (as items of the agent on `version`), plus Spotlight at
// `campoMinX` when it is given and `version` offers Spotlight as the campo app's item; sorted by left
// edge, ties kept in that order, each unit at its leftmost place only.
std::vector<std::string> seenUnitIDs(const std::vector<Wrapper>& wrappers, std::optional<double> campoMinX,
                                     const OSVersionFlags& version);

}  // namespace ombrix::SystemItemWrappers
