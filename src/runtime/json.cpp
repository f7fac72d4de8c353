#include "runtime/json.h"

#include <exception>
#include <set>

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

// Follows the parser's events with the path to the current value, and stops at the first key an object
// already holds.
class RepeatedKeyFinder final : public nlohmann::json_sax<Json> {
public:
    std::optional<JsonRepeatedKey> found;

    bool null() override { return valueEnded(); }
    bool boolean(bool) override { return valueEnded(); }
    bool number_integer(number_integer_t) override { return valueEnded(); }
    bool number_unsigned(number_unsigned_t) override { return valueEnded(); }
    bool number_float(number_float_t, const string_t&) override { return valueEnded(); }
    bool string(string_t&) override { return valueEnded(); }
    bool binary(binary_t&) override { return valueEnded(); }

    bool start_object(std::size_t) override {
        levels_.emplace_back(true);
        return true;
    }
    bool key(string_t& name) override {
        Level& object = levels_.back();
        if (!object.keys.insert(name).second) {
            found = JsonRepeatedKey{placeOfInnermost(), name};
            return false;
        }
        object.key = name;
        return true;
    }
    bool end_object() override {
        levels_.pop_back();
        return valueEnded();
    }
    bool start_array(std::size_t) override {
        levels_.emplace_back(false);
        return true;
    }
    bool end_array() override {
        levels_.pop_back();
        return valueEnded();
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    struct Level {
        explicit Level(bool object) : isObject(object) {}

        bool isObject = false;
        std::set<std::string> keys;  // an object's keys so far
        std::string key;             // an object's key of the value being read
        std::size_t index = 0;       // an array's index of the value being read
    };

    // A value inside an array moves the array on to its next index.
    bool valueEnded() {
        if (!levels_.empty() && !levels_.back().isObject) {
            ++levels_.back().index;
        }
        return true;
    }

    // The path to the innermost object, which is not itself part of it.
    std::vector<std::variant<std::string, std::size_t>> placeOfInnermost() const {
        std::vector<std::variant<std::string, std::size_t>> place;
        for (std::size_t i = 0; i + 1 < levels_.size(); ++i) {
            if (levels_[i].isObject) {
                place.emplace_back(levels_[i].key);
            } else {
                place.emplace_back(levels_[i].index);
            }
        }
        return place;
    }

    std::vector<Level> levels_;
};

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

std::optional<JsonRepeatedKey> firstRepeatedKey(std::string_view text) {
    // Too deep a text is refused without being followed.
    if (refusedBeforeParsing(text)) {
        return std::nullopt;
    }
    RepeatedKeyFinder finder;
    try {
        Json::sax_parse(text, &finder);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return finder.found;
}

}  // namespace ombrix
