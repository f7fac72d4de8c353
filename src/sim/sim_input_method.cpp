/*
 * Turns the US layout's dead keys into marked text and composed characters on a TextInputClient.
 * Between key presses the state lives only in the client: a pending accent is whatever marked text
 * exactly equals one of the table's accents. handleKeyDown returns true when it used the key, and
 * false when the key should go on to the view.
 */
#include "sim/sim_input_method.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/application.h"
#include "runtime/unicode.h"

namespace ombrix {

namespace {

// One dead key: the key code pressed with Option, the spacing accent shown as marked text, and the
// combining mark for composing.
struct DeadKey {
    uint16_t keyCode;
    std::string_view accent;
    // The combining mark the accent puts on the next character.
    std::string_view combining;
};

constexpr std::array<DeadKey, 5> kDeadKeys{{
    {14, "\xC2\xB4", "\xCC\x81"},  // ⌥E: acute
    {50, "`", "\xCC\x80"},         // ⌥`: grave
    {32, "\xC2\xA8", "\xCC\x88"},  // ⌥U: diaeresis
    {34, "\xCB\x86", "\xCC\x82"},  // ⌥I: circumflex
    {45, "\xCB\x9C", "\xCC\x83"},  // ⌥N: tilde
}};

constexpr uint16_t kEscapeKey = 53;
constexpr uint16_t kDeleteKey = 51;
// Either modifier makes an Option press a shortcut rather than a dead key, and makes a pending
// accent end.
constexpr uint64_t kCommandKeys = ModifierFlag::command | ModifierFlag::control;

// A dead key counts only with Option held and neither Command nor Control; other modifiers are
// ignored.
const DeadKey* pressedDeadKey(const Event& event) {
    if ((event.modifierFlags & ModifierFlag::option) == 0 || (event.modifierFlags & kCommandKeys) != 0) {
        return nullptr;
    }
    for (const DeadKey& key : kDeadKeys) {
        if (key.keyCode == event.keyCode) {
            return &key;
        }
    }
    return nullptr;
}

// Marked text that is not exactly one of the accents means no accent is pending.
const DeadKey* markedDeadKey(const TextInputClient& client) {
    const std::optional<std::string> marked = client.markedText();
    if (!marked) {
        return nullptr;
    }
    for (const DeadKey& key : kDeadKeys) {
        if (*marked == key.accent) {
            return &key;
        }
    }
    return nullptr;
}

// One printable character, as a key types it (not a control character or one of AppKit's function-key
// characters, which live in the private use area).
bool isPrintableCharacter(std::string_view text) {
    const std::vector<char32_t> scalars = unicode::scalars(text);
    // Empty text, or text of more than one character, is not printable here.
    if (scalars.empty() || unicode::characterCount(text) != 1) {
        return false;
    }
    const char32_t first = scalars.front();
    return !unicode::isControl(first) && !(first >= 0xF700 && first <= 0xF8FF);
}

}  // namespace

// Compares each combining string's full scalar list with the single mark; the first match wins.
std::optional<uint16_t> SimInputMethod::deadKeyFor(char32_t mark) {
    for (const DeadKey& key : kDeadKeys) {
        if (unicode::scalars(key.combining) == std::vector<char32_t>{mark}) {
            return key.keyCode;
        }
    }
    return std::nullopt;
}

bool SimInputMethod::handleKeyDown(const Event& event, TextInputClient& client) {
    const DeadKey* pending = markedDeadKey(client);
    const DeadKey* pressed = pressedDeadKey(event);
    if (pending == nullptr) {
        if (pressed == nullptr) {
            return false;
        }
        client.setMarkedText(std::string(pressed->accent));
        return true;
    }
    // A second dead key inserts the first accent as it is and marks its own in its place.
    if (pressed != nullptr) {
        client.insertText(std::string(pending->accent));
        client.setMarkedText(std::string(pressed->accent));
        return true;
    }
    if (event.keyCode == kEscapeKey || event.keyCode == kDeleteKey) {
        // Empty marked text removes the accent without inserting anything.
        client.setMarkedText("");
        return true;
    }
    if ((event.modifierFlags & kCommandKeys) != 0 || !isPrintableCharacter(event.characters)) {
        client.unmarkText();
        return false;
    }
    // Space is consumed and leaves only the accent.
    if (event.characters == " ") {
        client.insertText(std::string(pending->accent));
        return true;
    }
    // Composed when Unicode has the accented character as one scalar, as a dead key does on macOS.
    const std::string composed = unicode::nfc(event.characters + std::string(pending->combining));
    // Example: "e" with the acute's combining mark normalises to one scalar and is inserted. "x"
    // stays two scalars, so the accent and "x" are inserted.
    if (unicode::scalars(composed).size() == 1) {
        client.insertText(composed);
    } else {
        client.insertText(std::string(pending->accent) + event.characters);
    }
    return true;
}

void SimInputMethod::commitMarkedText(TextInputClient& client) {
    // Does nothing when nothing is marked.
    if (client.markedText()) {
        client.unmarkText();
    }
}

}  // namespace ombrix
