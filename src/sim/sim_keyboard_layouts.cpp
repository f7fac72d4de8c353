/*
 * Simulates the system's keyboard layout sources and key translation from a small table of named
 * layouts. `currentLayout` reads the layout name from the model's hot-key state under a
 * transaction and hands that name's bytes out as the layout data; `translate` turns such data back
 * into a name, finds the layout and returns a key's text as UTF-16 with a `UCKeyTranslate`-style
 * status. Most layouts override single keys and fall back to `SimKeyLayout` for the rest.
 */
#include "sim/sim_keyboard_layouts.h"

#include <map>
#include <string_view>

#include "runtime/unicode.h"
#include "sim/sim_key_layout.h"
#include "sim/sim_model.h"

namespace ombrix {

namespace {

// `UCKeyTranslate`'s answers for data that is no layout, and for a key whose text does not fit.
constexpr OSStatus kParamErr = -50;
constexpr OSStatus kOutputBufferTooSmall = -25340;

// `languages` becomes the source's language list, which is empty for "controls".
struct Layout {
    std::vector<std::string> languages;
    // Keys that type something else than on the US layout.
    std::map<uint16_t, std::string_view> differences;
    // False: only `differences` type anything.
    bool basedOnUS = true;
};

// Built once on the first call; the transparent `std::less<>` allows lookups by types other than
// `std::string`.
const std::map<std::string, Layout, std::less<>>& layouts() {
    static const std::map<std::string, Layout, std::less<>> table = {
        {"us", Layout{{"en"}, {}}},
        {"dvorak",
         Layout{{"en"}, {{1, "o"},  {2, "e"},  {3, "u"},  {4, "d"},  {5, "i"},  {6, ";"},  {7, "q"},
                         {8, "j"},  {9, "k"},  {11, "x"}, {12, "'"}, {13, ","}, {14, "."}, {15, "p"},
                         {16, "f"}, {17, "y"}, {24, "]"}, {27, "["}, {30, "="}, {31, "r"}, {32, "g"},
                         {33, "/"}, {34, "c"}, {35, "l"}, {37, "n"}, {38, "h"}, {39, "-"}, {40, "t"},
                         {41, "s"}, {43, "w"}, {44, "z"}, {45, "b"}, {47, "v"}}}},
        {"german", Layout{{"de"},
                          {{6, "y"},
                           {16, "z"},
                           {27, "\xC3\x9F"},  // ß
                           {33, "\xC3\xBC"},  // ü
                           {39, "\xC3\xA4"},  // ä
                           {41, "\xC3\xB6"},  // ö
                           {30, "+"},
                           {42, "#"},
                           {44, "-"}}}},
        {"turkish", Layout{{"tr"},
                           {{30, "\xC3\xBC"},  // ü
                            {33, "\xC4\x9F"},  // ğ
                            {34, "\xC4\xB1"},  // ı
                            {39, "i"},
                            {41, "\xC5\x9F"},     // ş
                            {43, "\xC3\xB6"},     // ö
                            {47, "\xC3\xA7"}}}},  // ç
        {"controls", Layout{{},
                            {{0, "\x01"},
                             {1, " "},
                             {2, "\t"},
                             {3, "\x7F"},
                             {14, "\xC3\xA9"},  // é
                             {34, "i"},
                             {93, "\x1C"}},
                            false}},
    };
    return table;
}

// Below 0x10000 a scalar is one unit, otherwise a surrogate pair: U+1F600 gives v = 0xF600, then
// units 0xD800 + 0x3D and 0xDC00 + 0x200.
std::u16string utf16(std::string_view text) {
    std::u16string units;
    for (char32_t scalar : unicode::scalars(text)) {
        if (scalar >= 0x10000) {
            const char32_t v = scalar - 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(scalar));
        }
    }
    return units;
}

}  // namespace

bool SimKeyboardLayouts::isLayout(const std::string& name) {
    return layouts().contains(name);
}

// A name the table lacks gives no source.
std::optional<KeyboardLayoutSource> SimKeyboardLayouts::currentLayout() const {
    SimModel::Transaction tx(*model_);
    const std::string& name = model_->hotKeys.keyboardLayout;
    const auto layout = layouts().find(name);
    if (layout == layouts().end()) {
        return std::nullopt;
    }
    KeyboardLayoutSource source;
    // The layout data is only the name, which `translate` turns back into a lookup key.
    source.layoutData = Data(name.begin(), name.end());
    PropertyListArray languages;
    for (const std::string& language : layout->second.languages) {
        languages.emplace_back(language);
    }
    source.languages = PropertyListValue(std::move(languages));
    return source;
}

// Only the key code matters: the ignored modifier state means a key never types its shifted
// character here.
KeyTranslation SimKeyboardLayouts::translate(const Data& layoutData, uint16_t keyCode, uint16_t /*keyAction*/,
                                             uint32_t /*modifierKeyState*/, uint32_t /*keyboardType*/,
                                             uint32_t /*options*/, uint32_t maxLength) const {
    // Data that is not exactly a table name fails with the parameter error.
    const auto layout = layouts().find(std::string(layoutData.begin(), layoutData.end()));
    if (layout == layouts().end()) {
        return KeyTranslation{kParamErr, {}};
    }
    std::string text;
    // A layout's own key wins over the US one: Dvorak's code 1 types "o", while code 0, with no
    // entry, falls back to the US "a".
    if (const auto difference = layout->second.differences.find(keyCode);
        difference != layout->second.differences.end()) {
        text = difference->second;
    } else if (layout->second.basedOnUS) {
        text = SimKeyLayout::characters(keyCode, 0).charactersIgnoringModifiers;
    }
    std::u16string units = utf16(text);
    // A key gives nothing rather than part of its text when the room is too small.
    if (units.size() > maxLength) {
        return KeyTranslation{kOutputBufferTooSmall, {}};
    }
    return KeyTranslation{0, std::move(units)};
}

}  // namespace ombrix
