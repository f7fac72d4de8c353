// A labelled settings row of the Panel tab: the title at the leading edge and the control at the
// trailing edge. The control carries the title for accessibility, so the row's own title text is hidden
// from it and an assistive app meets the title once, on the control.
#pragma once

#include <string>

#include "ui/containers.h"
#include "ui/primitives.h"
#include "ui/view.h"

namespace ombrix {

inline ui::View settingsRow(std::string title, ui::View control) {
    return ui::hstack({ui::text(std::move(title)).accessibilityHidden(), ui::spacer(), std::move(control)});
}

}  // namespace ombrix
