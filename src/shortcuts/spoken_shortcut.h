// Spoken shortcuts: how VoiceOver reads a combination, in words rather than glyphs, so that ⌃⌥⌘D is
// heard as "Control Option Command D".
//
// Main thread: a key that types a character is named from the current keyboard layout, as it is shown.
#pragma once

#include <cstdint>
#include <string>

#include "platform/keyboard_layouts.h"
#include "shortcuts/key_combo.h"

namespace ombrix {

// The localised word for the keys that type no character (Return, Tab, the arrows, ...); for every
// other key its displayed name.
std::string spokenKeyName(uint32_t keyCode, const KeyboardLayouts& layouts);
// The words for the modifiers present, in the order Control, Option, Shift, Command, then the key's
// spoken name, joined by single spaces.
std::string spokenShortcut(const KeyCombo& combo, const KeyboardLayouts& layouts);

}  // namespace ombrix
