/*
 * Hashes both shortcut types from exactly the fields operator== compares, so equal values hash
 * alike.
 */
#include "config/shortcut_choice.h"

#include "runtime/value_hash.h"

std::size_t std::hash<ombrix::StoredShortcut>::operator()(const ombrix::StoredShortcut& s) const noexcept {
    return ombrix::ValueHash::all(s.keyCode, s.modifiers);
}

std::size_t std::hash<ombrix::ShortcutChoice>::operator()(const ombrix::ShortcutChoice& c) const noexcept {
    return ombrix::ValueHash::all(c.kind, c.shortcut);
}
