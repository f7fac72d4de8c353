// ColourNames: the spoken name of a colour, for VoiceOver to read a colour well or a Blend point by.
//
// The platform offers no colour names here, so a colour takes the name of the nearest of a fixed table
// of plain colours ("purple", "dark blue", ...), nearest by the distance of their CIE L*a*b* values,
// which follows what the eye tells apart better than the sRGB numbers do. Opacity is not named. The
// names come from the string catalog in the current language.
//
// Pure functions of the catalog; any thread.
#pragma once

#include <string>

#include "config/rgba_color.h"

namespace ombrix::ColourNames {

std::string spokenName(const RGBAColor& colour);

}  // namespace ombrix::ColourNames
