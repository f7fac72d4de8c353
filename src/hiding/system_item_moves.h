// SystemItemMoves: what a hiding mechanism that moves icons in the bar tells of the system items it moved
// and of the icons it keeps where they stand, for the hiding controller's tracking of system items and
// its check of the bar. A mechanism that moves nothing hands out none (`HidingMechanism::
// systemItemMoves`).
//
// Owned by the mechanism that hands it out and valid as long as that mechanism. Main thread; each call
// takes the mechanism's own lock for its few reads or assignments and holds nothing else.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "menubar/system_item_units.h"

namespace ombrix {

class SystemItemMoves {
public:
    SystemItemMoves() = default;
    SystemItemMoves(const SystemItemMoves&) = delete;
    SystemItemMoves& operator=(const SystemItemMoves&) = delete;
    virtual ~SystemItemMoves() = default;

    // The moves of system items recorded since the last call; the record is left empty.
    virtual std::vector<SystemItemUnits::Move> takeUnitMoves() = 0;
    // The item keys the mechanism keeps where they are.
    virtual std::set<std::string> pinnedKeys() const = 0;
    // Forgets the pins, pin candidates and unreachable subjects, so that items an owner drew anew are
    // treated afresh.
    virtual void forgetPins() = 0;
};

}  // namespace ombrix
