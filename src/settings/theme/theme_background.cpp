/*
 * Paints the backdrop of the theme preview and swatches. With a picture, it sizes the image to the
 * picture's point size, pins it to the top-trailing corner of whatever space it is offered, and
 * clips the overhang. With no picture, a representable makes one custom view that draws a
 * landscape. Each update passes the environment's colour scheme to that view, which repaints only
 * when the scheme differs. The drawing is a diagonal linear wash from a fixed stop table, then an
 * elliptical glow inside a transparency layer. The view never takes hits.
 */
#include "settings/theme/theme_background.h"

#include <algorithm>

#include "render/canvas.h"
#include "ui/custom_view.h"
#include "ui/image_view.h"
#include "ui/proposed_size.h"
#include "ui/view_representable.h"

namespace ombrix {

namespace {

using render::Color;

// One stop of the wash: its location along the gradient (0 to 1) and its colour in each scheme;
// `draw` reads only the column for the current scheme.
struct WashStop {
    double location;
    Color light;
    Color dark;
};

// A dusk sky over sand: the landscape's four colour stops in each scheme.
const WashStop kWashStops[] = {
    {0, Color::fromRgb8(142, 165, 195), Color::fromRgb8(23, 34, 53)},
    {0.46, Color::fromRgb8(157, 177, 202), Color::fromRgb8(30, 43, 65)},
    {0.54, Color::fromRgb8(211, 201, 184), Color::fromRgb8(74, 64, 51)},
    {1, Color::fromRgb8(221, 212, 198), Color::fromRgb8(61, 53, 44)},
};
// The gradient runs between these fractions of the width and height.
constexpr Point kWashStart{0.06, 0.27};
// Example: for 200 × 100 bounds the wash runs from (12, 27) to (188, 73).
constexpr Point kWashEnd{0.94, 0.73};
// The soft glow: its centre and its semi-axes as fractions of the size, and where it has faded out.
constexpr Point kGlowCentre{0.74, 0.34};
constexpr double kGlowWidth = 0.34;
constexpr double kGlowHeight = 0.7;
// This is in the unit space left after scaling, so the glow reaches zero alpha at 0.72 of each
// semi-axis.
constexpr double kGlowFade = 0.72;
// Past the fade the gradient draws nothing, so a square of this half side covers the whole glow.
constexpr double kGlowExtent = 4;
const Color kLightGlow{1, 1, 1, 0.95};
const Color kDarkGlow = Color::fromRgb8(170, 190, 235, 0.6);

class WashView final : public ui::CustomView {
public:
    bool isFlipped() const override { return true; }
    // Returning false lets every click pass through the wash to what lies under it.
    bool hitTest(Point /*point*/) const override { return false; }

    // Comparing first means an update that repeats the same scheme causes no repaint.
    void setScheme(ui::ColorScheme scheme) {
        if (scheme != scheme_) {
            scheme_ = scheme;
            setNeedsDisplay();
        }
    }

    // Gradient ends and the glow's ellipse are fractions of the current bounds, so the landscape
    // keeps its proportions at any size.
    void draw(render::Canvas& canvas, const Rect& bounds) override {
        const double w = bounds.width();
        const double h = bounds.height();
        const bool dark = scheme_ == ui::ColorScheme::dark;
        render::LinearGradient wash;
        wash.start = Point{kWashStart.x * w, kWashStart.y * h};
        wash.end = Point{kWashEnd.x * w, kWashEnd.y * h};
        for (const WashStop& stop : kWashStops) {
            wash.stops.push_back({stop.location, dark ? stop.dark : stop.light});
        }
        canvas.fillRect(bounds, wash);

        const Color glow = dark ? kDarkGlow : kLightGlow;
        // The glow's translucent colour is drawn inside a transparency layer bounded by the view,
        // and the layer is composited over the wash.
        canvas.beginTransparencyLayer(bounds);
        canvas.save();
        // Translating to the centre and then scaling by the semi-axes turns the unit-radius
        // gradient into an ellipse. For 200 × 100 the centre is (148, 34) and the scale is (68,
        // 70). The floor of 1 keeps the transform from collapsing to zero on an empty view.
        canvas.translate(kGlowCentre.x * w, kGlowCentre.y * h);
        canvas.scale(std::max(kGlowWidth * w, 1.0), std::max(kGlowHeight * h, 1.0));
        render::RadialGradient radial;
        radial.center = Point{0, 0};
        radial.startRadius = 0;
        radial.endRadius = 1;
        radial.stops = {{0, glow}, {kGlowFade, Color{glow.r, glow.g, glow.b, 0}}};
        canvas.fillRect(Rect(-kGlowExtent, -kGlowExtent, 2 * kGlowExtent, 2 * kGlowExtent), radial);
        canvas.restore();
        canvas.endTransparencyLayer();
    }

private:
    // Starts light, so the first update in a dark environment repaints.
    ui::ColorScheme scheme_ = ui::ColorScheme::light;
};

struct WashCanvas : ui::ViewRepresentable {
    std::shared_ptr<ui::CustomView> makeView(const ui::RepresentableContext& /*context*/) const override {
        return std::make_shared<WashView>();
    }
    // Without an environment in the context, the scheme is left as it was.
    void updateView(ui::CustomView& view, const ui::RepresentableContext& context) const override {
        if (context.environment) {
            static_cast<WashView&>(view).setScheme(context.environment->colorScheme);
        }
    }
};

}  // namespace

ui::View ThemeWash::body() const {
    return ui::representable(WashCanvas{}).accessibilityHidden();
}

ui::View ThemeBackground::body() const {
    if (!picture) {
        return ThemeWash{};
    }
    Image image = picture->image;
    // The outer frame has zero minimums and infinite maximums, so the view fills any offer while
    // the picture keeps its own size. Top-trailing alignment pins the picture's corner there, and
    // `clipped` cuts whatever runs past the offer.
    image.setScale(picture->scale);
    return ui::View(ui::image(std::move(image)).resizable())
        .frame(picture->size.width, picture->size.height)
        .accessibilityHidden()
        .frame(
            ui::FrameLimits{
                .minWidth = 0, .maxWidth = ui::kInfinity, .minHeight = 0, .maxHeight = ui::kInfinity},
            ui::Alignment::topTrailing())
        .clipped();
}

}  // namespace ombrix
