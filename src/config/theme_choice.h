// The stored panel theme: which preset, the person's tuning per preset and the Custom theme's colours.
//
// The panel themes turn a `ThemeChoice` into what the panel draws; here it is only a stored value. The
// preset, tint style and blend spread are kept as the strings that were stored, so a name this version
// does not know survives a load and a save unchanged.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/rgba_color.h"

namespace ombrix {

// The person's tuning of one preset; every field may be absent.
struct ThemeAdjustment {
    std::optional<double> strengthOffset;
    std::optional<double> frost;
    // Only "tinted" counts; any other text leaves the preset's glass as it is.
    std::optional<std::string> glassStyle;
    std::optional<double> tint;

    bool operator==(const ThemeAdjustment&) const = default;

    // Nothing tuned: each number absent or zero (-0 included; a NaN is not zero) and the glass style not
    // exactly "tinted". A neutral adjustment is never kept in a document.
    bool isNeutral() const;
};

// One colour point of a freeform blend, placed in the unit square.
struct FreeformPoint {
    static constexpr double kDefaultPosition = 0.5;

    RGBAColor color;
    double x = kDefaultPosition;
    double y = kDefaultPosition;

    bool operator==(const FreeformPoint&) const = default;
};

struct ThemeChoice {
    // The stored name of the preset that follows the system's look, which stands for "no theme".
    static constexpr std::string_view kSystemPreset = "system";

    // Stored name of a preset: "system", "clear", "frost", "graphite", "ombrix", "custom".
    std::optional<std::string> preset;
    std::optional<RGBAColor> tint;
    std::optional<std::vector<RGBAColor>> gradient;
    std::optional<double> glassOpacity;
    // Keyed by a preset's stored name.
    std::optional<std::map<std::string, ThemeAdjustment>> adjustments;
    // "colours" or "freeform".
    std::optional<std::string> customTintStyle;
    std::optional<std::vector<FreeformPoint>> freeform;
    // "radial" or "linear".
    std::optional<std::string> blendSpread;
    std::optional<std::vector<double>> customOpacities;

    bool operator==(const ThemeChoice&) const = default;

    // The choice holding only finite numbers and no neutral adjustment, as every document keeps it:
    //  - a colour whose red, green or blue is not finite is dropped (from an array) or becomes absent,
    //    a non-finite alpha becomes 1; a point without a finite colour is dropped, a non-finite x or y
    //    becomes 0.5; a non-finite glass opacity becomes absent; opacities holding a non-finite number
    //    become absent as a whole, as an unreadable stored list would;
    //  - in each adjustment a non-finite number becomes absent, an adjustment then neutral is removed,
    //    and an adjustments map left empty becomes absent.
    ThemeChoice cleaned() const;
};

}  // namespace ombrix

template <>
struct std::hash<ombrix::ThemeAdjustment> {
    std::size_t operator()(const ombrix::ThemeAdjustment& adjustment) const noexcept;
};
template <>
struct std::hash<ombrix::FreeformPoint> {
    std::size_t operator()(const ombrix::FreeformPoint& point) const noexcept;
};
template <>
struct std::hash<ombrix::ThemeChoice> {
    std::size_t operator()(const ombrix::ThemeChoice& choice) const noexcept;
};
