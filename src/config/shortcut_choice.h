// The global shortcut that opens the panel for a group.
//
// Stored flat as one object: {"kind": "standard"}, {"kind": "none"}, or {"kind": "custom", "keyCode": 2,
// "modifiers": 6400}. Reading never fails: anything that is not a readable "none" or "custom" is the
// standard shortcut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "config/stored_enum.h"

namespace ombrix {

// A shortcut the person recorded: a key code and a Carbon modifier mask.
struct StoredShortcut {
    uint32_t keyCode = 0;
    uint32_t modifiers = 0;

    bool operator==(const StoredShortcut&) const = default;
};

struct ShortcutChoice {
    enum class Kind { standard, none, custom };

    Kind kind = Kind::standard;
    // Present exactly when `kind` is `custom`.
    std::optional<StoredShortcut> shortcut;

    static ShortcutChoice standard() { return {}; }
    static ShortcutChoice none() { return {Kind::none, std::nullopt}; }
    static ShortcutChoice custom(StoredShortcut recorded) { return {Kind::custom, recorded}; }

    bool operator==(const ShortcutChoice&) const = default;
};

template <>
struct StoredEnum<ShortcutChoice::Kind> {
    using K = ShortcutChoice::Kind;
    static constexpr std::array<std::pair<K, std::string_view>, 3> cases{{
        {K::standard, "standard"},
        {K::none, "none"},
        {K::custom, "custom"},
    }};
};

}  // namespace ombrix

template <>
struct std::hash<ombrix::StoredShortcut> {
    std::size_t operator()(const ombrix::StoredShortcut& shortcut) const noexcept;
};
template <>
struct std::hash<ombrix::ShortcutChoice> {
    std::size_t operator()(const ombrix::ShortcutChoice& choice) const noexcept;
};
