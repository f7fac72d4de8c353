// Shapes: a path that fits whatever rectangle a view is given.
//
// Rounded rectangles come with circular corners or with continuous ones, whose curvature eases in along
// the edges as the Mac draws them (the corner then reaches 1.6 radii along each edge; where the
// rectangle is too small for that, the easing shrinks first, then the radius). A capsule rounds its
// shorter sides fully, a circle is the largest centred in the rectangle. As a view a shape takes all the
// room it is offered (10 × 10 points when asked for its ideal size) and is filled with the foreground
// style unless it is filled, stroked on its outline, or stroked inside its outline (`strokeBorder`,
// which keeps the whole line inside the frame). A shape is itself a view (filled), so modifiers apply
// to it directly.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "render/canvas.h"
#include "render/path.h"
#include "ui/shape_style.h"
#include "ui/view.h"

namespace ombrix::ui {

enum class RoundedCornerStyle { circular, continuous };

struct CornerRadii {
    double topLeading = 0;
    double bottomLeading = 0;
    double bottomTrailing = 0;
    double topTrailing = 0;

    bool operator==(const CornerRadii&) const = default;
};

class Shape : public View {
public:
    static Shape rectangle();
    static Shape roundedRectangle(double cornerRadius,
                                  RoundedCornerStyle style = RoundedCornerStyle::circular);
    static Shape unevenRoundedRectangle(CornerRadii radii,
                                        RoundedCornerStyle style = RoundedCornerStyle::circular);
    static Shape capsule(RoundedCornerStyle style = RoundedCornerStyle::circular);
    static Shape circle();
    static Shape ellipse();
    // A shape drawn by a function of the rectangle; `name` describes it.
    static Shape custom(std::string name, std::function<render::Path(const Rect&)> path);

    // The outline in `rect`, drawn `inset` points further inside than the shape's own inset.
    render::Path path(const Rect& rect, double inset = 0) const;
    // The same shape drawn `amount` points inside the rectangle (radii shrink with it).
    Shape inset(double amount) const;
    std::string_view name() const;

    View fill(ShapeStyle style = {}) const;
    View stroke(ShapeStyle style, render::StrokeStyle stroke = {}) const;
    View strokeBorder(ShapeStyle style, render::StrokeStyle stroke = {}) const;

    bool operator==(const Shape& other) const;

private:
    enum class Kind { rectangle, rounded, capsule, circle, ellipse, custom };

    Shape();
    // Makes this, as a view, the shape filled with the foreground style.
    Shape& described();

    Kind kind_ = Kind::rectangle;
    CornerRadii radii_;
    RoundedCornerStyle style_ = RoundedCornerStyle::circular;
    double inset_ = 0;
    std::string name_;
    std::shared_ptr<const std::function<render::Path(const Rect&)>> custom_;
};

// Adds a rounded rectangle with these corners to `path`, clockwise from its top-leading corner.
void addRoundedRect(render::Path& path, const Rect& rect, CornerRadii radii, RoundedCornerStyle style);

}  // namespace ombrix::ui
