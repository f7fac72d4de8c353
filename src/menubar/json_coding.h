// The JSON forms the menu bar values share: a rectangle in the platform's standard form,
// [[x, y], [width, height]], and the lenient reading of optional fields (missing or null is absent, any
// other kind is an error). Pure functions, any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "runtime/geometry.h"
#include "runtime/json.h"

namespace ombrix::JsonCoding {

Json rect(const Rect& r);
// None unless `json` is two arrays of two numbers each.
std::optional<Rect> rect(const Json& json);

// A whole number that fits in 32 or 64 signed bits; none for anything else (reals included).
std::optional<int32_t> int32(const Json& json);
std::optional<int64_t> int64(const Json& json);

// An optional field of an object: no value when the field is missing or null; `valid` false when it is
// there with another kind than asked for.
template <typename T>
struct Field {
    bool valid = true;
    std::optional<T> value;
};
Field<std::string> optionalString(const Json& object, const char* key);
Field<Rect> optionalRect(const Json& object, const char* key);

// Writes `value` under `key` when present.
void putOptional(Json& object, const char* key, const std::optional<std::string>& value);

}  // namespace ombrix::JsonCoding
