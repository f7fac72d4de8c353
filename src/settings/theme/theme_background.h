// The backdrop of the theme preview and swatches: the desktop picture's region aligned to the top-trailing
// corner of the space offered, or, without a picture, `ThemeWash`, a painted landscape in the light or
// dark colour scheme. Both fill the space they are offered and are hidden from accessibility.
//
// Main thread, as every view.
#pragma once

#include <optional>

#include "settings/theme/theme_wallpaper.h"
#include "ui/view.h"

namespace ombrix {

struct ThemeWash {
    ui::View body() const;
    bool operator==(const ThemeWash&) const = default;
};

struct ThemeBackground {
    std::optional<ThemeWallpaper::Picture> picture;

    ui::View body() const;
    bool operator==(const ThemeBackground&) const = default;
};

}  // namespace ombrix
