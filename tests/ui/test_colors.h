// The plain colours the view tests draw with and look for in the pixels.
#pragma once

#include "render/color.h"

namespace ombrix::ui {

inline const render::Color kRed{1, 0, 0, 1};
inline const render::Color kBlue{0, 0, 1, 1};

}  // namespace ombrix::ui
