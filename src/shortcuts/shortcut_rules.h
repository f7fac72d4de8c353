// Shortcut rules: which combinations macOS itself has taken, which of the program's own shortcuts a
// combination is, and the verdict on a combination the person has just typed as a new global shortcut.
//
// Combinations are compared by meaning: the key code exactly, the modifiers under
// `shortcutModifierMask` (⌘ ⇧ ⌥ ⌃), so a combination read back with Caps Lock or Fn bits set is still
// the same shortcut. Pure functions, except `readSystemShortcuts`, which asks the system (main thread).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "config/shortcut_choice.h"
#include "platform/symbolic_hot_keys.h"
#include "runtime/property_list.h"
#include "shortcuts/key_combo.h"

namespace ombrix {

struct ShortcutVerdict {
    enum class Kind {
        accepted,
        // The key is a modifier key itself: ignored without a word.
        modifierOnly,
        // Lacks the modifiers a global shortcut needs.
        needsModifiers,
        // Exactly ⇧⌘, which apps use for their own menu commands.
        appCommand,
        // macOS has an enabled shortcut of its own with this combination.
        takenBySystem,
        // One of the program's own fixed combinations, by its localised name.
        reserved,
    };

    Kind kind = Kind::accepted;
    std::string name;  // `reserved` only

    static ShortcutVerdict of(Kind kind) { return {kind, {}}; }
    static ShortcutVerdict reservedFor(std::string name) { return {Kind::reserved, std::move(name)}; }

    bool operator==(const ShortcutVerdict&) const = default;
};

// The program's own shortcuts, by name, in priority order.
using OwnShortcuts = std::vector<std::pair<std::string, StoredShortcut>>;

// ⌃⌥⌘⌫: held back for the program's own use; nothing registers it.
inline constexpr KeyCombo reservedDeleteCombo{51, 0x1900};

// What one symbolic hot key occupies: its key code and masked modifiers; none when it is switched off,
// malformed, or an Fn combination of a character key (which would stand for the bare key).
std::optional<StoredShortcut> systemShortcutCombo(const PropertyListValue& entry);
// Every combination the entries occupy; empty unless `hotKeys` is an array of dictionaries.
std::unordered_set<StoredShortcut> systemShortcutCombos(const PropertyListValue& hotKeys);
// The combinations macOS's enabled symbolic hot keys occupy; empty when the call fails.
std::unordered_set<StoredShortcut> readSystemShortcuts(const SymbolicHotKeys& symbolicHotKeys);

// Whether the key is one of F1 to F20.
bool isFunctionKey(uint32_t keyCode);
// Whether two combinations are the same shortcut.
bool sameShortcut(const StoredShortcut& a, const StoredShortcut& b);
// The name of the first own shortcut that is `combo`, or none.
std::optional<std::string> ownShortcutName(const StoredShortcut& combo, const OwnShortcuts& own);

ShortcutVerdict shortcutVerdict(const KeyCombo& combo, const std::unordered_set<StoredShortcut>& systemTaken);

}  // namespace ombrix
