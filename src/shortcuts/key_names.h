// Key names: how every combination the program shows reads, the same in each place that shows one.
//
// A combination is written as its modifier glyphs in the order ⌃ ⌥ ⇧ ⌘, followed at once by the key's
// name: the fixed name of a key that types no character (arrows, function keys, Return, the keypad), else
// what the current keyboard layout types on the key, upper-cased in the layout's own language, else the
// key cap of the US keyboard, else "#" and the key code. So ⌃⌥⌘D reads ⌃⌥⌘D on a US keyboard and the key
// left of J reads D on a Dvorak one.
//
// Main thread: the layout is read at each call (the person may switch layouts at any time).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/keyboard_layouts.h"
#include "shortcuts/key_combo.h"

namespace ombrix {

// The key caps of the US keyboard's main block, the ISO section key and the keypad decimal point.
const std::map<uint32_t, std::string>& ansiKeyNames();

// The fixed name of a key that types no character (or a keypad key); none for character keys.
std::optional<std::string> specialKeyName(uint32_t keyCode);
// What the current layout types on the key, upper-cased; none when the layout gives nothing usable
// (no layout, a failed translation, whitespace or a control character).
std::optional<std::string> layoutKeyName(uint32_t keyCode, const KeyboardLayouts& layouts);
// The key's name as the interface shows it; never empty.
std::string keyDisplayName(uint32_t keyCode, const KeyboardLayouts& layouts);
// ⌃ ⌥ ⇧ ⌘ for the Carbon modifier bits set, in that order; other bits add nothing.
std::string modifierGlyphs(uint32_t modifiers);
// The modifier glyphs followed by the key's name, with no separator: ⌃⌥⌘D.
std::string shortcutText(const KeyCombo& combo, const KeyboardLayouts& layouts);

}  // namespace ombrix
