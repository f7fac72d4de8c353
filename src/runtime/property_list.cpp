#include "runtime/property_list.h"

#include <cmath>
#include <limits>
#include <string_view>

#include "runtime/base64.h"
#include "runtime/json.h"

namespace ombrix {

namespace {

constexpr std::string_view kDataTag = "$data";
constexpr std::string_view kDateTag = "$date";
constexpr std::string_view kRealTag = "$real";
constexpr std::string_view kDictionaryTag = "$dictionary";

constexpr std::string_view kNaN = "nan";
constexpr std::string_view kInfinity = "inf";
constexpr std::string_view kNegativeInfinity = "-inf";

// Dates are stored as a double of seconds, which near today holds about a tenth of a microsecond; the
// nanoseconds read back are rounded to whole microseconds so a date keeps the value it was written with.
constexpr double kMicrosecondsPerSecond = 1'000'000.0;
// Beyond this many seconds from the reference date the nanoseconds no longer fit a 64-bit count.
constexpr double kMaxDateSeconds = 9.0e9;

bool isTag(std::string_view key) {
    return key == kDataTag || key == kDateTag || key == kRealTag || key == kDictionaryTag;
}

Json realToJson(double value) {
    if (std::isnan(value)) {
        return Json{{kRealTag, kNaN}};
    }
    if (std::isinf(value)) {
        return Json{{kRealTag, value > 0 ? kInfinity : kNegativeInfinity}};
    }
    return Json(value);
}

Json dictionaryToJson(const PropertyListDictionary& dictionary) {
    Json object = Json::object();
    for (const auto& [key, element] : dictionary) {
        object[key] = toJson(element);
    }
    if (dictionary.size() == 1 && isTag(dictionary.begin()->first)) {
        return Json{{kDictionaryTag, std::move(object)}};
    }
    return object;
}

PropertyListDictionary dictionaryFromJsonObject(const Json& object) {
    PropertyListDictionary dictionary;
    for (const auto& [key, element] : object.items()) {
        if (auto value = propertyListFromJson(element)) {
            dictionary.emplace(key, std::move(*value));
        }
    }
    return dictionary;
}

std::optional<Date> dateFromSeconds(double secondsSinceReference) {
    if (!std::isfinite(secondsSinceReference) || std::fabs(secondsSinceReference) > kMaxDateSeconds) {
        return std::nullopt;
    }
    auto micros = std::llround(secondsSinceReference * kMicrosecondsPerSecond);
    return Date{std::chrono::seconds(Date::kReferenceDateOffsetSeconds) + std::chrono::microseconds(micros)};
}

// The value of a one-key object that carries a tag, or none when the object is an ordinary dictionary.
std::optional<PropertyListValue> taggedValue(const Json& object) {
    if (object.size() != 1) {
        return std::nullopt;
    }
    auto only = object.begin();
    const std::string& key = only.key();
    const Json& payload = only.value();
    if (key == kDataTag && payload.is_string()) {
        if (auto bytes = base64Decode(payload.get_ref<const std::string&>())) {
            return PropertyListValue(std::move(*bytes));
        }
    } else if (key == kDateTag && payload.is_number()) {
        if (auto date = dateFromSeconds(payload.get<double>())) {
            return PropertyListValue(*date);
        }
    } else if (key == kRealTag && payload.is_string()) {
        const auto& text = payload.get_ref<const std::string&>();
        if (text == kNaN) {
            return PropertyListValue(std::numeric_limits<double>::quiet_NaN());
        }
        if (text == kInfinity) {
            return PropertyListValue(std::numeric_limits<double>::infinity());
        }
        if (text == kNegativeInfinity) {
            return PropertyListValue(-std::numeric_limits<double>::infinity());
        }
    } else if (key == kDictionaryTag && payload.is_object()) {
        return PropertyListValue(dictionaryFromJsonObject(payload));
    }
    return std::nullopt;
}

template <typename T>
std::optional<T> get(const PropertyListValue::Storage& storage) {
    if (const T* value = std::get_if<T>(&storage)) {
        return *value;
    }
    return std::nullopt;
}

}  // namespace

std::optional<bool> PropertyListValue::asBool() const {
    return get<bool>(storage_);
}
std::optional<int64_t> PropertyListValue::asInteger() const {
    return get<int64_t>(storage_);
}
std::optional<double> PropertyListValue::asReal() const {
    if (const int64_t* integer = std::get_if<int64_t>(&storage_)) {
        return static_cast<double>(*integer);
    }
    return get<double>(storage_);
}
std::optional<std::string> PropertyListValue::asString() const {
    return get<std::string>(storage_);
}
std::optional<Data> PropertyListValue::asData() const {
    return get<Data>(storage_);
}
std::optional<Date> PropertyListValue::asDate() const {
    return get<Date>(storage_);
}
std::optional<PropertyListArray> PropertyListValue::asArray() const {
    return get<PropertyListArray>(storage_);
}
std::optional<PropertyListDictionary> PropertyListValue::asDictionary() const {
    return get<PropertyListDictionary>(storage_);
}

bool PropertyListValue::operator==(const PropertyListValue& other) const {
    return storage_ == other.storage_;
}

Json toJson(const PropertyListValue& value) {
    return std::visit(
        [](const auto& v) -> Json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, double>) {
                return realToJson(v);
            } else if constexpr (std::is_same_v<T, Data>) {
                return Json{{kDataTag, base64Encode(v)}};
            } else if constexpr (std::is_same_v<T, Date>) {
                return Json{{kDateTag, v.timeIntervalSinceReferenceDate()}};
            } else if constexpr (std::is_same_v<T, PropertyListArray>) {
                Json array = Json::array();
                for (const auto& element : v) {
                    array.push_back(toJson(element));
                }
                return array;
            } else if constexpr (std::is_same_v<T, PropertyListDictionary>) {
                return dictionaryToJson(v);
            } else {
                return Json(v);
            }
        },
        value.storage());
}

std::optional<PropertyListValue> propertyListFromJson(const Json& json) {
    switch (json.type()) {
        case Json::value_t::boolean:
            return PropertyListValue(json.get<bool>());
        case Json::value_t::number_integer:
            return PropertyListValue(json.get<int64_t>());
        case Json::value_t::number_unsigned: {
            auto unsignedValue = json.get<uint64_t>();
            if (unsignedValue <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
                return PropertyListValue(static_cast<int64_t>(unsignedValue));
            }
            return PropertyListValue(static_cast<double>(unsignedValue));
        }
        case Json::value_t::number_float:
            return PropertyListValue(json.get<double>());
        case Json::value_t::string:
            return PropertyListValue(json.get<std::string>());
        case Json::value_t::binary:
            return PropertyListValue(Data(json.get_binary().begin(), json.get_binary().end()));
        case Json::value_t::array: {
            PropertyListArray array;
            array.reserve(json.size());
            for (const auto& element : json) {
                if (auto value = propertyListFromJson(element)) {
                    array.push_back(std::move(*value));
                }
            }
            return PropertyListValue(std::move(array));
        }
        case Json::value_t::object:
            if (auto tagged = taggedValue(json)) {
                return tagged;
            }
            return PropertyListValue(dictionaryFromJsonObject(json));
        case Json::value_t::null:
        case Json::value_t::discarded:
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace ombrix
