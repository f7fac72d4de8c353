#include "ui/detail/path_containment.h"

#include <vector>

namespace ombrix::ui::detail {

namespace {

// Each curve becomes this many lines: enough for a pointer on shapes of the sizes views draw.
constexpr int kCurveSegments = 16;

Point lerp(Point a, Point b, double t) {
    return Point{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

// The winding of the line from `a` to `b` around `p`: +1 upward crossings left of p, -1 downward.
int winding(Point a, Point b, Point p) {
    const double cross = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
    if (a.y <= p.y) {
        return b.y > p.y && cross > 0 ? 1 : 0;
    }
    return b.y <= p.y && cross < 0 ? -1 : 0;
}

}  // namespace

bool pathContains(const render::Path& path, Point point) {
    int total = 0;
    Point current;
    Point start;
    bool open = false;
    auto line = [&](Point to) {
        if (!open) {
            // A line after a closed figure starts a new one where that figure began.
            start = current;
            open = true;
        }
        total += winding(current, to, point);
        current = to;
    };
    auto closeFigure = [&] {
        if (open) {
            line(start);
        }
        open = false;
    };
    for (const render::Path::Element& element : path.elements()) {
        using Kind = render::Path::Element::Kind;
        switch (element.kind) {
            case Kind::moveTo:
                closeFigure();
                start = current = element.points[0];
                open = true;
                break;
            case Kind::lineTo:
                line(element.points[0]);
                break;
            case Kind::quadTo: {
                const Point from = current;
                for (int i = 1; i <= kCurveSegments; ++i) {
                    const double t = static_cast<double>(i) / kCurveSegments;
                    line(lerp(lerp(from, element.points[0], t), lerp(element.points[0], element.points[1], t),
                              t));
                }
                break;
            }
            case Kind::cubicTo: {
                const Point from = current;
                for (int i = 1; i <= kCurveSegments; ++i) {
                    const double t = static_cast<double>(i) / kCurveSegments;
                    const Point ab = lerp(from, element.points[0], t);
                    const Point bc = lerp(element.points[0], element.points[1], t);
                    const Point cd = lerp(element.points[1], element.points[2], t);
                    line(lerp(lerp(ab, bc, t), lerp(bc, cd, t), t));
                }
                break;
            }
            case Kind::close:
                closeFigure();
                current = start;
                break;
        }
    }
    closeFigure();
    return total != 0;
}

}  // namespace ombrix::ui::detail
