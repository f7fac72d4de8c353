/*
 * Two small helpers: one formats the fixed show-all combo with the current layout, and the other
 * counts the screens at each call.
 */
#include "settings/hiding_texts.h"

#include "shortcuts/key_combo.h"
#include "shortcuts/key_names.h"

namespace ombrix {

std::string showAllShortcutText(const KeyboardLayouts& layouts) {
    return shortcutText(showAllCombo, layouts);
}

bool usesDirectMoves(const OSVersionFlags& flags, const Screens& screens) {
    return !flags.appsOwnStatusWindows() || screens.screens().size() == 1;
}

}  // namespace ombrix
