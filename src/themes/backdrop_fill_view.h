// BackdropFillView: what a themed backdrop shows, drawn as one view behind the surface's content. Back
// to front: the solid colours, the frost wash, the baked Blend picture and the tint overlay. A fill of
// several colours runs from the first at the top edge to the last at the bottom, evenly spread; one
// colour fills evenly. The Blend picture is stretched over the whole view with smooth filtering. Each
// fill keeps to the backdrop's rounded corners (continuous from macOS 26, circular before), except the
// solid fill when it is built unmasked, which keeps square corners.
//
// A backdrop whose material the window cannot carry (one inside another window's views) also draws the
// material's look at the back: its frosted colour for the theme's content appearance, clear glass
// lighter, and the glass tint over it.
//
// Main thread. Made and fed by `ThemedBackdrop`, which marks it for display when what it shows changed.
// It never takes a click: presses reach whatever lies under it.
#pragma once

#include <optional>
#include <vector>

#include "config/rgba_color.h"
#include "platform/window.h"
#include "render/canvas.h"
#include "runtime/geometry.h"
#include "runtime/image.h"
#include "ui/custom_view.h"
#include "ui/shape.h"

namespace ombrix {

class BackdropFillView final : public ui::CustomView {
public:
    // One fill: hidden, or its colours.
    struct Fill {
        bool isHidden = true;
        std::vector<RGBAColor> colors;
        bool operator==(const Fill&) const = default;
    };
    // The material drawn in the view: its look and the glass tint over it.
    struct Material {
        WindowMaterial::Tint look;
        std::optional<WindowMaterial::Tint> tint;
        bool operator==(const Material&) const = default;
    };
    struct Contents {
        std::optional<Material> material;
        Fill solid;
        Fill frost;
        // Empty: no Blend shows.
        Image field;
        Fill overlay;
        bool operator==(const Contents&) const = default;
    };

    BackdropFillView(double cornerRadius, ui::RoundedCornerStyle cornerStyle, bool masksSolidFill);

    const Contents& contents() const { return contents_; }
    // Marks the view for display only when something changed; true when it did.
    bool setContents(Contents contents);
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius);

    void draw(render::Canvas& canvas, const Rect& bounds) override;
    bool isFlipped() const override { return true; }
    bool hitTest(Point point) const override;

private:
    const ui::RoundedCornerStyle cornerStyle_;
    const bool masksSolidFill_;
    double cornerRadius_;
    Contents contents_;
};

}  // namespace ombrix
