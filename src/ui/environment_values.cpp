/*
 * Resolves the accent colour from the environment and compares two environments field by field,
 * including the entries set through custom keys.
 */
#include "ui/environment_values.h"

namespace ombrix::ui {

namespace {

constexpr render::Color kLightAccent{0.0, 0.478, 1.0, 1};
constexpr render::Color kDarkAccent{0.039, 0.518, 1.0, 1};

}  // namespace

// An explicit accent colour wins; otherwise the default depends only on `colorScheme`, so a
// contrast setting does not change it.
render::Color EnvironmentValues::resolvedAccentColor() const {
    if (accentColor) {
        return *accentColor;
    }
    return colorScheme == ColorScheme::dark ? kDarkAccent : kLightAccent;
}

// Every built-in field must match, and the custom maps must have the same size, before the entries
// are compared.
bool EnvironmentValues::operator==(const EnvironmentValues& other) const {
    if (colorScheme != other.colorScheme || colorSchemeContrast != other.colorSchemeContrast ||
        accessibilityReduceMotion != other.accessibilityReduceMotion || accentColor != other.accentColor ||
        font != other.font || lineLimit != other.lineLimit || truncationMode != other.truncationMode ||
        minimumScaleFactor != other.minimumScaleFactor ||
        multilineTextAlignment != other.multilineTextAlignment || foregroundStyle != other.foregroundStyle ||
        symbolRenderingMode != other.symbolRenderingMode || displayScale != other.displayScale ||
        isEnabled != other.isEnabled || custom_.size() != other.custom_.size()) {
        return false;
    }
    // Because the sizes already match, finding each of this map's keys in `other` proves that the
    // key sets are identical.
    for (const auto& [key, entry] : custom_) {
        auto it = other.custom_.find(key);
        // Pointer identity is tried before `equals`. This is what lets an entry whose type has no
        // `==` count as equal: its `equals` only accepts the very same object, so it matches only
        // when both maps share that one entry.
        if (it == other.custom_.end() || !(it->second == entry || entry->equals(*it->second))) {
            return false;
        }
    }
    return true;
}

}  // namespace ombrix::ui
