/*
 * Maps the names a script uses for keys and modifier keys to the codes and flags the simulated
 * Mac's key events carry. Names are lowercased before lookup, so matching ignores case. Keys come
 * from a fixed table searched in order, and modifiers come from a short chain of name checks. An
 * unknown name gives no value.
 */
#include "host/script/key_codes.h"

#include <cctype>
#include <string>
#include <utility>

#include "sim/sim_world.h"

namespace ombrix::KeyCodes {

namespace {

// The US layout's virtual key codes.
constexpr std::pair<std::string_view, uint16_t> kKeys[] = {
    {"a", 0},      {"s", 1},      {"d", 2},        {"f", 3},
    {"h", 4},      {"g", 5},      {"z", 6},        {"x", 7},
    {"c", 8},      {"v", 9},      {"b", 11},       {"q", 12},
    {"w", 13},     {"e", 14},     {"r", 15},       {"y", 16},
    {"t", 17},     {"1", 18},     {"2", 19},       {"3", 20},
    {"4", 21},     {"6", 22},     {"5", 23},       {"=", 24},
    {"9", 25},     {"7", 26},     {"-", 27},       {"8", 28},
    {"0", 29},     {"]", 30},     {"o", 31},       {"u", 32},
    {"[", 33},     {"i", 34},     {"p", 35},       {"return", 36},
    {"l", 37},     {"j", 38},     {"'", 39},       {"k", 40},
    {";", 41},     {"\\", 42},    {",", 43},       {"/", 44},
    {"n", 45},     {"m", 46},     {".", 47},       {"tab", 48},
    {"space", 49}, {"`", 50},     {"delete", 51},  {"escape", 53},
    {"f5", 96},    {"f6", 97},    {"f7", 98},      {"f3", 99},
    {"f8", 100},   {"f9", 101},   {"f11", 103},    {"f10", 109},
    {"f12", 111},  {"home", 115}, {"pageup", 116}, {"forwarddelete", 117},
    {"f4", 118},   {"end", 119},  {"f2", 120},     {"pagedown", 121},
    {"f1", 122},   {"left", 123}, {"right", 124},  {"down", 125},
    {"up", 126},   {"esc", 53},
};

// Lowers the name one byte at a time. The cast stops bytes above 127 from reaching tolower as
// negative values, which it does not accept. Bytes with no lower-case form are left as they are.
std::string lowered(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return result;
}

}  // namespace

// Compares the lowered name against each table entry in turn, and the first equal entry gives the
// code. "esc" and "escape" both give 53, and "pageUp" finds "pageup". An empty or unknown name
// matches no entry.
std::optional<uint16_t> keyCodeNamed(std::string_view name) {
    const std::string key = lowered(name);
    for (const auto& [keyName, code] : kKeys) {
        if (keyName == key) {
            return code;
        }
    }
    return std::nullopt;
}

// Each call resolves a single name, so a caller that holds several modifiers combines their flags
// itself.
std::optional<uint64_t> modifierFlagNamed(std::string_view name) {
    const std::string key = lowered(name);
    if (key == "command" || key == "cmd") {
        return SimModifier::command;
    }
    if (key == "option" || key == "alt") {
        return SimModifier::option;
    }
    if (key == "control" || key == "ctrl") {
        return SimModifier::control;
    }
    if (key == "shift") {
        return SimModifier::shift;
    }
    return std::nullopt;
}

}  // namespace ombrix::KeyCodes
