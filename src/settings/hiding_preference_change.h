// A setting the person changed that bears on hiding: the hiding controller hears that the person asked
// for it (so the moves that follow wait for fewer conditions), the privacy guard's hiding client follows
// the person's setting, and a reconcile applies it, in that order. Without the object graph (no hiding
// controller) nothing happens: the setting itself is already saved. Main thread.
#pragma once

#include <memory>

#include "hiding/controller/hiding_controller.h"
#include "settings/settings_outside.h"

namespace ombrix {

void applyHidingPreferenceChange(const std::shared_ptr<HidingController>& hiding,
                                 const std::shared_ptr<SettingsOutside>& outside);

}  // namespace ombrix
