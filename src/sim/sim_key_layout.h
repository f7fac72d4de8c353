// The simulated Mac's keyboard layout (US): the characters a key types, with and without its modifiers.
//
// Letters, digits and punctuation type themselves (Shift gives the upper row); Return, Tab, Space,
// Delete and Escape type their control characters; arrows, Home, End, Page Up/Down, Forward Delete and
// the function keys type AppKit's private-use function-key characters. Command and Control leave
// `characters` as the unshifted character, as AppKit reports them; an unknown key types nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ombrix::SimKeyLayout {

struct KeyCharacters {
    std::string characters;
    std::string charactersIgnoringModifiers;
};

KeyCharacters characters(uint16_t keyCode, uint64_t modifiers);
// The key that types `character` (one UTF-8 character) and whether it needs Shift; none for
// characters the layout has no key for.
std::optional<std::pair<uint16_t, bool>> keyFor(const std::string& character);

}  // namespace ombrix::SimKeyLayout
