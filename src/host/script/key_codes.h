// Names of keys and modifiers, as scripts and the window's keyboard hand them to the simulated Mac.
//
// Key codes are the Mac's virtual key codes of the US layout (the position of a key, not its
// character); modifier flags are the values key events carry.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace ombrix::KeyCodes {

// "a" ... "z", "0" ... "9", "escape", "return", "tab", "space", "delete", "forwardDelete", "left",
// "right", "up", "down", "home", "end", "pageUp", "pageDown", "f1" ... "f12", punctuation by its
// character; none for an unknown name. Letters are case-insensitive.
std::optional<uint16_t> keyCodeNamed(std::string_view name);

// "command" (or "cmd"), "option" (or "alt"), "control" (or "ctrl"), "shift"; none for an unknown name.
std::optional<uint64_t> modifierFlagNamed(std::string_view name);

}  // namespace ombrix::KeyCodes
