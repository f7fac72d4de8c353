// The person who opens the menu of an icon a reveal brings into sight: while a hidden app is shown for
// a moment (a notification, a refresh of its picture), the person may click its icon, and the app's
// menu opens in the middle of the reveal. Main thread, like the world's other scripted actions.
#pragma once

#include <optional>

#include "runtime/clock.h"
#include "sim/sim_world.h"

namespace ombrix {

// The person opens the item's menu `after` the item is drawn in a bar (at once when it shows now, else
// once a lease lets its app in); the menu closes `openFor` later (none: it stays open). An item that
// hid again meanwhile is not clicked. False when the world has no such item.
bool openMenuWhenDrawn(SimWorld& world, SimItemID item, Duration after, std::optional<Duration> openFor);

}  // namespace ombrix
