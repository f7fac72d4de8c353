/*
 * Turns the program's own defaults domain into the lines of the report's settings section.
 * diagnosticsSettingsLines walks the dictionary and keeps only keys with the own prefix. For each
 * kept key it prints either a size, through diagnosticsCountText, when the key is in
 * summarizedSettingsKeys, or the whole value, through diagnosticsValueText, which recurses through
 * arrays and dictionaries. Every key and stored text passes through diagnosticsEscaped, so a line
 * break inside a value cannot start another report line. Dates are cut to whole seconds by
 * diagnosticsDateText.
 */
#include "settings/diagnostics_settings_dump.h"

#include <cmath>
#include <variant>

#include <fmt/format.h>

namespace ombrix {

namespace {

// Matched with a case-sensitive starts_with, so a key that begins "OX." is left out of the dump.
constexpr std::string_view kOwnPrefix = "ox.";

// Whole values print as integers: 3.0 gives "3" and 2.5 gives "2.5". The 1e15 bound keeps the
// int64_t cast in range. NaN, infinities and large or fractional values fall through to fmt's own
// shortest form.
std::string numberText(double value) {
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15) {
        return fmt::format("{}", static_cast<int64_t>(value));
    }
    return fmt::format("{}", value);
}

// Puts ", " between the texts of the elements; an empty range gives an empty string, so "[]" and
// "{}" come out for empty containers.
template <typename Range, typename Text>
std::string joined(const Range& range, Text text) {
    std::string out;
    for (const auto& element : range) {
        if (!out.empty()) {
            out += ", ";
        }
        out += text(element);
    }
    return out;
}

}  // namespace

// A function-local static, built on the first call and shared by every later one; lookups match
// the whole key exactly.
const std::set<std::string>& summarizedSettingsKeys() {
    static const std::set<std::string> keys = {"ox.knownOwners", "ox.menuBar.order"};
    return keys;
}

// Works byte by byte. Bytes from 0x80 up that are not one of the three line-break sequences are
// copied unchanged, so other multi-byte UTF-8 text passes through whole.
std::string diagnosticsEscaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        switch (byte) {
            case '"':
                out += "\\\"";
                continue;
            case '\\':
                out += "\\\\";
                continue;
            case '\n':
                out += "\\n";
                continue;
            case '\r':
                out += "\\r";
                continue;
            case '\t':
                out += "\\t";
                continue;
            case '\b':
                out += "\\b";
                continue;
            case '\f':
                out += "\\f";
                continue;
            default:
                break;
        }
        if (byte < 0x20) {
            out += fmt::format("\\u{:04x}", byte);
        } else if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) {
            out += "\\u0085";
            ++i;
        } else if (byte == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                    static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            // E2 80 A8 and E2 80 A9 encode U+2028 and U+2029. i += 2 plus the loop's ++i steps
            // past all three bytes.
            out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            i += 2;
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out;
}

// A runtime text ending in ".123Z" loses everything from the last dot on and gets its "Z" back. A
// text without a dot is returned unchanged.
std::string diagnosticsDateText(Date date) {
    // The runtime's form carries milliseconds; the report's dates stop at the second.
    const std::string withMilliseconds = date.iso8601();
    const size_t point = withMilliseconds.rfind('.');
    return point == std::string::npos ? withMilliseconds : withMilliseconds.substr(0, point) + "Z";
}

std::string diagnosticsValueText(const std::optional<PropertyListValue>& value) {
    if (!value) {
        return "(none)";
    }
    return std::visit(
        [](const auto& stored) -> std::string {
            using T = std::decay_t<decltype(stored)>;
            if constexpr (std::is_same_v<T, std::string>) {
                // Texts are quoted and escaped; dictionary keys further down are escaped but not
                // quoted.
                return "\"" + diagnosticsEscaped(stored) + "\"";
            } else if constexpr (std::is_same_v<T, Date>) {
                return diagnosticsDateText(stored);
            } else if constexpr (std::is_same_v<T, Data>) {
                // Data shows only its length, never its bytes.
                return fmt::format("({} bytes)", stored.size());
            } else if constexpr (std::is_same_v<T, PropertyListArray>) {
                // Each element goes back through diagnosticsValueText, so nested containers print
                // to any depth.
                return "[" +
                       joined(stored, [](const PropertyListValue& v) { return diagnosticsValueText(v); }) +
                       "]";
            } else if constexpr (std::is_same_v<T, PropertyListDictionary>) {
                return "{" +
                       joined(stored,
                              [](const auto& entry) {
                                  return diagnosticsEscaped(entry.first) + ": " +
                                         diagnosticsValueText(entry.second);
                              }) +
                       "}";
            } else if constexpr (std::is_same_v<T, bool>) {
                return stored ? "true" : "false";
            } else if constexpr (std::is_same_v<T, int64_t>) {
                return fmt::format("{}", stored);
            } else {
                // Every remaining alternative is handed to numberText as a double.
                return numberText(stored);
            }
        },
        value->storage());
}

std::string diagnosticsCountText(const std::optional<PropertyListValue>& value) {
    if (!value) {
        return "0 entries";
    }
    // Arrays and dictionaries count elements, data counts bytes, and any other value counts as
    // one.
    if (const auto* array = std::get_if<PropertyListArray>(&value->storage())) {
        return fmt::format("{} entries", array->size());
    }
    if (const auto* dictionary = std::get_if<PropertyListDictionary>(&value->storage())) {
        return fmt::format("{} entries", dictionary->size());
    }
    if (const auto* data = std::get_if<Data>(&value->storage())) {
        return fmt::format("{} bytes", data->size());
    }
    return "1 entry";
}

std::vector<std::string> diagnosticsSettingsLines(const PropertyListDictionary& domain) {
    // The dictionary's keys are already in plain byte order.
    std::vector<std::string> lines;
    // Lines come out in the dictionary's iteration order.
    for (const auto& [key, value] : domain) {
        if (!key.starts_with(kOwnPrefix)) {
            continue;
        }
        if (summarizedSettingsKeys().contains(key)) {
            // A summarised key prints only its size; for example, an array of three owners gives
            // "ox.knownOwners = (3 entries)".
            lines.push_back(diagnosticsEscaped(key) + " = (" + diagnosticsCountText(value) + ")");
        } else {
            lines.push_back(diagnosticsEscaped(key) + " = " + diagnosticsValueText(value));
        }
    }
    return lines;
}

}  // namespace ombrix
