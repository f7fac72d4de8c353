// Internal to the view layer: a view that opens a menu when the person presses it, as a pop-up button
// opens on mouse-down, through the menus service of the environment.
#pragma once

#include <functional>
#include <memory>

#include "ui/detail/elements.h"

namespace ombrix::ui::detail {

// `makeMenu` builds the menu at each press; the menu's top-left corner goes to the view's top-left
// corner on the screen. While the menu is open another press does nothing.
ElementPointer makePopUp(View content, std::function<std::shared_ptr<Menu>()> makeMenu);

}  // namespace ombrix::ui::detail
