// Points, sizes and rectangles of the render layer, in points (or pixels on a 1x canvas).
//
// Coordinates grow right and *down*: the origin is the top-left corner of the canvas, as on a raster
// image. Drawing code that thinks in a bottom-left origin flips at its own edge.
#pragma once

#include <algorithm>

namespace ombrix::render {

struct Point {
    double x = 0;
    double y = 0;

    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;

    bool operator==(const Size&) const = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    static constexpr Rect from(Point origin, Size size) {
        return Rect{origin.x, origin.y, size.width, size.height};
    }

    constexpr double minX() const { return x; }
    constexpr double minY() const { return y; }
    constexpr double maxX() const { return x + width; }
    constexpr double maxY() const { return y + height; }
    constexpr double midX() const { return x + width / 2; }
    constexpr double midY() const { return y + height / 2; }
    constexpr Point origin() const { return Point{x, y}; }
    constexpr Point center() const { return Point{midX(), midY()}; }
    constexpr Size size() const { return Size{width, height}; }
    constexpr bool isEmpty() const { return !(width > 0) || !(height > 0); }
    // Moved inwards by dx on the left and right and dy on the top and bottom (outwards when negative).
    constexpr Rect insetBy(double dx, double dy) const {
        return Rect{x + dx, y + dy, width - 2 * dx, height - 2 * dy};
    }
    constexpr bool contains(Point p) const { return p.x >= x && p.x < maxX() && p.y >= y && p.y < maxY(); }

    bool operator==(const Rect&) const = default;
};

}  // namespace ombrix::render
