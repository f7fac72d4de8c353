/*
 * Turns a combination into words for VoiceOver. Each modifier bit present adds its translated name
 * and a space, then the key's name ends the phrase. Shift with key code 36, for example, gives
 * "Shift Return" in English.
 */
#include "shortcuts/spoken_shortcut.h"

#include <array>
#include <utility>

#include "runtime/string_catalog.h"
#include "shortcuts/key_names.h"

namespace ombrix {

namespace {

// The keys whose glyph or character says nothing when read aloud.
constexpr std::array<std::pair<uint32_t, const char*>, 17> kSpokenKeys{{
    {36, "Return"},
    {48, "Tab"},
    {49, "Space"},
    {51, "Delete"},
    {53, "Escape"},
    {71, "Clear"},
    {76, "Enter"},
    {114, "Help"},
    {115, "Home"},
    {116, "Page Up"},
    {117, "Forward Delete"},
    {119, "End"},
    {121, "Page Down"},
    {123, "Left Arrow"},
    {124, "Right Arrow"},
    {125, "Down Arrow"},
    {126, "Up Arrow"},
}};

// The order of this table is the spoken order, whatever the bits' numeric values.
constexpr std::array<std::pair<uint32_t, const char*>, 4> kSpokenModifiers{{
    {CarbonModifier::control, "Control"},
    {CarbonModifier::option, "Option"},
    {CarbonModifier::shift, "Shift"},
    {CarbonModifier::command, "Command"},
}};

}  // namespace

std::string spokenKeyName(uint32_t keyCode, const KeyboardLayouts& layouts) {
    for (const auto& [code, word] : kSpokenKeys) {
        if (code == keyCode) {
            return localized(word);
        }
    }
    // Keys absent from the table are named as keyDisplayName writes them for the given layouts.
    return keyDisplayName(keyCode, layouts);
}

std::string spokenShortcut(const KeyCombo& combo, const KeyboardLayouts& layouts) {
    std::string spoken;
    for (const auto& [bit, word] : kSpokenModifiers) {
        if (combo.modifiers & bit) {
            spoken += localized(word);
            spoken += ' ';
        }
    }
    return spoken + spokenKeyName(combo.keyCode, layouts);
}

}  // namespace ombrix
