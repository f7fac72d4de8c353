// Enumerations stored as strings: each stored enumeration lists its cases with their stored strings,
// in declaration order, by specialising `StoredEnum`. A stored string matches only exactly, letter case
// included; a string that names no case gives none, and the reader then takes the field's default.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace ombrix {

// Specialised per enumeration with `static constexpr std::array<std::pair<E, std::string_view>, N> cases`.
template <typename E>
struct StoredEnum;

// Every case in declaration order.
template <typename E>
constexpr auto allCases() {
    constexpr auto& table = StoredEnum<E>::cases;
    std::array<E, table.size()> result{};
    for (std::size_t i = 0; i < table.size(); ++i) {
        result[i] = table[i].first;
    }
    return result;
}

template <typename E>
constexpr std::string_view storedName(E value) {
    for (const auto& [candidate, name] : StoredEnum<E>::cases) {
        if (candidate == value) {
            return name;
        }
    }
    return {};
}

template <typename E>
constexpr std::optional<E> caseNamed(std::string_view name) {
    for (const auto& [candidate, candidateName] : StoredEnum<E>::cases) {
        if (candidateName == name) {
            return candidate;
        }
    }
    return std::nullopt;
}

}  // namespace ombrix
