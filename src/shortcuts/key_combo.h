// KeyCombo: one global key combination, a macOS virtual key code with Carbon modifier bits.
//
// Equality and hashing use both fields exactly. Where a combination must be compared by meaning (read
// back from the system, typed by the person), compare the key code exactly and the modifiers under
// `shortcutModifierMask`. A stored shortcut of the panel document has the same two fields and converts
// field by field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "config/shortcut_choice.h"
#include "runtime/json.h"

namespace ombrix {

namespace CarbonModifier {
inline constexpr uint32_t command = 0x100;
inline constexpr uint32_t shift = 0x200;
inline constexpr uint32_t option = 0x800;
inline constexpr uint32_t control = 0x1000;
}  // namespace CarbonModifier

// The four modifier bits a shortcut means: ⌘ ⇧ ⌥ ⌃.
inline constexpr uint32_t shortcutModifierMask = 0x1B00;

struct KeyCombo {
    uint32_t keyCode = 0;
    uint32_t modifiers = 0;

    bool operator==(const KeyCombo&) const = default;

    static KeyCombo from(const StoredShortcut& stored) { return {stored.keyCode, stored.modifiers}; }
    StoredShortcut stored() const { return {keyCode, modifiers}; }

    // {"keyCode": 4, "modifiers": 6400}
    Json toJson() const;
    // None unless both keys hold whole numbers in the unsigned 32-bit range.
    static std::optional<KeyCombo> fromJson(const Json& json);
};

// ⌃⌥⌘H: shows every icon and pauses hiding, registered from launch on.
inline constexpr KeyCombo showAllCombo{4, 0x1900};
// ⌃⌥⌘D: the panel's shortcut unless the person chose another.
inline constexpr KeyCombo standardPanelCombo{2, 0x1900};

}  // namespace ombrix

template <>
struct std::hash<ombrix::KeyCombo> {
    std::size_t operator()(const ombrix::KeyCombo& combo) const noexcept {
        return std::hash<uint64_t>{}((static_cast<uint64_t>(combo.keyCode) << 32) | combo.modifiers);
    }
};
