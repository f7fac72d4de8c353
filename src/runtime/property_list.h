// Property-list values: what user defaults hold.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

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

}  // namespace ombrix
