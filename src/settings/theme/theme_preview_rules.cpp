#include "settings/theme/theme_preview_rules.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace ombrix::ThemePreviewRules {

namespace {

// The mock menu bar's height, the gap the panel hangs below it, and the margin it keeps from the sides.
constexpr double kMenuBarHeight = 24;
constexpr double kPanelGap = 6;
constexpr double kSideMargin = 8;

}  // namespace

std::optional<MenuBarAppearance> menuBarAppearance(std::optional<std::string_view> name) {
    if (!name) {
        return std::nullopt;
    }
    std::string lower(*name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower.empty()) {
        return std::nullopt;
    }
    if (lower.find("dark") != std::string::npos) {
        return MenuBarAppearance::dark;
    }
    if (lower.find("aqua") != std::string::npos || lower.find("light") != std::string::npos) {
        return MenuBarAppearance::light;
    }
    return std::nullopt;
}

Point panelOrigin(std::optional<Rect> chevron, Size panelSize, Size previewSize) {
    const double w = previewSize.width;
    const double h = previewSize.height;
    // Only the mark's horizontal centre places the panel; without a chevron it is the bar's right end.
    const double markMidX = chevron ? chevron->midX() : w;
    const double width = std::min(std::max(w - 2 * kSideMargin, 0.0), std::max(panelSize.width, 0.0));
    double x = std::round(markMidX - width / 2);
    x = std::max(x, kSideMargin);
    x = std::min(x, w - kSideMargin - width);
    const double top = std::floor(h - kMenuBarHeight - kPanelGap);
    return Point{x, h - top};
}

bool defaultsFlag(const std::optional<PropertyListValue>& value) {
    if (!value) {
        return false;
    }
    if (std::optional<bool> flag = value->asBool()) {
        return *flag;
    }
    if (std::optional<int64_t> number = value->asInteger()) {
        return *number == 1;
    }
    if (std::optional<double> real = value->asReal(); real && std::isfinite(*real)) {
        return std::trunc(*real) == 1;
    }
    return false;
}

}  // namespace ombrix::ThemePreviewRules
