// Internal to the view layer: the element behind `View::help`, which asks the environment's tooltip
// presenter (tooltip_presenter.h) to show its text after the pointer rests over the view.
#pragma once

#include <string>

#include "ui/detail/elements.h"

namespace ombrix::ui::detail {

ElementPointer makeHelp(View content, std::string text);

}  // namespace ombrix::ui::detail
