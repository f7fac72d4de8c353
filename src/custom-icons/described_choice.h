// How a Settings row describes an app's picture: by what the row really shows. A choice the picture
// rules did not honour (a symbol this macOS lacks, a stored copy that is gone) is described as the
// picture shown in its place.
//
// It belongs with the name rules every custom-name field shares, but it reads the resolved picture,
// which is made above the configuration. Pure; any thread.
#pragma once

#include <optional>
#include <string>

#include "config/icon_choice.h"
#include "custom-icons/panel_picture_rules.h"

namespace ombrix::PersonaliseNameRules {

// The choice to describe for a stored `kind` and `value` that resolved to `picture`: the app icon is
// described as `appIcon` and the captured glyph as `menuBarIcon`, each keeping the stored value only
// when the stored kind was already that one; a symbol, emoji or image is described as stored.
IconChoice describedChoice(IconChoice::Kind kind, const std::optional<std::string>& value,
                           const PanelPicture& picture);

}  // namespace ombrix::PersonaliseNameRules
