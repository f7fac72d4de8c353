// The icons the simulated Finder draws: each app bundle's own icon, a rounded tile in a colour taken
// from the bundle's identifier (the same identifier always gives the same picture, different ones
// almost always differ) bearing the app's symbol or the first letter of its name, the generic icon of
// a plain file, and the generic application icon. Pure drawing; any thread (the letter needs the render
// layer's set-up, see render/render_setup.h).
#pragma once

#include <string>
#include <string_view>

#include "render/color.h"
#include "runtime/image.h"

namespace ombrix::SimIcons {

// The icons' size in points, as the Finder hands out icons of files.
inline constexpr double kSide = 32;
inline constexpr double kScale = 2;

// The tile colour of an app whose bundle has this identifier (or path, when it has none).
render::Color appTileColor(const std::string& key);
// The tile of the app keyed `key`, bearing `symbol` when given, else the first letter of `name`, else a
// plain lighter square.
Image appIcon(const std::string& key, std::string_view name = {}, std::string_view symbol = {});
Image genericFileIcon();
Image genericApplicationIcon();

}  // namespace ombrix::SimIcons
