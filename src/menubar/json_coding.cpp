/*
 * Reads and writes the JSON forms of menu bar values: rectangles as two arrays of two numbers
 * each, whole numbers range-checked into signed widths, and optional object fields. For an
 * optional field, missing or null means absent, and a present value of the wrong kind marks the
 * field invalid. Readers report a shape mismatch by returning no value.
 */
#include "menubar/json_coding.h"

#include <limits>

namespace ombrix::JsonCoding {

namespace {

std::optional<double> number(const Json& json) {
    if (!json.is_number()) {
        return std::nullopt;
    }
    // Integers read as doubles too, so [[1, 2], [3, 4]] is accepted as a rectangle.
    return json.get<double>();
}

std::optional<std::pair<double, double>> pair(const Json& json) {
    if (!json.is_array() || json.size() != 2) {
        return std::nullopt;
    }
    std::optional<double> a = number(json[0]);
    std::optional<double> b = number(json[1]);
    if (!a || !b) {
        return std::nullopt;
    }
    return std::make_pair(*a, *b);
}

}  // namespace

Json rect(const Rect& r) {
    return Json::array({Json::array({r.origin.x, r.origin.y}), Json::array({r.size.width, r.size.height})});
}

std::optional<Rect> rect(const Json& json) {
    if (!json.is_array() || json.size() != 2) {
        return std::nullopt;
    }
    auto origin = pair(json[0]);
    auto size = pair(json[1]);
    if (!origin || !size) {
        return std::nullopt;
    }
    return Rect(origin->first, origin->second, size->first, size->second);
}

// Unsigned values above the int64 maximum give none; reals fail both tests and also give none.
std::optional<int64_t> int64(const Json& json) {
    if (json.is_number_unsigned()) {
        uint64_t v = json.get<uint64_t>();
        if (v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<int64_t>(v);
    }
    if (json.is_number_integer()) {
        return json.get<int64_t>();
    }
    return std::nullopt;
}

std::optional<int32_t> int32(const Json& json) {
    std::optional<int64_t> v = int64(json);
    // The range check runs after the 64-bit read, so 2147483648 gives none.
    if (!v || *v < std::numeric_limits<int32_t>::min() || *v > std::numeric_limits<int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<int32_t>(*v);
}

Field<std::string> optionalString(const Json& object, const char* key) {
    auto it = object.find(key);
    // A missing or null field is valid and has no value.
    if (it == object.end() || it->is_null()) {
        return {};
    }
    if (!it->is_string()) {
        return {false, std::nullopt};
    }
    return {true, it->get<std::string>()};
}

Field<Rect> optionalRect(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return {};
    }
    std::optional<Rect> r = rect(*it);
    // A present value that is not a rectangle yields an invalid field with no value.
    return {r.has_value(), r};
}

void putOptional(Json& object, const char* key, const std::optional<std::string>& value) {
    // An absent value leaves the key unwritten rather than writing null.
    if (value) {
        object[key] = *value;
    }
}

}  // namespace ombrix::JsonCoding
