/*
 * Turns a combination into display text: modifier glyphs followed by the key's name.
 * keyDisplayName tries fixed names for special keys first, then what the current keyboard layout
 * types for the key, then a fixed ANSI table, and finally "#" with the code. Layout text arrives
 * as UTF-16 and is converted here to UTF-8, then checked and uppercased.
 */
#include "shortcuts/key_names.h"

#include <limits>

#include "runtime/main_thread.h"
#include "runtime/string_catalog.h"
#include "runtime/unicode.h"

namespace ombrix {

namespace {

// The room a key's text gets: no key types more than a few units.
constexpr uint32_t kMaxKeyTextUnits = 4;
// Space is the one special key named by localized text rather than by the table.
constexpr uint32_t kSpaceKey = 49;

// Encodes UTF-16 to UTF-8 by hand: surrogate pairs are joined into one scalar, and every other
// unit is encoded as it stands.
std::string utf8(const std::u16string& units) {
    std::string text;
    auto append = [&text](char32_t scalar) {
        // Byte count by range: below 0x80 one, below 0x800 two, below 0x10000 three, otherwise
        // four. For example, é (0xE9) becomes C3 A9.
        if (scalar < 0x80) {
            text.push_back(static_cast<char>(scalar));
        } else if (scalar < 0x800) {
            text.push_back(static_cast<char>(0xC0 | (scalar >> 6)));
            text.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
        } else if (scalar < 0x10000) {
            text.push_back(static_cast<char>(0xE0 | (scalar >> 12)));
            text.push_back(static_cast<char>(0x80 | ((scalar >> 6) & 0x3F)));
            text.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
        } else {
            text.push_back(static_cast<char>(0xF0 | (scalar >> 18)));
            text.push_back(static_cast<char>(0x80 | ((scalar >> 12) & 0x3F)));
            text.push_back(static_cast<char>(0x80 | ((scalar >> 6) & 0x3F)));
            text.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
        }
    };
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        // A high unit (D800–DBFF) followed by a low unit (DC00–DFFF) forms one scalar. For
        // example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000) {
            append(0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit < 0xE000) {
            // A lone surrogate is no character.
            append(0xFFFD);
        } else {
            append(unit);
        }
    }
    return text;
}

// The first of the layout's languages, when it names one.
std::optional<std::string> firstLanguage(const std::optional<PropertyListValue>& languages) {
    if (!languages) {
        return std::nullopt;
    }
    // Anything but a non-empty array whose first element is a non-empty string gives none, and
    // uppercasing then uses no language.
    const std::optional<PropertyListArray> list = languages->asArray();
    if (!list || list->empty()) {
        return std::nullopt;
    }
    std::optional<std::string> first = list->front().asString();
    if (!first || first->empty()) {
        return std::nullopt;
    }
    return first;
}

}  // namespace

const std::map<uint32_t, std::string>& ansiKeyNames() {
    // The name keyDisplayName falls back to when the layout gives no text; codes missing here,
    // such as 36 and 48, are named by specialKeyName instead.
    static const std::map<uint32_t, std::string> names = {
        {0, "A"},  {1, "S"},  {2, "D"},  {3, "F"},  {4, "H"},  {5, "G"},   {6, "Z"},  {7, "X"},  {8, "C"},
        {9, "V"},  {10, "§"}, {11, "B"}, {12, "Q"}, {13, "W"}, {14, "E"},  {15, "R"}, {16, "Y"}, {17, "T"},
        {18, "1"}, {19, "2"}, {20, "3"}, {21, "4"}, {22, "6"}, {23, "5"},  {24, "="}, {25, "9"}, {26, "7"},
        {27, "-"}, {28, "8"}, {29, "0"}, {30, "]"}, {31, "O"}, {32, "U"},  {33, "["}, {34, "I"}, {35, "P"},
        {37, "L"}, {38, "J"}, {39, "'"}, {40, "K"}, {41, ";"}, {42, "\\"}, {43, ","}, {44, "/"}, {45, "N"},
        {46, "M"}, {47, "."}, {50, "`"}, {65, "."},
    };
    return names;
}

std::optional<std::string> specialKeyName(uint32_t keyCode) {
    // These fixed names are checked before the layout, so arrows, function keys and keypad keys
    // read the same under every layout.
    static const std::map<uint32_t, std::string> names = {
        {36, "↩"},     {48, "⇥"},        {51, "⌫"},    {53, "⎋"},    {122, "F1"},  {120, "F2"},
        {99, "F3"},    {118, "F4"},      {96, "F5"},   {97, "F6"},   {98, "F7"},   {100, "F8"},
        {101, "F9"},   {109, "F10"},     {103, "F11"}, {111, "F12"}, {105, "F13"}, {107, "F14"},
        {113, "F15"},  {106, "F16"},     {64, "F17"},  {79, "F18"},  {80, "F19"},  {90, "F20"},
        {67, "*"},     {69, "+"},        {75, "/"},    {78, "-"},    {81, "="},    {71, "⌧"},
        {76, "⌤"},     {82, "0"},        {83, "1"},    {84, "2"},    {85, "3"},    {86, "4"},
        {87, "5"},     {88, "6"},        {89, "7"},    {91, "8"},    {92, "9"},    {102, "英数"},
        {104, "かな"}, {114, "?\u20DD"}, {115, "↖"},   {116, "⇞"},   {117, "⌦"},   {119, "↘"},
        {121, "⇟"},    {123, "←"},       {124, "→"},   {125, "↓"},   {126, "↑"},
    };
    if (keyCode == kSpaceKey) {
        return localized("Space");
    }
    const auto found = names.find(keyCode);
    return found == names.end() ? std::nullopt : std::optional<std::string>(found->second);
}

std::optional<std::string> layoutKeyName(uint32_t keyCode, const KeyboardLayouts& layouts) {
    // The translation takes a 16-bit key code: a larger one would name another key.
    if (keyCode > std::numeric_limits<uint16_t>::max()) {
        return std::nullopt;
    }
    // With no current layout or empty layout data, none is returned and keyDisplayName moves on to
    // the ANSI table.
    const std::optional<KeyboardLayoutSource> source = layouts.currentLayout();
    if (!source || !source->layoutData || source->layoutData->empty()) {
        return std::nullopt;
    }
    // Translated for display with dead keys off, into at most kMaxKeyTextUnits UTF-16 units.
    const KeyTranslation translation =
        layouts.translate(*source->layoutData, static_cast<uint16_t>(keyCode), KeyTranslate::actionDisplay, 0,
                          layouts.keyboardType(), KeyTranslate::noDeadKeys, kMaxKeyTextUnits);
    if (translation.status != 0 || translation.text.empty()) {
        return std::nullopt;
    }
    const std::string text = utf8(translation.text.substr(0, kMaxKeyTextUnits));
    // A single whitespace or control scalar makes the text unusable as a name, so the caller falls
    // back.
    for (char32_t scalar : unicode::scalars(text)) {
        if (unicode::isWhitespace(scalar) || unicode::isControl(scalar)) {
            return std::nullopt;
        }
    }
    const std::optional<std::string> language = firstLanguage(source->languages);
    // Uppercased under the layout's first language when it names one, otherwise with no language.
    const std::string upper = language ? unicode::uppercased(text, *language) : unicode::uppercased(text);
    // ß would become SS: a name that long is not the key's.
    if (unicode::characterCount(upper) != unicode::characterCount(text)) {
        return text;
    }
    return upper;
}

std::string keyDisplayName(uint32_t keyCode, const KeyboardLayouts& layouts) {
    OMBRIX_ASSERT_MAIN_THREAD();
    // Special names win over the layout, and the ANSI table is reached only without layout text.
    // For example, code 70, which is in neither table and gets no layout text, reads "#70".
    if (std::optional<std::string> special = specialKeyName(keyCode)) {
        return *special;
    }
    if (std::optional<std::string> typed = layoutKeyName(keyCode, layouts)) {
        return *typed;
    }
    if (const auto ansi = ansiKeyNames().find(keyCode); ansi != ansiKeyNames().end()) {
        return ansi->second;
    }
    return "#" + std::to_string(keyCode);
}

std::string modifierGlyphs(uint32_t modifiers) {
    std::string glyphs;
    // Glyphs always come out in ⌃⌥⇧⌘ order, and other bits are ignored; 0x1900 gives ⌃⌥⌘.
    if (modifiers & CarbonModifier::control) {
        glyphs += "⌃";
    }
    if (modifiers & CarbonModifier::option) {
        glyphs += "⌥";
    }
    if (modifiers & CarbonModifier::shift) {
        glyphs += "⇧";
    }
    if (modifiers & CarbonModifier::command) {
        glyphs += "⌘";
    }
    return glyphs;
}

std::string shortcutText(const KeyCombo& combo, const KeyboardLayouts& layouts) {
    // For example, showAllCombo {4, 0x1900} reads "⌃⌥⌘H" on a layout that types h for code 4.
    return modifierGlyphs(combo.modifiers) + keyDisplayName(combo.keyCode, layouts);
}

}  // namespace ombrix
