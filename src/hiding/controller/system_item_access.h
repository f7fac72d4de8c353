// SystemItemAccess: what the hiding controller's tracking of system items needs from outside its library:
// macOS's own visibility value of a system item. (What the divider records of its moves and pins it
// hands out itself, `HidingMechanism::systemItemMoves`.)
//
// The application environment fills it over the platform's preference domains; tests fill it with a
// plain function. Called on the main thread. An empty function answers "(missing)".
#pragma once

#include <functional>
#include <string>

#include "menubar/system_item_units.h"

namespace ombrix {

struct SystemItemAccess {
    // The text of a visibility value now, "(missing)" when unset.
    std::function<std::string(const SystemItemUnits::VisibilityDefault&)> preferenceValue;
};

}  // namespace ombrix
