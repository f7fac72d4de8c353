// QuietBarSample: one look at whether the menu bar is quiet enough for the divider to change it: the
// person's input and the session, then what the bar and the window server show. A value.
#pragma once

#include <optional>
#include <string>

#include "menubar/status_window.h"
#include "separator/moves/menu_bar_activity.h"

namespace ombrix {

struct QuietBarSample {
    MenuBarActivity activity;
    std::optional<StatusWindow> chevron;
    std::optional<StatusWindow> separator;
    std::optional<std::string> menu;     // why a menu counts as open
    std::optional<std::string> session;  // what was seen of the session and the screen saver
};

}  // namespace ombrix
