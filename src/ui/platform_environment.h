// Platform services the views reach through the environment, put there by the hosting view.
//
// A view that shows a menu (a context menu, a pop-up button) reads the menus service here; outside a
// hosting view it is none and such views show no menu.
#pragma once

#include <memory>

#include "platform/menus.h"
#include "ui/environment_values.h"

namespace ombrix::ui {

inline const EnvironmentKey<std::shared_ptr<Menus>> menusKey{nullptr};

}  // namespace ombrix::ui
