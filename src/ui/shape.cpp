/*
 * Turns shapes into render paths and lets each shape act as a view. A Shape stores a kind with its
 * radii, corner style, accumulated inset and, for a custom shape, a shared path function. path()
 * insets the frame and dispatches on the kind. Rounded rectangles and capsules go through
 * addRoundedRect, which sizes each corner with cornerGeometry and traces it with addCorner and
 * addArc. Every factory and inset() end in described(), so the view half shows the stored geometry
 * filled.
 */
#include "ui/shape.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ui/detail/elements.h"
#include "ui/view.h"

namespace ombrix::ui {

namespace {

// How far a continuous corner eases into its edges, as a fraction of its radius beyond the radius.
constexpr double kContinuousSmoothing = 0.6;

// Takes an angle in degrees and returns radians for the std trigonometric functions, so 90 gives
// pi/2.
double degrees(double angle) {
    return angle * std::numbers::pi / 180;
}

// The lengths that make one corner: along each edge the corner takes `p`; two cubic pieces of lengths
// a, b, c (with rise d) frame a circular arc of the radius.
struct CornerGeometry {
    double radius = 0;
    double p = 0;
    double a = 0;
    double b = 0;
    double c = 0;
    double d = 0;
};

// Keeps a corner within `budget` along each edge. A non-finite or non-positive radius gives a
// sharp corner, and a larger radius is cut to the budget. If p = (1 + smoothing) × radius would
// run past the budget, smoothing is lowered first. For example, radius 10, smoothing 0.6 and
// budget 12 give 16 > 12, so smoothing becomes 0.2 and p is 12.
CornerGeometry cornerGeometry(double radius, double smoothing, double budget) {
    CornerGeometry g;
    g.radius = std::clamp(std::isfinite(radius) ? radius : 0.0, 0.0, budget);
    if (g.radius <= 0) {
        return g;
    }
    if ((1 + smoothing) * g.radius > budget) {
        smoothing = std::max(0.0, budget / g.radius - 1);
    }
    g.p = (1 + smoothing) * g.radius;
    // With smoothing 0 the arc spans the full 90°, c and d are 0 and arcSectionLength equals the
    // radius. Then a and b come out 0 and the corner is a plain quarter circle.
    const double arcMeasure = 90 * (1 - smoothing);
    const double arcSectionLength = std::sin(degrees(arcMeasure / 2)) * g.radius * std::numbers::sqrt2;
    const double angleAlpha = (90 - arcMeasure) / 2;
    const double toArc = g.radius * std::tan(degrees(angleAlpha / 2));
    const double angleBeta = 45 * smoothing;
    g.c = toArc * std::cos(degrees(angleBeta));
    g.d = g.c * std::tan(degrees(angleBeta));
    // a and b split, in the ratio 2 : 1, what p leaves after the arc section, c and d.
    g.b = (g.p - arcSectionLength - g.c - g.d) / 3;
    g.a = 2 * g.b;
    return g;
}

struct Corner {
    Point at;
    Point in;   // direction of the edge arriving at the corner
    Point out;  // direction of the edge leaving it
};

// The point `along` before the corner on the incoming edge and `across` after it on the outgoing one.
Point local(const Corner& corner, double along, double across) {
    return Point{corner.at.x - along * corner.in.x + across * corner.out.x,
                 corner.at.y - along * corner.in.y + across * corner.out.y};
}

// Adds one cubic that approximates the arc about `center`, and the path's current point must
// already be `from`. The sweep is wrapped into (−π, π] so the arc takes the short way. The control
// points sit along the tangents at 4/3 · tan(sweep/4) · radius, about 0.552 radii for a 90° sweep.
void addArc(render::Path& path, Point center, double radius, Point from, Point to) {
    const double start = std::atan2(from.y - center.y, from.x - center.x);
    double sweep = std::atan2(to.y - center.y, to.x - center.x) - start;
    while (sweep > std::numbers::pi) {
        sweep -= 2 * std::numbers::pi;
    }
    while (sweep <= -std::numbers::pi) {
        sweep += 2 * std::numbers::pi;
    }
    const double end = start + sweep;
    const double k = 4.0 / 3.0 * std::tan(sweep / 4) * radius;
    const Point c1{from.x - k * std::sin(start), from.y + k * std::cos(start)};
    const Point c2{to.x + k * std::sin(end), to.y - k * std::cos(end)};
    path.cubicTo(c1, c2, to);
}

// A zero radius just meets the vertex. Otherwise the path draws a line to p before the corner, an
// easing cubic, the arc about the point one radius in from both edges, and a mirrored cubic to p
// past the corner. The cubics are skipped when a, b and c are all 0, as for a circular corner.
void addCorner(render::Path& path, const Corner& corner, const CornerGeometry& g) {
    if (g.radius <= 0) {
        path.lineTo(corner.at);
        return;
    }
    path.lineTo(local(corner, g.p, 0));
    const Point arcStart = local(corner, g.p - g.a - g.b - g.c, g.d);
    const Point arcEnd = local(corner, g.d, g.p - g.a - g.b - g.c);
    if (g.a + g.b + g.c > 0) {
        path.cubicTo(local(corner, g.p - g.a, 0), local(corner, g.p - g.a - g.b, 0), arcStart);
    }
    addArc(path, local(corner, g.radius, g.radius), g.radius, arcStart, arcEnd);
    if (g.a + g.b + g.c > 0) {
        path.cubicTo(local(corner, 0, g.p - g.a - g.b), local(corner, 0, g.p - g.a), local(corner, 0, g.p));
    }
}

}  // namespace

// Each corner may use at most half the shorter side. The path starts on the top edge where the
// top-leading corner ends and then takes the corners in order. The top-leading geometry is reused
// last so the outline closes exactly where it began.
void addRoundedRect(render::Path& path, const Rect& rect, CornerRadii radii, RoundedCornerStyle style) {
    if (!rect.isFinite() || rect.isEmpty()) {
        return;
    }
    const double budget = std::min(rect.width(), rect.height()) / 2;
    const double smoothing = style == RoundedCornerStyle::continuous ? kContinuousSmoothing : 0;
    const Corner topTrailing{{rect.maxX(), rect.minY()}, {1, 0}, {0, 1}};
    const Corner bottomTrailing{{rect.maxX(), rect.maxY()}, {0, 1}, {-1, 0}};
    const Corner bottomLeading{{rect.minX(), rect.maxY()}, {-1, 0}, {0, -1}};
    const Corner topLeading{{rect.minX(), rect.minY()}, {0, -1}, {1, 0}};
    const CornerGeometry first = cornerGeometry(radii.topLeading, smoothing, budget);
    path.moveTo(local(topLeading, 0, first.p));
    addCorner(path, topTrailing, cornerGeometry(radii.topTrailing, smoothing, budget));
    addCorner(path, bottomTrailing, cornerGeometry(radii.bottomTrailing, smoothing, budget));
    addCorner(path, bottomLeading, cornerGeometry(radii.bottomLeading, smoothing, budget));
    addCorner(path, topLeading, first);
    path.close();
}

Shape::Shape() = default;

// Replaces the View half with this shape filled, built from the fields as they stand, so it must
// run after they are set.
Shape& Shape::described() {
    static_cast<View&>(*this) = fill();
    return *this;
}

Shape Shape::rectangle() {
    return Shape().described();
}

Shape Shape::roundedRectangle(double cornerRadius, RoundedCornerStyle style) {
    return unevenRoundedRectangle(CornerRadii{cornerRadius, cornerRadius, cornerRadius, cornerRadius}, style);
}

Shape Shape::unevenRoundedRectangle(CornerRadii radii, RoundedCornerStyle style) {
    Shape shape;
    shape.kind_ = Kind::rounded;
    shape.radii_ = radii;
    shape.style_ = style;
    return shape.described();
}

Shape Shape::capsule(RoundedCornerStyle style) {
    Shape shape;
    shape.kind_ = Kind::capsule;
    shape.style_ = style;
    return shape.described();
}

Shape Shape::circle() {
    Shape shape;
    shape.kind_ = Kind::circle;
    return shape.described();
}

Shape Shape::ellipse() {
    Shape shape;
    shape.kind_ = Kind::ellipse;
    return shape.described();
}

// Copies share the function through the pointer, and operator== tells custom shapes apart by that
// pointer, not by what they draw.
Shape Shape::custom(std::string name, std::function<render::Path(const Rect&)> path) {
    Shape shape;
    shape.kind_ = Kind::custom;
    shape.name_ = std::move(name);
    shape.custom_ = std::make_shared<const std::function<render::Path(const Rect&)>>(std::move(path));
    return shape.described();
}

render::Path Shape::path(const Rect& frame, double extraInset) const {
    render::Path path;
    // The shape's own inset and the extra inset add up, with a non-finite extra counting as 0, and
    // a frame inset to nothing gives an empty path.
    const double inset = inset_ + (std::isfinite(extraInset) ? extraInset : 0.0);
    const Rect rect = frame.insetBy(inset, inset);
    if (!rect.isFinite() || rect.isEmpty()) {
        return path;
    }
    // Radii shrink with the inset so the corners stay concentric. A radius of 10 at inset 3
    // becomes 7, and an inset past the radius leaves a sharp corner.
    auto shrunk = [inset](double radius) { return std::max(radius - inset, 0.0); };
    switch (kind_) {
        case Kind::rectangle:
            path.addRect(rect);
            break;
        case Kind::rounded:
            addRoundedRect(path, rect,
                           CornerRadii{shrunk(radii_.topLeading), shrunk(radii_.bottomLeading),
                                       shrunk(radii_.bottomTrailing), shrunk(radii_.topTrailing)},
                           style_);
            break;
        case Kind::capsule: {
            // Half the shorter side is the whole budget, so cornerGeometry drops the smoothing and
            // even a continuous capsule has circular ends.
            const double radius = std::min(rect.width(), rect.height()) / 2;
            addRoundedRect(path, rect, CornerRadii{radius, radius, radius, radius}, style_);
            break;
        }
        case Kind::circle: {
            // Uses a square of the shorter side about the centre, so 100 × 40 gives a 40 × 40
            // circle 30 points in from minX.
            const double side = std::min(rect.width(), rect.height());
            path.addEllipse(Rect(rect.midX() - side / 2, rect.midY() - side / 2, side, side));
            break;
        }
        case Kind::ellipse:
            path.addEllipse(rect);
            break;
        case Kind::custom:
            path = (*custom_)(rect);
            break;
    }
    return path;
}

Shape Shape::inset(double amount) const {
    Shape shape = *this;
    // Insets accumulate, so inset(2).inset(3) draws 5 points in, and a non-finite amount adds
    // nothing.
    shape.inset_ += std::isfinite(amount) ? amount : 0.0;
    return shape.described();
}

std::string_view Shape::name() const {
    switch (kind_) {
        case Kind::rectangle:
            return "rectangle";
        case Kind::rounded:
            return "roundedRectangle";
        case Kind::capsule:
            return "capsule";
        case Kind::circle:
            return "circle";
        case Kind::ellipse:
            return "ellipse";
        case Kind::custom:
            // The returned view points into this shape's own name, so it lasts only as long as the
            // shape.
            return name_;
    }
    return "shape";
}

View Shape::fill(ShapeStyle style) const {
    return View(detail::makeShape(*this, detail::ShapeDrawing::fill, std::move(style), {}));
}

View Shape::stroke(ShapeStyle style, render::StrokeStyle stroke) const {
    return View(detail::makeShape(*this, detail::ShapeDrawing::stroke, std::move(style), std::move(stroke)));
}

View Shape::strokeBorder(ShapeStyle style, render::StrokeStyle stroke) const {
    return View(
        detail::makeShape(*this, detail::ShapeDrawing::strokeBorder, std::move(style), std::move(stroke)));
}

bool Shape::operator==(const Shape& other) const {
    return kind_ == other.kind_ && radii_ == other.radii_ && style_ == other.style_ &&
           inset_ == other.inset_ && name_ == other.name_ && custom_ == other.custom_;
}

}  // namespace ombrix::ui
