/*
 * Builds a path as a flat list of elements and tracks three things: whether a current point
 * exists, whether the last figure was closed, and where that figure began. Every line or curve
 * call goes through ensureFigure, which adds a moveTo when one is needed, so a non-empty list
 * always starts with a moveTo. The shape helpers are made of these calls and end with close, with
 * arcs approximated by cubic curves.
 */
#include "render/path.h"

#include <algorithm>
#include <cmath>

namespace ombrix::render {

namespace {

// Control-point distance, as a fraction of the radius, of the cubic curve closest to a quarter circle.
constexpr double kQuarterCircleKappa = 0.5522847498307936;

using Kind = Path::Element::Kind;

}  // namespace

// On an empty path the first segment starts at its own end point, so it has zero length. After a
// close, the new figure starts at the closed figure's start.
void Path::ensureFigure(Point start) {
    if (!hasCurrentPoint_) {
        moveTo(start);
    } else if (closed_) {
        moveTo(figureStart_);
    }
}

Path& Path::moveTo(Point p) {
    elements_.push_back(Element{Kind::moveTo, {p, {}, {}}});
    hasCurrentPoint_ = true;
    closed_ = false;
    figureStart_ = p;
    return *this;
}

Path& Path::lineTo(Point p) {
    ensureFigure(p);
    elements_.push_back(Element{Kind::lineTo, {p, {}, {}}});
    return *this;
}

Path& Path::quadTo(Point control, Point end) {
    ensureFigure(end);
    elements_.push_back(Element{Kind::quadTo, {control, end, {}}});
    return *this;
}

Path& Path::cubicTo(Point control1, Point control2, Point end) {
    ensureFigure(end);
    elements_.push_back(Element{Kind::cubicTo, {control1, control2, end}});
    return *this;
}

// A second close, or a close on an empty path, adds nothing.
Path& Path::close() {
    if (hasCurrentPoint_ && !closed_) {
        elements_.push_back(Element{Kind::close, {}});
        closed_ = true;
    }
    return *this;
}

Path& Path::addRect(Rect rect) {
    moveTo({rect.minX(), rect.minY()});
    lineTo({rect.maxX(), rect.minY()});
    lineTo({rect.maxX(), rect.maxY()});
    lineTo({rect.minX(), rect.maxY()});
    return close();
}

Path& Path::addRoundedRect(Rect rect, double cornerRadius) {
    // A NaN, infinite or negative radius becomes 0, and the cap uses absolute sides so rectangles
    // of negative size still clamp. For a 40 by 20 rectangle, a radius of 30 becomes 10.
    const double radius =
        std::clamp(std::isfinite(cornerRadius) ? cornerRadius : 0.0, 0.0,
                   std::max(0.0, std::min(std::abs(rect.width()), std::abs(rect.height())) / 2));
    if (radius <= 0) {
        return addRect(rect);
    }
    // Each corner curve puts its two control points k along the tangents at its ends. For a radius
    // of 10, k is about 5.52.
    const double k = radius * kQuarterCircleKappa;
    const double left = rect.minX();
    const double top = rect.minY();
    const double right = rect.maxX();
    const double bottom = rect.maxY();
    moveTo({left + radius, top});
    lineTo({right - radius, top});
    cubicTo({right - radius + k, top}, {right, top + radius - k}, {right, top + radius});
    lineTo({right, bottom - radius});
    cubicTo({right, bottom - radius + k}, {right - radius + k, bottom}, {right - radius, bottom});
    lineTo({left + radius, bottom});
    cubicTo({left + radius - k, bottom}, {left, bottom - radius + k}, {left, bottom - radius});
    lineTo({left, top + radius});
    cubicTo({left, top + radius - k}, {left + radius - k, top}, {left + radius, top});
    return close();
}

Path& Path::addEllipse(Rect rect) {
    const double rx = rect.width() / 2;
    const double ry = rect.height() / 2;
    const double cx = rect.midX();
    const double cy = rect.midY();
    const double kx = rx * kQuarterCircleKappa;
    const double ky = ry * kQuarterCircleKappa;
    // Starts at the rightmost point and, with y growing down, runs through the bottom, left and
    // top quarters back to the start.
    moveTo({cx + rx, cy});
    cubicTo({cx + rx, cy + ky}, {cx + kx, cy + ry}, {cx, cy + ry});
    cubicTo({cx - kx, cy + ry}, {cx - rx, cy + ky}, {cx - rx, cy});
    cubicTo({cx - rx, cy - ky}, {cx - kx, cy - ry}, {cx, cy - ry});
    cubicTo({cx + kx, cy - ry}, {cx + rx, cy - ky}, {cx + rx, cy});
    return close();
}

Rect Path::controlPointBounds() const {
    bool any = false;
    double minX = 0;
    double minY = 0;
    double maxX = 0;
    double maxY = 0;
    for (const Element& element : elements_) {
        // Only these leading points of each element are meaningful; the unused slots hold zero
        // points and would wrongly pull the bounds toward the origin.
        const int count = element.kind == Kind::close     ? 0
                          : element.kind == Kind::quadTo  ? 2
                          : element.kind == Kind::cubicTo ? 3
                                                          : 1;
        for (int i = 0; i < count; ++i) {
            const Point p = element.points[i];
            // The first point seeds all four bounds, so the origin is included only when the path
            // actually has it.
            if (!any) {
                minX = maxX = p.x;
                minY = maxY = p.y;
                any = true;
                continue;
            }
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    }
    // For moveTo(10, 5) followed by lineTo(30, 25), this gives Rect{10, 5, 20, 20}.
    return any ? Rect{minX, minY, maxX - minX, maxY - minY} : Rect{};
}

}  // namespace ombrix::render
