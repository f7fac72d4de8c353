/*
 * Turns shape styles into concrete paint. resolve() places a gradient's unit points in the filled
 * bounds and scales its stop alphas, and it hands colours and semantic styles to resolveColor().
 * resolveColor() looks up semantic colours by scheme and contrast through semanticColor(), defers
 * the foreground to the environment's foreground style, and applies the alpha and opacity set by
 * withAlpha() and opacity() last.
 */
#include "ui/shape_style.h"

#include <algorithm>
#include <cmath>

#include "ui/environment_values.h"

namespace ombrix::ui {

namespace {

// Label and separator alphas, primary to quaternary then separator, by scheme and contrast.
constexpr double kLightLabelAlpha[] = {0.85, 0.5, 0.26, 0.1, 0.1};
constexpr double kDarkLabelAlpha[] = {0.85, 0.55, 0.25, 0.1, 0.1};
// Increased contrast uses this one table in both light and dark mode, and only the ink switches
// with the scheme.
constexpr double kIncreasedLabelAlpha[] = {1.0, 0.7, 0.5, 0.25, 0.3};

constexpr render::Color kLightRed{1.0, 0.231, 0.188, 1};
constexpr render::Color kDarkRed{1.0, 0.271, 0.227, 1};

// A non-finite value gives 0 and anything else is clamped, so 1.4 gives 1 and −0.2 gives 0.
double unitInterval(double value) {
    return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
}

render::Color semanticColor(ShapeStyle::Semantic semantic, const EnvironmentValues& environment) {
    const bool dark = environment.colorScheme == ColorScheme::dark;
    const bool increased = environment.colorSchemeContrast == ColorSchemeContrast::increased;
    const double* alphas = increased ? kIncreasedLabelAlpha : dark ? kDarkLabelAlpha : kLightLabelAlpha;
    const render::Color ink = dark ? render::Color::white() : render::Color::black();
    switch (semantic) {
        case ShapeStyle::Semantic::foreground:
        case ShapeStyle::Semantic::primary:
            return ink.withAlpha(alphas[0]);
        case ShapeStyle::Semantic::secondary:
            return ink.withAlpha(alphas[1]);
        case ShapeStyle::Semantic::tertiary:
            return ink.withAlpha(alphas[2]);
        case ShapeStyle::Semantic::quaternary:
            return ink.withAlpha(alphas[3]);
        case ShapeStyle::Semantic::separator:
            return ink.withAlpha(alphas[4]);
        case ShapeStyle::Semantic::accent:
            return environment.resolvedAccentColor();
        case ShapeStyle::Semantic::red:
            // The red depends only on the scheme, not on contrast.
            return dark ? kDarkRed : kLightRed;
    }
    return ink;
}

// Each stop's own alpha, clamped, is multiplied by `opacity`, and locations pass through
// unchanged. A stop at alpha 0.8 under opacity 0.5 ends at 0.4.
std::vector<render::LinearGradient::Stop> stopsOf(const Gradient& gradient, double opacity) {
    std::vector<render::LinearGradient::Stop> stops;
    for (const Gradient::Stop& stop : gradient.stops) {
        stops.push_back({stop.location, stop.color.withAlpha(unitInterval(stop.color.a) * opacity)});
    }
    return stops;
}

}  // namespace

Gradient Gradient::evenly(const std::vector<render::Color>& colors) {
    Gradient gradient;
    const std::size_t count = colors.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Locations are i / (n − 1), so three colours land at 0, 0.5 and 1. A single colour sits
        // at 0, and no colours give no stops.
        const double location = count > 1 ? static_cast<double>(i) / static_cast<double>(count - 1) : 0;
        gradient.stops.push_back({colors[i], location});
    }
    return gradient;
}

ShapeStyle::ShapeStyle(render::Color color) : kind_(Kind::color), color_(color) {}

ShapeStyle ShapeStyle::semantic(Semantic semantic) {
    ShapeStyle style;
    style.kind_ = Kind::semantic;
    style.semantic_ = semantic;
    return style;
}

ShapeStyle ShapeStyle::linearGradient(Gradient gradient, UnitPoint start, UnitPoint end) {
    ShapeStyle style;
    style.kind_ = Kind::linear;
    style.gradient_ = std::move(gradient);
    style.start_ = start;
    style.end_ = end;
    return style;
}

ShapeStyle ShapeStyle::radialGradient(Gradient gradient, UnitPoint center, double startRadius,
                                      double endRadius) {
    ShapeStyle style;
    style.kind_ = Kind::radial;
    style.gradient_ = std::move(gradient);
    style.start_ = center;
    style.startRadius_ = startRadius;
    style.endRadius_ = endRadius;
    return style;
}

ShapeStyle ShapeStyle::opacity(double opacity) const {
    ShapeStyle style = *this;
    // Multiplies the current opacity, so opacity(0.5).opacity(0.5) leaves a quarter.
    style.opacity_ *= unitInterval(opacity);
    return style;
}

ShapeStyle ShapeStyle::withAlpha(double alpha) const {
    ShapeStyle style = *this;
    // Replaces any earlier alpha and resets earlier opacity, so opacity(0.2).withAlpha(1) is fully
    // opaque. A later opacity() still multiplies.
    style.alpha_ = unitInterval(alpha);
    style.opacity_ = 1;
    return style;
}

ShapeStyle::Paint ShapeStyle::resolve(const EnvironmentValues& environment, const Rect& bounds) const {
    switch (kind_) {
        // A radial gradient's radii stay in points, and only its centre and the linear end points
        // follow the bounds.
        case Kind::linear:
            return render::LinearGradient{start_.in(bounds), end_.in(bounds),
                                          stopsOf(gradient_, opacity_ * alpha_.value_or(1))};
        case Kind::radial:
            return render::RadialGradient{start_.in(bounds), startRadius_, endRadius_,
                                          stopsOf(gradient_, opacity_ * alpha_.value_or(1))};
        case Kind::color:
        case Kind::semantic:
            break;
    }
    return resolveColor(environment);
}

render::Color ShapeStyle::resolveColor(const EnvironmentValues& environment) const {
    render::Color color;
    switch (kind_) {
        case Kind::color:
            color = color_;
            break;
        case Kind::semantic:
            if (semantic_ == Semantic::foreground) {
                // The environment's style is resolved in its place, and this style's own alpha and
                // opacity are still applied on top at the end.
                const ShapeStyle& current = environment.foregroundStyle;
                // The foreground of the foreground is the primary colour, never a loop.
                color = current.kind_ == Kind::semantic && current.semantic_ == Semantic::foreground
                            ? semanticColor(Semantic::primary, environment)
                            : current.resolveColor(environment);
            } else {
                color = semanticColor(semantic_, environment);
            }
            break;
        case Kind::linear:
        case Kind::radial:
            // A gradient gives its first stop, or clear when it has none.
            color = gradient_.stops.empty() ? render::Color::clear() : gradient_.stops.front().color;
            break;
    }
    // An explicit alpha wins over the colour's own, and opacity multiplies either. Light secondary
    // is black at 0.5, so opacity(0.5) gives 0.25 and withAlpha(1) gives 1.
    return color.withAlpha(alpha_.value_or(unitInterval(color.a)) * opacity_);
}

}  // namespace ombrix::ui
