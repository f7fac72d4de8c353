// Layout and appearance decisions of the theme preview, as pure functions: whether its mock menu bar is
// light or dark, where the mock panel hangs, and how a user-defaults flag reads. Any thread.
#pragma once

#include <optional>
#include <string_view>

#include "runtime/geometry.h"
#include "runtime/property_list.h"

namespace ombrix::ThemePreviewRules {

enum class MenuBarAppearance { light, dark };

// The menu bar's look from an appearance's name ("NSAppearanceNameDarkAqua", ...); none for a name that
// says neither.
std::optional<MenuBarAppearance> menuBarAppearance(std::optional<std::string_view> name);

// The top-left corner of the mock panel in the preview, from the preview's top-left corner: under the
// chevron's mark when there is one (its frame from the preview's top-left), else under the bar's right
// end; kept 8 points inside both sides.
Point panelOrigin(std::optional<Rect> chevron, Size panelSize, Size previewSize);

// A Bool as itself, a number true exactly when it is 1, anything else false.
bool defaultsFlag(const std::optional<PropertyListValue>& value);

}  // namespace ombrix::ThemePreviewRules
