/*
 * Typed accessors over the variants inside `AXValue` and `AXObject`. Each returns the held
 * alternative as an optional, and none when a different alternative is held.
 */
#include "platform/accessibility.h"

namespace ombrix {

std::optional<Point> AXValue::point() const {
    const Point* p = std::get_if<Point>(&storage);
    return p ? std::optional<Point>(*p) : std::nullopt;
}

std::optional<Size> AXValue::size() const {
    const Size* s = std::get_if<Size>(&storage);
    return s ? std::optional<Size>(*s) : std::nullopt;
}

std::optional<Rect> AXValue::rect() const {
    const Rect* r = std::get_if<Rect>(&storage);
    return r ? std::optional<Rect>(*r) : std::nullopt;
}

std::optional<AXError> AXValue::error() const {
    const AXError* e = std::get_if<AXError>(&storage);
    return e ? std::optional<AXError>(*e) : std::nullopt;
}

namespace {

// `get_if` rather than `std::get`: asking for the wrong alternative yields none instead of
// throwing `bad_variant_access`.
template <typename T>
std::optional<T> get(const AXObject::Storage& storage) {
    const T* v = std::get_if<T>(&storage);
    return v ? std::optional<T>(*v) : std::nullopt;
}

}  // namespace

std::optional<std::string> AXObject::asString() const {
    return get<std::string>(storage_);
}
std::optional<bool> AXObject::asBool() const {
    return get<bool>(storage_);
}
std::optional<AXUIElement> AXObject::asElement() const {
    return get<AXUIElement>(storage_);
}
std::optional<AXValue> AXObject::asValue() const {
    return get<AXValue>(storage_);
}
std::optional<AXArray> AXObject::asArray() const {
    return get<AXArray>(storage_);
}

// Integers are widened to double, so callers read both kinds alike. Beyond 2^53 precision is lost:
// 2^53+1 reads back as 2^53.
std::optional<double> AXObject::asNumber() const {
    if (const int64_t* i = std::get_if<int64_t>(&storage_)) {
        return static_cast<double>(*i);
    }
    return get<double>(storage_);
}

// Hands back only the URL's text, with no parsing.
std::optional<std::string> AXObject::asURL() const {
    const URL* u = std::get_if<URL>(&storage_);
    return u ? std::optional<std::string>(u->string) : std::nullopt;
}

bool AXObject::operator==(const AXObject& other) const {
    return storage_ == other.storage_;
}

}  // namespace ombrix
