// A path: a sequence of figures made of straight lines and quadratic and cubic Bézier curves, in the
// canvas's user space. A value; building it draws nothing until a canvas fills or strokes it.
//
// A figure starts with `moveTo`; a `lineTo` or curve on an empty path starts one at its own end point.
// `close` joins a figure back to its start, and a line or curve after it starts a new figure there.
// Rectangles, rounded rectangles and ellipses are added as closed figures of lines and cubic curves.
#pragma once

#include <vector>

#include "render/geometry.h"

namespace ombrix::render {

class Path {
public:
    struct Element {
        enum class Kind { moveTo, lineTo, quadTo, cubicTo, close };
        Kind kind = Kind::moveTo;
        // moveTo and lineTo use points[0]; quadTo the control point points[0] and end points[1]; cubicTo
        // the control points points[0] and points[1] and end points[2]; close none.
        Point points[3] = {};

        bool operator==(const Element&) const = default;
    };

    Path& moveTo(Point p);
    Path& lineTo(Point p);
    Path& quadTo(Point control, Point end);
    Path& cubicTo(Point control1, Point control2, Point end);
    Path& close();

    Path& addRect(Rect rect);
    // A rectangle with circular corners; the radius is clamped to half the shorter side (0 gives a
    // plain rectangle).
    Path& addRoundedRect(Rect rect, double cornerRadius);
    // The ellipse inscribed in the rectangle (a circle in a square).
    Path& addEllipse(Rect rect);

    bool isEmpty() const { return elements_.empty(); }
    const std::vector<Element>& elements() const { return elements_; }
    // The smallest rectangle holding every point of the path, control points included; empty for an
    // empty path.
    Rect controlPointBounds() const;

    bool operator==(const Path&) const = default;

private:
    void ensureFigure(Point start);

    std::vector<Element> elements_;
    bool hasCurrentPoint_ = false;
    bool closed_ = false;
    Point figureStart_;
};

}  // namespace ombrix::render
