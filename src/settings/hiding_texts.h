// What onboarding and Settings say about hiding on the running Mac: the show-all shortcut as the person
// types it, and whether icons move straight to their side of the divider. Main thread (the keyboard
// layout and the screens are read at each call).
#pragma once

#include <string>

#include "menubar/os_version_flags.h"
#include "platform/keyboard_layouts.h"
#include "platform/screens.h"

namespace ombrix {

// "⌃⌥⌘" and the current layout's name of the show-all key: ⌃⌥⌘H on a US keyboard.
std::string showAllShortcutText(const KeyboardLayouts& layouts);

// Whether the divider moves icons directly rather than with the pointer: where apps no longer own their
// status windows, or on a single screen.
bool usesDirectMoves(const OSVersionFlags& flags, const Screens& screens);

}  // namespace ombrix
