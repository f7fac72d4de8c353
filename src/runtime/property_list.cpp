#include "runtime/property_list.h"

#include <algorithm>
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

// A stored date is a whole number of microseconds since the reference date, written as seconds. Only
// counts a double holds exactly are stored (2^53 microseconds: from 1715 on), so the seconds written are
// the one double nearest the count and read back to that count; and only dates whose nanoseconds since
// 1970 fit a 64-bit count (until 2262). Dates outside are refused when read and written at the nearest
// end of the range.
constexpr int64_t kMicrosecondsPerSecond = 1'000'000;
constexpr int64_t kNanosecondsPerMicrosecond = 1'000;
constexpr int64_t kReferenceOffsetMicroseconds = Date::kReferenceDateOffsetSeconds * kMicrosecondsPerSecond;
constexpr int64_t kEarliestDateMicroseconds = -(int64_t{1} << 53);
constexpr int64_t kLatestDateMicroseconds =
    std::numeric_limits<int64_t>::max() / kNanosecondsPerMicrosecond - kReferenceOffsetMicroseconds;

// The stored count of a date: its microseconds since the reference date, rounded half away from zero,
// within the stored range.
int64_t storedMicroseconds(Date date) {
    const int64_t nanoseconds = date.sinceEpoch.count();
    int64_t micros = nanoseconds / kNanosecondsPerMicrosecond;
    const int64_t rest = nanoseconds % kNanosecondsPerMicrosecond;
    if (rest >= kNanosecondsPerMicrosecond / 2) {
        ++micros;
    } else if (rest <= -kNanosecondsPerMicrosecond / 2) {
        --micros;
    }
    return std::clamp(micros - kReferenceOffsetMicroseconds, kEarliestDateMicroseconds,
                      kLatestDateMicroseconds);
}

Date dateFromStoredMicroseconds(int64_t micros) {
    return Date{std::chrono::microseconds(micros + kReferenceOffsetMicroseconds)};
}

// The seconds of a stored count: the double nearest it (one correctly rounded division of exact values).
double storedSeconds(int64_t micros) {
    return static_cast<double>(micros) / static_cast<double>(kMicrosecondsPerSecond);
}

// The count nearest `secondsSinceReference`, or none when it is not finite or outside the stored range.
// The whole seconds and the fraction are taken apart first: both are exact, so the only rounding is the
// fraction's microseconds (off by far less than one), and the seconds a count was written as read back
// to that count.
std::optional<Date> dateFromSeconds(double secondsSinceReference) {
    constexpr double kEarliestSeconds =
        static_cast<double>(kEarliestDateMicroseconds / kMicrosecondsPerSecond) - 1.0;
    constexpr double kLatestSeconds =
        static_cast<double>(kLatestDateMicroseconds / kMicrosecondsPerSecond) + 1.0;
    if (!std::isfinite(secondsSinceReference) || secondsSinceReference < kEarliestSeconds ||
        secondsSinceReference > kLatestSeconds) {
        return std::nullopt;
    }
    const double whole = std::trunc(secondsSinceReference);
    const double fraction = secondsSinceReference - whole;
    const int64_t micros = static_cast<int64_t>(whole) * kMicrosecondsPerSecond +
                           std::llround(fraction * static_cast<double>(kMicrosecondsPerSecond));
    if (micros < kEarliestDateMicroseconds || micros > kLatestDateMicroseconds) {
        return std::nullopt;
    }
    return dateFromStoredMicroseconds(micros);
}

// Stored forms compare as stored: every NaN is written "nan", so NaNs are equal, and -0.0 and 0.0 are
// written differently, so they differ.
bool sameStoredReal(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) {
        return std::isnan(a) && std::isnan(b);
    }
    return a == b && std::signbit(a) == std::signbit(b);
}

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

// A written dictionary may take two levels (one more for the "$dictionary" wrapper) and a tagged value
// one, so containers read deeper than this are dropped: what is read can always be written and read
// back within the nesting a JSON file may have.
constexpr std::size_t kMaxReadDepth = kMaxJsonDepth / 2 - 1;

std::optional<PropertyListValue> fromJson(const Json& json, std::size_t depth);

PropertyListDictionary dictionaryFromJsonObject(const Json& object, std::size_t depth) {
    PropertyListDictionary dictionary;
    for (const auto& [key, element] : object.items()) {
        if (auto value = fromJson(element, depth)) {
            dictionary.emplace(key, std::move(*value));
        }
    }
    return dictionary;
}

// The value of a one-key object that carries a tag, or none when the object is an ordinary dictionary.
std::optional<PropertyListValue> taggedValue(const Json& object, std::size_t depth) {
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
        return PropertyListValue(dictionaryFromJsonObject(payload, depth));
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
    if (storage_.index() != other.storage_.index()) {
        return false;
    }
    return std::visit(
        [&other](const auto& mine) -> bool {
            using T = std::decay_t<decltype(mine)>;
            const T& theirs = std::get<T>(other.storage_);
            if constexpr (std::is_same_v<T, double>) {
                return sameStoredReal(mine, theirs);
            } else {
                // Arrays and dictionaries compare their elements with this operator.
                return mine == theirs;
            }
        },
        storage_);
}

PropertyListValue storedForm(const PropertyListValue& value) {
    return std::visit(
        [](const auto& v) -> PropertyListValue {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, Date>) {
                return dateFromStoredMicroseconds(storedMicroseconds(v));
            } else if constexpr (std::is_same_v<T, PropertyListArray>) {
                PropertyListArray array;
                array.reserve(v.size());
                for (const auto& element : v) {
                    array.push_back(storedForm(element));
                }
                return array;
            } else if constexpr (std::is_same_v<T, PropertyListDictionary>) {
                PropertyListDictionary dictionary;
                for (const auto& [key, element] : v) {
                    dictionary.emplace_hint(dictionary.end(), key, storedForm(element));
                }
                return dictionary;
            } else {
                return v;
            }
        },
        value.storage());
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
                return Json{{kDateTag, storedSeconds(storedMicroseconds(v))}};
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

namespace {

// `depth`: the containers around `json`.
std::optional<PropertyListValue> fromJson(const Json& json, std::size_t depth) {
    if ((json.is_array() || json.is_object()) && depth >= kMaxReadDepth) {
        return std::nullopt;
    }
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
                if (auto value = fromJson(element, depth + 1)) {
                    array.push_back(std::move(*value));
                }
            }
            return PropertyListValue(std::move(array));
        }
        case Json::value_t::object:
            if (auto tagged = taggedValue(json, depth + 1)) {
                return tagged;
            }
            return PropertyListValue(dictionaryFromJsonObject(json, depth + 1));
        case Json::value_t::null:
        case Json::value_t::discarded:
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

std::optional<PropertyListValue> propertyListFromJson(const Json& json) {
    return fromJson(json, 0);
}

}  // namespace ombrix
