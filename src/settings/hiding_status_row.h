// HidingStatusRow: the one-line hiding status with its detail and its buttons, shown in the General tab
// and in the Menu Bar Items tab. It reads the hiding controller's state on every render, so it follows
// each change: the status line (naming a single hidden system item), the pause detail, then "Grant
// Access…" for a missing permission or "Fix…" for a wrong location (where the row shows location
// details), then "Resume Hiding" while resuming is offered, else "Pause Hiding" while hiding holds,
// applies or has nothing to hide. Pausing cancels an opening in progress first.
//
// Main thread, like every view. It holds the controller strongly only while it is shown.
#pragma once

#include <memory>

#include "hiding/controller/hiding_controller.h"
#include "settings/settings_outside.h"
#include "ui/view.h"

namespace ombrix {

class SettingsWindowController;

struct HidingStatusRow {
    static constexpr double kSpacing = 12;
    static constexpr double kLineSpacing = 2;
    static constexpr double kMinimumGap = 8;

    std::shared_ptr<HidingController> hiding;
    // Whether a wrong-location pause shows its detail and "Fix…".
    bool showsLocationDetail = false;
    std::shared_ptr<SettingsOutside> outside;
    // "Fix…" switches this window to General.
    std::weak_ptr<SettingsWindowController> settingsWindow;

    ui::View body() const;
};

}  // namespace ombrix
