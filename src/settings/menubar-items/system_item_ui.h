// SystemItemUI: what other subsystems ask of the Menu Bar Items tab about macOS system items.
//
// Pure; any thread.
#pragma once

#include <vector>

#include "menubar/menu_bar_item.h"
#include "menubar/system_item_units.h"

namespace ombrix::SystemItemUI {

// One record per item, in order, for recognising system items: the item's key text, its owner's bundle
// identifier and its Accessibility identifier.
std::vector<SystemItemUnits::Record> unitInputs(const std::vector<MenuBarItem>& items);

}  // namespace ombrix::SystemItemUI
