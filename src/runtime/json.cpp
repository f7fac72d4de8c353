#include "runtime/json.h"

#include <exception>

namespace ombrix {

namespace {

constexpr int kCompact = -1;

// Nesting depth of arrays and objects, counting only brackets outside strings, passes the limit; or
// the text holds a NUL byte, which JSON never does and which the parser would take for the end of the
// input, silently ignoring whatever follows.
bool refusedBeforeParsing(std::string_view text) {
    std::size_t depth = 0;
    JsonStringTracker strings;
    for (char c : text) {
        if (c == '\0') {
            return true;
        }
        if (strings.isInString(c)) {
            continue;
        }
        switch (c) {
            case '[':
            case '{':
                if (++depth > kMaxJsonDepth) {
                    return true;
                }
                break;
            case ']':
            case '}':
                if (depth > 0) {
                    --depth;
                }
                break;
            default:
                break;
        }
    }
    return false;
}

}  // namespace

bool JsonStringTracker::isInString(char byte) {
    if (inString_) {
        if (escaped_) {
            escaped_ = false;
        } else if (byte == '\\') {
            escaped_ = true;
        } else if (byte == '"') {
            inString_ = false;
        }
        return true;
    }
    inString_ = byte == '"';
    return inString_;
}

std::string dumpCompactSorted(const Json& value) {
    try {
        return value.dump(kCompact, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace);
    } catch (const std::exception&) {
        // Only an allocation failure gets here; an empty text never parses as a valid document.
        return {};
    }
}

std::optional<Json> parseJson(std::string_view text) {
    if (refusedBeforeParsing(text)) {
        return std::nullopt;
    }
    try {
        Json parsed = Json::parse(text, /*cb=*/nullptr, /*allow_exceptions=*/false);
        if (parsed.is_discarded()) {
            return std::nullopt;
        }
        return parsed;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace ombrix
