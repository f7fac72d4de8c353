// Property-list values: what user defaults hold, and their JSON form in the defaults files.
//
// A value is one of eight kinds; bool and integer stay distinct (a stored `true` is not the integer 1).
// Values compare by kind and content as they are stored, so an integer 1 differs from a real 1.0, every
// NaN equals every other (all are written "nan") and -0.0 differs from 0.0.
//
// JSON form (`toJson`, `propertyListFromJson`):
//   bool -> true/false; integer -> a JSON integer; real -> a JSON number that always has a fraction or
//   an exponent (1.0 is written "1.0", so it reads back as a real); string -> string; array -> array;
//   dictionary -> object with its keys sorted.
//   data -> {"$data": "<base64 of the bytes>"}
//   date -> {"$date": <seconds since 2001-01-01 00:00:00 UTC, as a JSON number>}: the whole microseconds
//           of the date, written as the double nearest them, so a stored date reads back exactly to what
//           was written and writes again the same number. Stored dates run from 1715 to 2262; a date
//           outside is written at the nearest end, and a number outside (or one that is not finite)
//           reads as a malformed payload does.
//   a real that JSON cannot hold (NaN, +-infinity) -> {"$real": "nan" | "inf" | "-inf"}
//   a dictionary whose only key is one of "$data", "$date", "$real", "$dictionary" ->
//           {"$dictionary": {...}}, so it is never read back as a tagged value.
// Reading is lenient: JSON null gives none (inside an array or object the entry is dropped); an object
// that looks tagged but whose payload is malformed (bad base64, a date that is not a number) reads as an
// ordinary dictionary; an unsigned integer beyond the 64-bit signed range reads as a real; arrays and
// dictionaries nested deeper than 255 levels are dropped as null is, since writing can double the
// nesting ("$dictionary") and what is read must read back once written.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "runtime/clock.h"

namespace ombrix {

using Data = std::vector<uint8_t>;

class PropertyListValue;
using PropertyListArray = std::vector<PropertyListValue>;
using PropertyListDictionary = std::map<std::string, PropertyListValue>;

class PropertyListValue {
public:
    using Storage = std::variant<bool, int64_t, double, std::string, Data, Date, PropertyListArray,
                                 PropertyListDictionary>;

    PropertyListValue() : storage_(false) {}
    PropertyListValue(bool v) : storage_(v) {}
    PropertyListValue(int v) : storage_(static_cast<int64_t>(v)) {}
    PropertyListValue(int64_t v) : storage_(v) {}
    PropertyListValue(double v) : storage_(v) {}
    PropertyListValue(const char* v) : storage_(std::string(v)) {}
    PropertyListValue(std::string v) : storage_(std::move(v)) {}
    PropertyListValue(Data v) : storage_(std::move(v)) {}
    PropertyListValue(Date v) : storage_(v) {}
    PropertyListValue(PropertyListArray v) : storage_(std::move(v)) {}
    PropertyListValue(PropertyListDictionary v) : storage_(std::move(v)) {}

    const Storage& storage() const { return storage_; }

    // Typed views: a value of another kind gives none. `asReal` also accepts an integer.
    std::optional<bool> asBool() const;
    std::optional<int64_t> asInteger() const;
    std::optional<double> asReal() const;
    std::optional<std::string> asString() const;
    std::optional<Data> asData() const;
    std::optional<Date> asDate() const;
    std::optional<PropertyListArray> asArray() const;
    std::optional<PropertyListDictionary> asDictionary() const;

    bool operator==(const PropertyListValue& other) const;

private:
    Storage storage_;
};

// The value as it reads back from its JSON form: dates on their stored microsecond, within the stored
// range; everything else as it is.
PropertyListValue storedForm(const PropertyListValue& value);

nlohmann::json toJson(const PropertyListValue& value);
std::optional<PropertyListValue> propertyListFromJson(const nlohmann::json& json);

}  // namespace ombrix
