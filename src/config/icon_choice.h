// A picture choice for a group or an app. What each kind draws is the picture rules' business; the
// document only stores the kind and the text the kind needs.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "config/stored_enum.h"

namespace ombrix {

struct IconChoice {
    enum class Kind { automatic, menuBarIcon, appIcon, builtIn, symbol, emoji, image };

    Kind kind = Kind::automatic;
    // The symbol name, emoji text or stored image file name that the kind needs.
    std::optional<std::string> value;

    bool operator==(const IconChoice&) const = default;
};

template <>
struct StoredEnum<IconChoice::Kind> {
    using K = IconChoice::Kind;
    static constexpr std::array<std::pair<K, std::string_view>, 7> cases{{
        {K::automatic, "automatic"},
        {K::menuBarIcon, "menuBarIcon"},
        {K::appIcon, "appIcon"},
        {K::builtIn, "builtIn"},
        {K::symbol, "symbol"},
        {K::emoji, "emoji"},
        {K::image, "image"},
    }};
};

}  // namespace ombrix

template <>
struct std::hash<ombrix::IconChoice> {
    std::size_t operator()(const ombrix::IconChoice& choice) const noexcept;
};
