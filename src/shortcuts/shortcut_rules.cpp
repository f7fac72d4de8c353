/*
 * Reads the system's symbolic hot keys into a set of masked combinations, and judges a typed
 * combination against that set, two fixed program combinations and modifier rules. Property-list
 * entries go through unsigned32 and numberTruth, so integers, whole reals and Booleans are
 * accepted alike, and anything else drops the entry. shortcutVerdict applies its checks in a fixed
 * order, so the earliest match wins: a modifier key, the reserved combinations, a system-taken
 * combination, the function-key rules, then the ordinary-key rules.
 */
#include "shortcuts/shortcut_rules.h"

#include <algorithm>
#include <array>
#include <limits>

#include "runtime/main_thread.h"
#include "runtime/string_catalog.h"
#include "shortcuts/key_names.h"

namespace ombrix {

namespace {

// The Fn bit of a symbolic hot key's modifiers.
constexpr int64_t kFnModifier = 0x20000;
// Key codes of the modifier keys themselves: right ⌘, ⌘, ⇧, Caps Lock, ⌥, ⌃, right ⇧, right ⌥, right ⌃,
// Fn.
constexpr uint32_t kFirstModifierKey = 54;
constexpr uint32_t kLastModifierKey = 63;

// F1 to F12, then F13 to F20.
constexpr std::array<uint32_t, 12> kLowerFunctionKeys{122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111};
constexpr std::array<uint32_t, 8> kUpperFunctionKeys{105, 107, 113, 106, 64, 79, 80, 90};

template <size_t N>
bool isAmong(uint32_t keyCode, const std::array<uint32_t, N>& keys) {
    return std::find(keys.begin(), keys.end(), keyCode) != keys.end();
}

// A number of the list, whole, within the unsigned 32-bit range.
std::optional<uint32_t> unsigned32(const PropertyListValue& value) {
    // An integer is taken as it is; a real is taken only when it round-trips through int64
    // unchanged, so 3.0 gives 3 while 3.5 gives none.
    std::optional<int64_t> number = value.asInteger();
    if (!number) {
        const std::optional<double> real = value.asReal();
        if (!real || *real != static_cast<double>(static_cast<int64_t>(*real))) {
            return std::nullopt;
        }
        number = static_cast<int64_t>(*real);
    }
    // Negative values and values above the uint32 range give none rather than wrapping.
    if (*number < 0 || *number > static_cast<int64_t>(std::numeric_limits<uint32_t>::max())) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(*number);
}

// A number's Boolean value: a Boolean as it is, a number true unless zero.
std::optional<bool> numberTruth(const PropertyListValue& value) {
    // A Boolean is checked first; otherwise any non-zero number, such as 2 or 0.5, is true and 0
    // is false.
    if (const std::optional<bool> flag = value.asBool()) {
        return flag;
    }
    if (const std::optional<double> number = value.asReal()) {
        return *number != 0;
    }
    return std::nullopt;
}

}  // namespace

std::optional<StoredShortcut> systemShortcutCombo(const PropertyListValue& entry) {
    const std::optional<PropertyListDictionary> fields = entry.asDictionary();
    if (!fields) {
        return std::nullopt;
    }
    const auto enabled = fields->find(SymbolicHotKeys::kEnabledKey);
    const auto code = fields->find(SymbolicHotKeys::kCodeKey);
    const auto modifiers = fields->find(SymbolicHotKeys::kModifiersKey);
    // An entry missing any of the three fields is skipped, not guessed.
    if (enabled == fields->end() || code == fields->end() || modifiers == fields->end()) {
        return std::nullopt;
    }
    const std::optional<bool> isEnabled = numberTruth(enabled->second);
    const std::optional<uint32_t> keyCode = unsigned32(code->second);
    const std::optional<uint32_t> modifierBits = unsigned32(modifiers->second);
    // A disabled hot key occupies nothing, so its combination stays free to record.
    if (!isEnabled || !*isEnabled || !keyCode || !modifierBits) {
        return std::nullopt;
    }
    // Without its Fn bit a character key's combination would stand for the bare key.
    if ((*modifierBits & kFnModifier) && ansiKeyNames().contains(*keyCode)) {
        return std::nullopt;
    }
    // The stored modifiers are masked because shortcutVerdict also masks the typed combination
    // before its lookup, so Caps Lock or Fn bits never prevent a match.
    return StoredShortcut{*keyCode, *modifierBits & shortcutModifierMask};
}

std::unordered_set<StoredShortcut> systemShortcutCombos(const PropertyListValue& hotKeys) {
    const std::optional<PropertyListArray> entries = hotKeys.asArray();
    if (!entries) {
        return {};
    }
    std::unordered_set<StoredShortcut> taken;
    for (const PropertyListValue& entry : *entries) {
        // A single non-dictionary entry empties the whole result, while dictionaries that yield no
        // combination are only skipped.
        if (!entry.asDictionary()) {
            return {};
        }
        if (const std::optional<StoredShortcut> combo = systemShortcutCombo(entry)) {
            taken.insert(*combo);
        }
    }
    return taken;
}

std::unordered_set<StoredShortcut> readSystemShortcuts(const SymbolicHotKeys& symbolicHotKeys) {
    OMBRIX_ASSERT_MAIN_THREAD();
    const SymbolicHotKeysResult result = symbolicHotKeys.copySymbolicHotKeys();
    // A non-zero status or a missing list gives an empty set, so no combination is refused as
    // system-taken.
    if (result.status != 0 || !result.hotKeys) {
        return {};
    }
    return systemShortcutCombos(*result.hotKeys);
}

bool isFunctionKey(uint32_t keyCode) {
    return isAmong(keyCode, kLowerFunctionKeys) || isAmong(keyCode, kUpperFunctionKeys);
}

bool sameShortcut(const StoredShortcut& a, const StoredShortcut& b) {
    return a.keyCode == b.keyCode &&
           (a.modifiers & shortcutModifierMask) == (b.modifiers & shortcutModifierMask);
}

std::optional<std::string> ownShortcutName(const StoredShortcut& combo, const OwnShortcuts& own) {
    for (const auto& [name, shortcut] : own) {
        // The list is searched in order, so when two names share a combination the earlier one is
        // returned.
        if (sameShortcut(shortcut, combo)) {
            return name;
        }
    }
    return std::nullopt;
}

ShortcutVerdict shortcutVerdict(const KeyCombo& combo,
                                const std::unordered_set<StoredShortcut>& systemTaken) {
    using Kind = ShortcutVerdict::Kind;
    const uint32_t masked = combo.modifiers & shortcutModifierMask;
    // Key codes 54 to 63 are the modifier keys themselves; a press of one is ignored before any
    // other rule.
    if (combo.keyCode >= kFirstModifierKey && combo.keyCode <= kLastModifierKey) {
        return ShortcutVerdict::of(Kind::modifierOnly);
    }
    // The program's two fixed combinations are checked before the system's, so they are reported
    // by name even if macOS also uses them.
    if (combo.keyCode == reservedDeleteCombo.keyCode && masked == reservedDeleteCombo.modifiers) {
        return ShortcutVerdict::reservedFor(localized("Reserved"));
    }
    if (combo.keyCode == showAllCombo.keyCode && masked == showAllCombo.modifiers) {
        return ShortcutVerdict::reservedFor(localized("Show All Icons"));
    }
    if (systemTaken.contains(StoredShortcut{combo.keyCode, masked})) {
        return ShortcutVerdict::of(Kind::takenBySystem);
    }
    const bool lowerFunctionKey = isAmong(combo.keyCode, kLowerFunctionKeys);
    // Function keys follow their own rules: ⇧⌘ with a function key is accepted here and never
    // reaches the appCommand check, and F13 to F20 are accepted alone while F1 to F12 are not.
    if (isFunctionKey(combo.keyCode)) {
        // ⌥ (and ⌥⇧) with a function key type characters in some apps; F1 to F12 alone are the Mac's.
        if (masked == CarbonModifier::option || masked == (CarbonModifier::option | CarbonModifier::shift) ||
            (masked == 0 && lowerFunctionKey)) {
            return ShortcutVerdict::of(Kind::needsModifiers);
        }
        return ShortcutVerdict::of(Kind::accepted);
    }
    // An ordinary key needs ⌘ or ⌃ plus at least one more modifier: ⌥K, ⌘K and ⌃K need modifiers,
    // while ⌃⌥K passes.
    if ((masked & (CarbonModifier::command | CarbonModifier::control)) == 0 ||
        masked == CarbonModifier::command || masked == CarbonModifier::control) {
        return ShortcutVerdict::of(Kind::needsModifiers);
    }
    // Exactly ⇧⌘ on an ordinary key is refused as an app command; ⇧⌃ or ⇧⌥⌘ pass.
    if (masked == (CarbonModifier::shift | CarbonModifier::command)) {
        return ShortcutVerdict::of(Kind::appCommand);
    }
    return ShortcutVerdict::of(Kind::accepted);
}

}  // namespace ombrix
