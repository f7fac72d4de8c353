/*
 * Maps Mac key codes to the characters the US layout types, both ways, from one fixed table.
 * `characters` finds a code's row and picks its shifted or plain column; `keyFor` searches the
 * same rows from a character back to its code and whether Shift is needed. Both walk the table
 * linearly and keep no state.
 */
#include "sim/sim_key_layout.h"

#include <string_view>
#include <utility>

#include "platform/application.h"

namespace ombrix::SimKeyLayout {

namespace {

// One table row; the views point at string literals, so they live as long as the program.
struct Key {
    uint16_t code;
    std::string_view plain;
    std::string_view shifted;
};

// AppKit's function-key characters (NSUpArrowFunctionKey and its neighbours), UTF-8.
constexpr std::string_view kUpArrow = "\xEF\x9C\x80";        // U+F700
constexpr std::string_view kDownArrow = "\xEF\x9C\x81";      // U+F701
constexpr std::string_view kLeftArrow = "\xEF\x9C\x82";      // U+F702
constexpr std::string_view kRightArrow = "\xEF\x9C\x83";     // U+F703
constexpr std::string_view kForwardDelete = "\xEF\x9C\xA8";  // U+F728
constexpr std::string_view kHome = "\xEF\x9C\xA9";           // U+F729
constexpr std::string_view kEnd = "\xEF\x9C\xAB";            // U+F72B
constexpr std::string_view kPageUp = "\xEF\x9C\xAC";         // U+F72C
constexpr std::string_view kPageDown = "\xEF\x9C\xAD";       // U+F72D

// Codes absent here (10, 52, 54 to 114 and others) type nothing. Rows whose two columns match,
// such as Return, Space and the arrows, type the same with or without Shift.
constexpr Key kKeys[] = {
    {0, "a", "A"},
    {1, "s", "S"},
    {2, "d", "D"},
    {3, "f", "F"},
    {4, "h", "H"},
    {5, "g", "G"},
    {6, "z", "Z"},
    {7, "x", "X"},
    {8, "c", "C"},
    {9, "v", "V"},
    {11, "b", "B"},
    {12, "q", "Q"},
    {13, "w", "W"},
    {14, "e", "E"},
    {15, "r", "R"},
    {16, "y", "Y"},
    {17, "t", "T"},
    {18, "1", "!"},
    {19, "2", "@"},
    {20, "3", "#"},
    {21, "4", "$"},
    {22, "6", "^"},
    {23, "5", "%"},
    {24, "=", "+"},
    {25, "9", "("},
    {26, "7", "&"},
    {27, "-", "_"},
    {28, "8", "*"},
    {29, "0", ")"},
    {30, "]", "}"},
    {31, "o", "O"},
    {32, "u", "U"},
    {33, "[", "{"},
    {34, "i", "I"},
    {35, "p", "P"},
    {36, "\r", "\r"},
    {37, "l", "L"},
    {38, "j", "J"},
    {39, "'", "\""},
    {40, "k", "K"},
    {41, ";", ":"},
    {42, "\\", "|"},
    {43, ",", "<"},
    {44, "/", "?"},
    {45, "n", "N"},
    {46, "m", "M"},
    {47, ".", ">"},
    {48, "\t", "\x19"},
    {49, " ", " "},
    {50, "`", "~"},
    {51, "\x7F", "\x7F"},
    {53, "\x1B", "\x1B"},
    {115, kHome, kHome},
    {116, kPageUp, kPageUp},
    {117, kForwardDelete, kForwardDelete},
    {119, kEnd, kEnd},
    {121, kPageDown, kPageDown},
    {123, kLeftArrow, kLeftArrow},
    {124, kRightArrow, kRightArrow},
    {125, kDownArrow, kDownArrow},
    {126, kUpArrow, kUpArrow},
};

}  // namespace

KeyCharacters characters(uint16_t keyCode, uint64_t modifiers) {
    for (const Key& key : kKeys) {
        if (key.code != keyCode) {
            continue;
        }
        // Shift picks the upper column only when neither Command nor Control is held: code 18 with
        // Shift gives "!", with Shift and Command "1".
        const bool shift = (modifiers & ModifierFlag::shift) != 0;
        const bool command = (modifiers & (ModifierFlag::command | ModifierFlag::control)) != 0;
        KeyCharacters result;
        result.charactersIgnoringModifiers = std::string(shift && !command ? key.shifted : key.plain);
        result.characters = std::string(shift && !command ? key.shifted : key.plain);
        return result;
    }
    // An unknown code gives two empty strings.
    return {};
}

// The first row in table order that types `character` wins, and each row tries its plain column
// first, so Space comes back without Shift and "A" as (0, true).
std::optional<std::pair<uint16_t, bool>> keyFor(const std::string& character) {
    for (const Key& key : kKeys) {
        if (key.plain == character) {
            return std::make_pair(key.code, false);
        }
        if (key.shifted == character) {
            return std::make_pair(key.code, true);
        }
    }
    // A string no row types, such as two letters, gives none.
    return std::nullopt;
}

}  // namespace ombrix::SimKeyLayout
