// ThemeSwatch: one preset in the Theme section's row: a small picture of the panel as the preset draws
// it (the real themed backdrop with `SwatchTiles` on it, over the desktop picture or, without one, the
// painted landscape), the preset's name under it, and when selected an accent ring and a check-mark
// badge. The whole swatch, name included, is one plain button that runs `action`.
//
// Lengths scale with the side (s = side / 64: tile corner 13·s, mini panel side − 16·s with corner
// 9·s); the badge (14 points, inset 3), the 0.5-point outline, the 2-point ring reaching 5 points out and
// the 11-point name keep their size.
//
// A view value; main thread.
#pragma once

#include <functional>
#include <optional>

#include "config/rgba_color.h"
#include "menubar/os_version_flags.h"
#include "settings/theme/theme_wallpaper.h"
#include "themes/panel_theme.h"
#include "themes/panel_theme_resolved.h"
#include "ui/view.h"

namespace ombrix {

struct ThemeSwatch {
    static constexpr double kReferenceSide = 64;
    static constexpr double kTileCorner = 13;
    static constexpr double kMiniPanelInset = 8;
    static constexpr double kMiniPanelCorner = 9;
    static constexpr double kOutline = 0.5;
    static constexpr double kRingWidth = 2;
    static constexpr double kRingReach = 5;
    static constexpr double kRingCornerExtra = 4;
    static constexpr double kBadge = 14;
    static constexpr double kBadgeInset = 3;
    static constexpr double kCheckSize = 7.5;
    static constexpr double kNameSize = 11;
    static constexpr double kSpacing = 6;
    static constexpr double kTopPadding = 5;

    PanelTheme::Preset preset = PanelTheme::Preset::system;
    PanelTheme::Resolved theme;
    bool isSelected = false;
    // None: the system red.
    std::optional<RGBAColor> dotTint;
    // None: the painted landscape.
    std::optional<ThemeWallpaper::Picture> wallpaper;
    double side = kReferenceSide;
    std::function<void()> action;
    // The mini panel's material follows the Mac's version.
    OSVersionFlags osVersion;

    ui::View body() const;
    // Equal looks draw alike: the action is left out, as the section hands each preset's swatch the same
    // press (choosing that preset), so a swatch whose look did not change keeps its body.
    bool operator==(const ThemeSwatch& other) const {
        return preset == other.preset && theme == other.theme && isSelected == other.isSelected &&
               dotTint == other.dotTint && wallpaper == other.wallpaper && side == other.side &&
               osVersion == other.osVersion;
    }
};

}  // namespace ombrix
