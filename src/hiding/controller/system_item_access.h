// SystemItemAccess: what the hiding controller's tracking of system items and its check of the bar need
// from outside its library: the divider's recorded moves and pins, kept in the separator mechanism's
// state record behind that record's own lock, and macOS's own visibility value of a system item.
//
// The application environment fills it over the process's separator mechanism and the platform's
// preference domains; tests fill it with plain functions. Each function takes the lock it needs for
// its own few reads or assignments and holds nothing else; all are called on the main thread. An empty
// function answers as if there were nothing: no moves, no pins, nothing to forget, "(missing)".
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "menubar/system_item_units.h"

namespace ombrix {

struct SystemItemAccess {
    // The moves of system items the divider recorded since the last call; its list is left empty.
    std::function<std::vector<SystemItemUnits::Move>()> takeUnitMoves;
    // The item keys the divider keeps where they are.
    std::function<std::set<std::string>()> pinnedKeys;
    // Forgets the divider's pins, pin candidates and unreachable subjects, so that items an owner drew
    // anew are treated afresh.
    std::function<void()> forgetPins;
    // The text of a visibility value now, "(missing)" when unset.
    std::function<std::string(const SystemItemUnits::VisibilityDefault&)> preferenceValue;
};

}  // namespace ombrix
