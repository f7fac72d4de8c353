// The explicit identity of a view: the id a list gives each row, or the one `.id(...)` sets.
//
// Two views at the same place in a body are the same view, keeping their state, while their ids are
// equal; a new id is a new view. Ids are integers or texts (a key's string form serves for any other
// kind of key); an integer and a text never compare equal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

namespace ombrix::ui {

class ViewId {
public:
    ViewId() = default;
    ViewId(int value) : value_(static_cast<int64_t>(value)) {}
    ViewId(int64_t value) : value_(value) {}
    ViewId(std::string value) : value_(std::move(value)) {}
    ViewId(std::string_view value) : value_(std::string(value)) {}
    ViewId(const char* value) : value_(std::string(value)) {}

    // True for the default value, which identifies nothing.
    bool isNone() const { return std::holds_alternative<std::monostate>(value_); }
    // For messages: the integer or the text in quotes.
    std::string description() const;
    std::size_t hash() const;

    bool operator==(const ViewId&) const = default;

private:
    std::variant<std::monostate, int64_t, std::string> value_;
};

}  // namespace ombrix::ui

template <>
struct std::hash<ombrix::ui::ViewId> {
    std::size_t operator()(const ombrix::ui::ViewId& id) const noexcept { return id.hash(); }
};
