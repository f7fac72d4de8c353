// The render layer draws in the system's points, sizes and rectangles (runtime/geometry.h).
//
// Coordinates grow right and *down*: the origin is the top-left corner of the canvas, as on a raster
// image. Drawing code that thinks in a bottom-left origin flips at its own edge.
#pragma once

#include "runtime/geometry.h"

namespace ombrix::render {

using ombrix::Point;
using ombrix::Rect;
using ombrix::Size;

}  // namespace ombrix::render
