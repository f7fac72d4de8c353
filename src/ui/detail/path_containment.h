// Internal to the view layer: whether a point lies inside a path, for hit testing shapes.
//
// Curves are flattened into short lines; the inside is decided by the non-zero winding rule, as the
// canvas fills. A point exactly on the outline may fall either way.
#pragma once

#include "render/path.h"
#include "runtime/geometry.h"

namespace ombrix::ui::detail {

bool pathContains(const render::Path& path, Point point);

}  // namespace ombrix::ui::detail
