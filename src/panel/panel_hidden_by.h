// PanelHiddenBy: who keeps a panel cell's icon hidden, for its texts and its context menu.
#pragma once

namespace ombrix {

enum class PanelHiddenBy {
    // The person hid the app; the icon can be shown by itself.
    person,
    // The person hid the app, and because it runs outside the Applications folder it stays hidden while
    // icons are hidden.
    personOutsideApplications,
    // macOS hides the app's icon while the program hides icons, because the app runs outside the
    // Applications folder.
    macOSOutsideApplications,
    // macOS hides this system item while the program hides icons.
    macOSSystemItem,
};

}  // namespace ombrix
