#include "runtime/json.h"

#include <exception>

#include <fmt/format.h>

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

// The library's message without its "[json.exception.parse_error.101] " tag.
std::string withoutExceptionName(const Json::exception& error) {
    const std::string_view message = error.what();
    const auto tagEnd = message.find("] ");
    return std::string(tagEnd == std::string_view::npos ? message : message.substr(tagEnd + 2));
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
    auto parsed = parseJsonWithReason(text);
    if (auto* value = std::get_if<Json>(&parsed)) {
        return std::move(*value);
    }
    return std::nullopt;
}

std::variant<Json, std::string> parseJsonWithReason(std::string_view text) {
    if (refusedBeforeParsing(text)) {
        if (text.find('\0') != std::string_view::npos) {
            return std::string("holds a NUL byte");
        }
        return fmt::format("nests arrays and objects deeper than {} levels", kMaxJsonDepth);
    }
    try {
        return Json::parse(text);
    } catch (const Json::out_of_range& error) {
        return fmt::format("holds a number out of range ({})", withoutExceptionName(error));
    } catch (const Json::exception& error) {
        return fmt::format("is not valid JSON ({})", withoutExceptionName(error));
    } catch (const std::exception&) {
        // Only an allocation failure gets here.
        return std::string("is too large to read");
    }
}

}  // namespace ombrix
