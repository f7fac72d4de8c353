// Points, sizes and rectangles in points, as doubles.
//
// Two coordinate spaces meet in the platform interfaces. Window-server coordinates (the window list,
// Accessibility, display bounds, events) have their origin at the top-left corner of the first display
// with y growing downward; Cocoa coordinates (screens, the program's own windows) have their origin at
// the bottom-left corner of the first screen with y growing upward. A rectangle does not know which
// space it is in: every interface says so. `minY` is the numerically smaller edge in either space.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>

namespace ombrix {

struct Point {
    double x = 0;
    double y = 0;

    constexpr bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;

    constexpr bool operator==(const Size&) const = default;
};

struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(Point o, Size s) : origin(o), size(s) {}
    constexpr Rect(double x, double y, double width, double height) : origin{x, y}, size{width, height} {}

    constexpr double minX() const { return origin.x; }
    constexpr double minY() const { return origin.y; }
    constexpr double maxX() const { return origin.x + size.width; }
    constexpr double maxY() const { return origin.y + size.height; }
    constexpr double midX() const { return origin.x + size.width / 2; }
    constexpr double midY() const { return origin.y + size.height / 2; }
    constexpr double width() const { return size.width; }
    constexpr double height() const { return size.height; }
    constexpr Point center() const { return Point{midX(), midY()}; }

    // The null rectangle (CGRectNull): "no rectangle", for a frame that was not found. Its origin is
    // infinite; any rectangle with an infinite origin counts as null.
    static constexpr Rect null() {
        return Rect(std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(), 0, 0);
    }
    bool isNull() const { return std::isinf(origin.x) || std::isinf(origin.y); }

    constexpr bool isEmpty() const { return !(size.width > 0) || !(size.height > 0); }
    // Half-open on the far edges, so adjacent rectangles never both contain a point.
    constexpr bool contains(Point p) const {
        return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
    }
    constexpr bool intersects(const Rect& other) const {
        return minX() < other.maxX() && other.minX() < maxX() && minY() < other.maxY() &&
               other.minY() < maxY();
    }
    constexpr Rect offsetBy(double dx, double dy) const {
        return Rect(origin.x + dx, origin.y + dy, size.width, size.height);
    }
    constexpr Rect insetBy(double dx, double dy) const {
        return Rect(origin.x + dx, origin.y + dy, size.width - 2 * dx, size.height - 2 * dy);
    }
    bool isFinite() const {
        return std::isfinite(origin.x) && std::isfinite(origin.y) && std::isfinite(size.width) &&
               std::isfinite(size.height);
    }

    constexpr bool operator==(const Rect&) const = default;
};

// The same rectangle in the other vertical space, flipped against the first screen's height.
constexpr Rect flippedRect(const Rect& r, double firstScreenHeight) {
    return Rect(r.origin.x, firstScreenHeight - r.maxY(), r.size.width, r.size.height);
}

}  // namespace ombrix

// Hashes that agree with equality: 0 and -0 hash alike.
template <>
struct std::hash<ombrix::Rect> {
    std::size_t operator()(const ombrix::Rect& r) const noexcept {
        std::size_t seed = 0;
        for (double v : {r.origin.x, r.origin.y, r.size.width, r.size.height}) {
            seed ^=
                std::hash<double>{}(v == 0.0 ? 0.0 : v) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
        }
        return seed;
    }
};
