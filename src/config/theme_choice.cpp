/*
 * Cleans a theme choice of non-finite numbers and neutral adjustments, and hashes the theme
 * values. cleaned() copies the choice and runs each present field through a small helper: colours
 * through RGBAColor::finite, freeform points through finitePoints, and lone numbers through
 * finiteOrAbsent. isNeutral then decides which cleaned adjustments to drop. Each hash covers every
 * field that the type's operator== compares.
 */
#include "config/theme_choice.h"

#include <cmath>

#include "runtime/value_hash.h"

namespace ombrix {

namespace {

constexpr const char* kTintedGlassStyle = "tinted";

// True for absent, 0 and -0, since -0 == 0; a NaN compares unequal and so counts as tuned.
bool absentOrZero(const std::optional<double>& value) {
    return !value || *value == 0.0;
}

// An absent value stays absent; NaN and either infinity become absent.
std::optional<double> finiteOrAbsent(const std::optional<double>& value) {
    if (value && !std::isfinite(*value)) {
        return std::nullopt;
    }
    return value;
}

// Drops colours that cannot be read and keeps the rest in order; if every colour is dropped the
// list stays present but empty, not absent.
std::vector<RGBAColor> finiteColors(const std::vector<RGBAColor>& colors) {
    std::vector<RGBAColor> result;
    result.reserve(colors.size());
    for (const RGBAColor& color : colors) {
        if (auto finite = color.finite()) {
            result.push_back(*finite);
        }
    }
    return result;
}

std::vector<FreeformPoint> finitePoints(const std::vector<FreeformPoint>& points) {
    std::vector<FreeformPoint> result;
    result.reserve(points.size());
    // Each point is a copy, so repairing its coordinates leaves the input untouched.
    for (FreeformPoint point : points) {
        auto color = point.color.finite();
        if (!color) {
            continue;
        }
        point.color = *color;
        if (!std::isfinite(point.x)) {
            point.x = FreeformPoint::kDefaultPosition;
        }
        if (!std::isfinite(point.y)) {
            point.y = FreeformPoint::kDefaultPosition;
        }
        result.push_back(point);
    }
    return result;
}

}  // namespace

bool ThemeAdjustment::isNeutral() const {
    // An absent glass style compares unequal to "tinted", so it counts as neutral.
    return absentOrZero(strengthOffset) && absentOrZero(frost) && absentOrZero(tint) &&
           glassStyle != kTintedGlassStyle;
}

ThemeChoice ThemeChoice::cleaned() const {
    ThemeChoice result = *this;
    if (result.tint) {
        result.tint = result.tint->finite();
    }
    if (result.gradient) {
        result.gradient = finiteColors(*result.gradient);
    }
    result.glassOpacity = finiteOrAbsent(result.glassOpacity);
    if (result.freeform) {
        result.freeform = finitePoints(*result.freeform);
    }
    if (result.customOpacities) {
        // A single non-finite opacity discards the whole list, e.g. {0.2, NaN, 1} becomes absent.
        for (double opacity : *result.customOpacities) {
            if (!std::isfinite(opacity)) {
                result.customOpacities.reset();
                break;
            }
        }
    }
    if (result.adjustments) {
        std::map<std::string, ThemeAdjustment> kept;
        // Numbers are cleaned before the neutrality test, so {frost: NaN, tint: 0} becomes {tint:
        // 0}, which is neutral and is dropped.
        for (auto [preset, adjustment] : *result.adjustments) {
            adjustment.strengthOffset = finiteOrAbsent(adjustment.strengthOffset);
            adjustment.frost = finiteOrAbsent(adjustment.frost);
            adjustment.tint = finiteOrAbsent(adjustment.tint);
            if (!adjustment.isNeutral()) {
                kept.emplace(preset, adjustment);
            }
        }
        if (kept.empty()) {
            result.adjustments.reset();
        } else {
            result.adjustments = std::move(kept);
        }
    }
    return result;
}

}  // namespace ombrix

std::size_t std::hash<ombrix::ThemeAdjustment>::operator()(const ombrix::ThemeAdjustment& a) const noexcept {
    return ombrix::ValueHash::all(a.strengthOffset, a.frost, a.glassStyle, a.tint);
}

std::size_t std::hash<ombrix::FreeformPoint>::operator()(const ombrix::FreeformPoint& p) const noexcept {
    return ombrix::ValueHash::all(p.color, p.x, p.y);
}

std::size_t std::hash<ombrix::ThemeChoice>::operator()(const ombrix::ThemeChoice& c) const noexcept {
    return ombrix::ValueHash::all(c.preset, c.tint, c.gradient, c.glassOpacity, c.adjustments,
                                  c.customTintStyle, c.freeform, c.blendSpread, c.customOpacities);
}
