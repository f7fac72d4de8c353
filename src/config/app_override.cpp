/*
 * Normalises an app override before it is kept, and hashes badge settings field by field.
 */
#include "config/app_override.h"

#include "config/personalise_name_rules.h"
#include "runtime/value_hash.h"

namespace ombrix {

std::optional<AppOverride> AppOverride::normalized() const {
    // Works on a copy. The badge is tested for emptiness only after its colour is made finite, and
    // the result is none once label, icon and badge are all absent.
    AppOverride result = *this;
    if (result.label) {
        result.label = PersonaliseNameRules::clean(*result.label);
    }
    if (result.icon && result.icon->kind == IconChoice::Kind::automatic) {
        result.icon.reset();
    }
    if (result.badge) {
        if (result.badge->color) {
            result.badge->color = result.badge->color->finite();
        }
        if (result.badge->isEmpty()) {
            result.badge.reset();
        }
    }
    if (!result.label && !result.icon && !result.badge) {
        return std::nullopt;
    }
    return result;
}

}  // namespace ombrix

// Hashes the four fields that defaulted equality compares, so equal badges hash equally.
std::size_t std::hash<ombrix::BadgeSetting>::operator()(const ombrix::BadgeSetting& b) const noexcept {
    return ombrix::ValueHash::all(b.showsDot, b.color, b.reaction, b.revealSeconds);
}
