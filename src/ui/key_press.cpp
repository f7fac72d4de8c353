/*
 * Finds which special key a press is and matches presses against shortcuts. For special keys the
 * press's characters are checked first and its key code is the fallback.
 */
#include "ui/key_press.h"

#include <string_view>
#include <utility>

#include "platform/menu.h"

namespace ombrix::ui {

// The character table is searched before the code table, so matching characters win over the key
// code. Back Tab and newline appear only in the character table, so they are found only by their
// characters.
std::optional<SpecialKey> KeyPress::specialKey() const {
    // AppKit's characters for the keys without a printable form (NSUpArrowFunctionKey and its kin).
    static constexpr std::pair<std::string_view, SpecialKey> kCharacters[] = {
        {"\uF700", SpecialKey::upArrow},
        {"\uF701", SpecialKey::downArrow},
        {"\uF702", SpecialKey::leftArrow},
        {"\uF703", SpecialKey::rightArrow},
        {"\uF729", SpecialKey::home},
        {"\uF72B", SpecialKey::end},
        {"\uF72C", SpecialKey::pageUp},
        {"\uF72D", SpecialKey::pageDown},
        {"\t", SpecialKey::tab},
        {"\x19", SpecialKey::backTab},
        {"\r", SpecialKey::carriageReturn},
        {"\x03", SpecialKey::enter},
        {"\n", SpecialKey::newline},
    };
    for (const auto& [text, key] : kCharacters) {
        // Both strings are tried, so a match in either the unmodified or the modified characters
        // is enough.
        if (charactersIgnoringModifiers == text || characters == text) {
            return key;
        }
    }
    static constexpr std::pair<uint16_t, SpecialKey> kCodes[] = {
        {KeyCode::leftArrow, SpecialKey::leftArrow},
        {KeyCode::rightArrow, SpecialKey::rightArrow},
        {KeyCode::upArrow, SpecialKey::upArrow},
        {KeyCode::downArrow, SpecialKey::downArrow},
        {KeyCode::home, SpecialKey::home},
        {KeyCode::end, SpecialKey::end},
        {KeyCode::pageUp, SpecialKey::pageUp},
        {KeyCode::pageDown, SpecialKey::pageDown},
        {KeyCode::tab, SpecialKey::tab},
        {KeyCode::returnKey, SpecialKey::carriageReturn},
        {KeyCode::keypadEnter, SpecialKey::enter},
    };
    for (const auto& [code, key] : kCodes) {
        if (keyCode == code) {
            return key;
        }
    }
    // Neither table matched, as for a letter key.
    return std::nullopt;
}

bool KeyboardShortcut::matches(const KeyPress& press) const {
    // Only the unmodified characters and the modifiers are compared; the key code and the modified
    // characters play no part.
    return isKeyEquivalent(key, modifiers, press.charactersIgnoringModifiers, press.modifiers);
}

}  // namespace ombrix::ui
