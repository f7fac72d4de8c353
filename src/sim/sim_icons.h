// The icons the simulated Finder draws: each app bundle's own icon, a rounded tile in a colour taken
// from the bundle's identifier (the same identifier always gives the same picture, different ones
// almost always differ), the generic icon of a plain file, and the generic application icon. Pure
// drawing; any thread.
#pragma once

#include <string>

#include "render/color.h"
#include "runtime/image.h"

namespace ombrix::SimIcons {

// The icons' size in points, as the Finder hands out icons of files.
inline constexpr double kSide = 32;
inline constexpr double kScale = 2;

// The tile colour of an app whose bundle has this identifier (or path, when it has none).
render::Color appTileColor(const std::string& key);
Image appIcon(const std::string& key);
Image genericFileIcon();
Image genericApplicationIcon();

}  // namespace ombrix::SimIcons
