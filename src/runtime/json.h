// JSON: nlohmann-json under the system's own names, with a parse and a dump that never throw.
//
// `Json` keeps object keys in a sorted map, so every dump lists keys in ascending byte order: the panel
// document and the defaults files are written with sorted keys and stay stable from one save to the
// next.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace ombrix {

using Json = nlohmann::json;

// Deeper nesting than this is refused when parsing: reading and writing nested values recurses, and a
// damaged or hostile file must not be able to exhaust the stack.
inline constexpr std::size_t kMaxJsonDepth = 512;

// Compact (no spaces or line breaks), keys sorted, UTF-8 written as is (not as \u escapes). A string
// holding invalid UTF-8 has each bad byte replaced by U+FFFD instead of failing. Never throws.
std::string dumpCompactSorted(const Json& value);

// Follows JSON text one byte at a time and tells which bytes belong to a string literal, quotes and
// escapes included, so a scan for brackets or numbers never looks inside a string. Feed it every byte
// from the start of the text, or skip only bytes it has just said lie outside strings.
class JsonStringTracker {
public:
    // Takes the next byte; true when it is part of a string literal.
    bool isInString(char byte);

private:
    bool inString_ = false;
    bool escaped_ = false;
};

// None for text that is not exactly one JSON value (trailing garbage included), holds invalid UTF-8 or
// a NUL byte, or nests deeper than `kMaxJsonDepth`. Never throws.
std::optional<Json> parseJson(std::string_view text);

// As `parseJson`, with the reason of a refusal, worded to follow the name of what was read ("the
// scenario " + reason): "is not valid JSON (<where and why>)", "nests arrays and objects deeper than 512
// levels", "holds a number out of range (<the number>)" or "holds a NUL byte". Never throws.
std::variant<Json, std::string> parseJsonWithReason(std::string_view text);

// A key that one object of a JSON text gives twice. The parsers keep only one of the two values, so a
// reader that must not quietly drop what was written looks for it.
struct JsonRepeatedKey {
    // Where the object lies: the keys and array indices from the top of the document down to it.
    std::vector<std::variant<std::string, std::size_t>> place;
    std::string key;

    bool operator==(const JsonRepeatedKey&) const = default;
};

// The first repeated key in reading order, as far as the text reads as JSON (whether it is JSON at all
// is for `parseJsonWithReason` to tell); none when no object repeats a key. Never throws.
std::optional<JsonRepeatedKey> firstRepeatedKey(std::string_view text);

}  // namespace ombrix
