// What fills or strokes a shape and colours text and symbols: a colour, a colour that follows the
// appearance (the label colours, the separator, the accent), the current foreground style, or a linear
// or radial gradient placed in the unit square of whatever it fills.
//
// A style resolves against the environment (colour scheme, contrast, accent, foreground) and the
// rectangle it fills. The label colours are those of the Mac: in light mode black at 85 %, 50 %, 26 %
// and 10 % for primary to quaternary, in dark mode white at 85 %, 55 %, 25 % and 10 %, each stronger
// with increased contrast.
#pragma once

#include <optional>
#include <variant>
#include <vector>

#include "render/canvas.h"
#include "render/color.h"
#include "ui/alignment.h"

namespace ombrix::ui {

class EnvironmentValues;

// Colours at locations 0...1.
struct Gradient {
    struct Stop {
        render::Color color;
        double location = 0;

        bool operator==(const Stop&) const = default;
    };

    std::vector<Stop> stops;

    Gradient() = default;
    explicit Gradient(std::vector<Stop> stops) : stops(std::move(stops)) {}
    // Colours spread evenly from 0 to 1.
    static Gradient evenly(const std::vector<render::Color>& colors);

    bool operator==(const Gradient&) const = default;
};

class ShapeStyle {
public:
    enum class Semantic { foreground, primary, secondary, tertiary, quaternary, separator, accent, red };
    using Paint = std::variant<render::Color, render::LinearGradient, render::RadialGradient>;

    // The current foreground style.
    ShapeStyle() = default;
    ShapeStyle(render::Color color);

    static ShapeStyle color(render::Color color) { return ShapeStyle(color); }
    static ShapeStyle clear() { return ShapeStyle(render::Color::clear()); }
    static ShapeStyle foreground() { return semantic(Semantic::foreground); }
    static ShapeStyle primary() { return semantic(Semantic::primary); }
    static ShapeStyle secondary() { return semantic(Semantic::secondary); }
    static ShapeStyle tertiary() { return semantic(Semantic::tertiary); }
    static ShapeStyle quaternary() { return semantic(Semantic::quaternary); }
    static ShapeStyle separator() { return semantic(Semantic::separator); }
    static ShapeStyle accent() { return semantic(Semantic::accent); }
    static ShapeStyle red() { return semantic(Semantic::red); }
    static ShapeStyle semantic(Semantic semantic);
    static ShapeStyle linearGradient(Gradient gradient, UnitPoint start, UnitPoint end);
    // Radii in points from `center` of the filled rectangle.
    static ShapeStyle radialGradient(Gradient gradient, UnitPoint center, double startRadius,
                                     double endRadius);

    // The same style with its alpha multiplied by `opacity` (0...1).
    ShapeStyle opacity(double opacity) const;
    // The same colour at alpha `alpha` exactly ("the separator colour at full alpha"); gradients keep
    // their stops' alphas multiplied instead.
    ShapeStyle withAlpha(double alpha) const;

    bool isGradient() const { return kind_ != Kind::color && kind_ != Kind::semantic; }

    // The paint for a shape filling `bounds`.
    Paint resolve(const EnvironmentValues& environment, const Rect& bounds) const;
    // One colour (a gradient gives its first stop), for text and symbols.
    render::Color resolveColor(const EnvironmentValues& environment) const;

    bool operator==(const ShapeStyle&) const = default;

private:
    enum class Kind { semantic, color, linear, radial };

    Kind kind_ = Kind::semantic;
    Semantic semantic_ = Semantic::foreground;
    render::Color color_;
    Gradient gradient_;
    UnitPoint start_;
    UnitPoint end_;
    double startRadius_ = 0;
    double endRadius_ = 0;
    double opacity_ = 1;
    std::optional<double> alpha_;
};

}  // namespace ombrix::ui
