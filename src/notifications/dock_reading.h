// DockReading: what one read of the Dock says about one owner, and how the readings of all of an
// owner's tiles combine into one.
//
// Pure; may run on any thread.
#pragma once

#include <optional>
#include <vector>

#include "notifications/dock_badge.h"

namespace ombrix {

struct DockReading {
    enum class Kind {
        tile,        // the owner has a tile; `badge` is its badge, none when it shows none
        noTile,      // no tile, or a tile whose app does not run
        unreadable,  // the read failed
    };

    Kind kind = Kind::noTile;
    std::optional<DockBadge> badge;  // tile only

    static DockReading tile(std::optional<DockBadge> badge) { return {Kind::tile, badge}; }
    static DockReading noTile() { return {Kind::noTile, std::nullopt}; }
    static DockReading unreadable() { return {Kind::unreadable, std::nullopt}; }

    bool operator==(const DockReading&) const = default;

    // The readings of one owner's tiles, in tile order, as one: any unreadable tile makes the whole
    // unreadable (nothing may be concluded from half a read); otherwise the greatest badge, a badge
    // without a count ranking below every counted one and the earlier tile winning a tie; a tile without
    // a badge when tiles show none; `noTile` when there is no tile at all.
    static DockReading combined(const std::vector<DockReading>& readings);
};

}  // namespace ombrix
