#include "panel/chevron/chevron_badge_geometry.h"

#include <algorithm>
#include <cmath>

namespace ombrix {

namespace {

constexpr int64_t kLargestShownCount = 99;
constexpr double kTextPadding = 5.8;    // around the count's text inside the pill
constexpr double kPillMinimum = 28;     // a pill never narrower than this
constexpr double kPillExtra = 8;        // added once the text needs more than the minimum
constexpr double kPillExtraAbove = 20;  // ... that is, from this padded text width on
constexpr double kDotSide = 6;
constexpr double kDotInset = 0.5;

double srgbToLinear(double component) {
    return component <= 0.04045 ? component / 12.92 : std::pow((component + 0.055) / 1.055, 2.4);
}

}  // namespace

std::string chevronCountLabel(int64_t count) {
    if (count > kLargestShownCount)
        return "99+";
    return std::to_string(std::max<int64_t>(count, 0));
}

double chevronCountPillSize(double symbolWidth, double widestTextWidth) {
    const double padded = std::round(widestTextWidth + kTextPadding);  // halves away from zero
    const double pill = padded > kPillExtraAbove ? padded + kPillExtra : kPillMinimum;
    return std::max(pill, symbolWidth);
}

bool isLightColour(double red, double green, double blue) {
    const double luminance =
        0.2126 * srgbToLinear(red) + 0.7152 * srgbToLinear(green) + 0.0722 * srgbToLinear(blue);
    return luminance > 0.5;
}

Rect badgeDotRect(bool isFlipped, const Rect& glyph, const Rect& bounds) {
    const double top = isFlipped ? glyph.minY() : glyph.maxY();
    double x = glyph.maxX() - kDotSide / 2;
    double y = top - kDotSide / 2;
    const Rect inside = bounds.insetBy(kDotInset, kDotInset);
    // Clamp the upper bound first so that a space narrower than the dot still gives the inset's origin.
    x = std::max(std::min(x, inside.maxX() - kDotSide), inside.minX());
    y = std::max(std::min(y, inside.maxY() - kDotSide), inside.minY());
    return Rect(x, y, kDotSide, kDotSide);
}

std::vector<Rect> segmentFrames(const std::vector<double>& widths, double height) {
    double total = 0;
    for (double width : widths)
        total += width;
    std::vector<Rect> frames;
    frames.reserve(widths.size());
    double usedFromRight = 0;
    for (double width : widths) {
        usedFromRight += width;
        frames.emplace_back(total - usedFromRight, 0, width, height);
    }
    return frames;
}

std::optional<std::size_t> segmentIndex(const std::vector<double>& widths, double x) {
    const auto frames = segmentFrames(widths, 1);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (x >= frames[i].minX() && x < frames[i].maxX())
            return i;
    }
    return std::nullopt;
}

}  // namespace ombrix
