#include "ui/spinner.h"

#include <numbers>

#include "ui/shape.h"

namespace ombrix::ui {

namespace {

// The spokes reach from this fraction of the radius to the rim, each this fraction of the side wide.
constexpr double kInnerRadius = 0.45;
constexpr double kSpokeWidth = 0.09;
// The faintest spoke's opacity; the others rise evenly to full.
constexpr double kFaintestSpoke = 0.2;

// One spoke of a ring of `spokes`, the `index`th clockwise from the top.
Shape spoke(int index, int spokes) {
    return Shape::custom("spoke", [index, spokes](const Rect& r) {
        const double angle = 2 * std::numbers::pi * index / spokes;
        const double radius = std::min(r.width(), r.height()) / 2;
        const double dx = std::sin(angle);
        const double dy = -std::cos(angle);
        const double half = radius * kSpokeWidth;
        const Point centre = r.center();
        const Point inner{centre.x + dx * radius * kInnerRadius, centre.y + dy * radius * kInnerRadius};
        const Point outer{centre.x + dx * (radius - half), centre.y + dy * (radius - half)};
        render::Path path;
        // A thin quadrilateral from the inner to the outer point.
        path.moveTo(Point{inner.x - dy * half, inner.y + dx * half});
        path.lineTo(Point{outer.x - dy * half, outer.y + dx * half});
        path.lineTo(Point{outer.x + dy * half, outer.y - dx * half});
        path.lineTo(Point{inner.x + dy * half, inner.y - dx * half});
        path.close();
        return path;
    });
}

}  // namespace

View Spinner::body() const {
    View ring;
    for (int i = 0; i < kSpokes; ++i) {
        const double opacity = kFaintestSpoke + (1 - kFaintestSpoke) * i / (kSpokes - 1);
        View one = spoke(i, kSpokes).fill(ShapeStyle::secondary()).opacity(opacity);
        ring = i == 0 ? one : ring.overlay(one);
    }
    return ring.frame(side, side)
        .accessibilityElement()
        .accessibilityLabel(label.empty() ? "Progress" : label)
        .accessibilityValue("indeterminate")
        .accessibilityAddTraits(AccessibilityTrait::updatesFrequently);
}

View spinner(double side) {
    return Spinner{side, {}};
}

}  // namespace ombrix::ui
