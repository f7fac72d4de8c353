/*
 * Adds the notification dot to a picture. When `isShown` is false `body` returns the content
 * unchanged. Otherwise it stacks a dot of `diameter` points on a larger halo circle in the theme's
 * halo colour and overlays that stack at the content's top-trailing corner, shifted right and up
 * by `shift()`. `notificationDot` builds the modifier around any view.
 */
#include "panel/views/notification_dot_modifier.h"

#include "themes/panel_environment_values.h"
#include "ui/containers.h"
#include "ui/shape.h"

namespace ombrix {

ui::View NotificationDotModifier::body() const {
    if (!isShown) {
        return content;
    }
    // The halo colour comes from the panel's environment, so it follows the theme in force.
    const render::Color halo = ui::environment()[panelDotHalo];
    // A tint is copied component by component into a render colour. Without a tint the dot uses
    // the system red.
    const ui::ShapeStyle dot =
        tint ? ui::ShapeStyle::color(render::Color{tint->red, tint->green, tint->blue, tint->alpha})
             : ui::ShapeStyle::red();
    // The halo is 1.5 points wider than the dot on each side, so a 6-point dot sits on a 9-point
    // halo.
    const double haloSide = diameter + 2 * kHaloRing;
    ui::View stack =
        ui::zstack({
                       ui::Shape::circle().fill(ui::ShapeStyle::color(halo)).frame(haloSide, haloSide),
                       ui::Shape::circle().fill(dot).frame(diameter, diameter),
                   })
            .offset(shift(), -shift())
            .accessibilityHidden();
    // The stack is aligned to the content's top-trailing corner before the offset applies. The
    // overlay does not change the content's size or layout.
    return content.overlay(stack, ui::Alignment::topTrailing());
}

ui::View notificationDot(ui::View content, bool isShown, double diameter, std::optional<RGBAColor> tint,
                         double overhang) {
    return ui::View(NotificationDotModifier{.isShown = isShown,
                                            .diameter = diameter,
                                            .tint = tint,
                                            .overhang = overhang,
                                            .content = std::move(content)});
}

}  // namespace ombrix
