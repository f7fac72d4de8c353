// ThemedBackdrop: draws a resolved panel theme behind a surface's content: the translucent material of
// the macOS version (glass from 26, the popover visual-effect material before), and over it four fills
// drawn by one view at the back of the surface's views (`BackdropFillView`): `solid` (opaque colours for
// solid glass), `frost` (a wash of the base colour), `field` (a Blend of points, baked at 64 x 64 pixels
// and stretched) and `overlay` (the tint gradient, first colour at the top).
//
// Main thread. Owned by the surface it draws (the panel window keeps its one for the life of the
// program). Given a window, it sets that window's material; without one (a backdrop inside another
// window's views) its view draws the material's look itself. The material's kind is chosen once, by the
// macOS version. `apply` with a theme equal to the last one does nothing at all; an unchanged Blend is
// never baked again. A theme whose content appearance flips while the window shows adds a 0.2 s
// cross-fade of everything inside, unless Reduce Motion is on. `apply` not animated shows the theme in
// the window before it returns.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "menubar/os_version_flags.h"
#include "platform/appearance.h"
#include "platform/window.h"
#include "runtime/clock.h"
#include "runtime/image.h"
#include "themes/backdrop_fill_view.h"
#include "themes/panel_theme_resolved.h"
#include "ui/custom_view.h"
#include "ui/view.h"

namespace ombrix {

class ThemedBackdrop {
public:
    // One fill: hidden, or its colours (a single colour fills evenly).
    using Fill = BackdropFillView::Fill;
    // The inputs of the Blend the field shows now.
    struct Baked {
        std::vector<FreeformPoint> points;
        PanelTheme::BlendSpread spread = PanelTheme::BlendSpread::radial;
        double strength = 0;
        std::optional<RGBAColor> base;
        bool operator==(const Baked&) const = default;
    };

    // The cross-fade added when the content appearance flips, and the key it runs under.
    static constexpr Duration kCrossFade = seconds(0.2);
    static constexpr const char* kCrossFadeKey = "labels";

    // How the backdrop sits in its surface.
    struct Placement {
        // The material blends what lies within the window rather than behind it: the backdrop lies inside
        // the window, among other views or within its margins.
        bool blendsWithinWindow;
        // The solid fill keeps to the rounded corners.
        bool masksSolidFill;
        double cornerRadius;
    };

    // `window` (may be none: the view draws the material) takes the material of the running macOS;
    // `appearance` (may be none: never reduced motion) gives the Reduce Motion setting.
    ThemedBackdrop(std::shared_ptr<Window> window, std::shared_ptr<Appearance> appearance,
                   OSVersionFlags osVersion, Placement placement);
    ThemedBackdrop(const ThemedBackdrop&) = delete;
    ThemedBackdrop& operator=(const ThemedBackdrop&) = delete;

    void apply(const PanelTheme::Resolved& theme, bool animated);
    // `content` with the fills behind it, both filling what their parent offers, placed from the top
    // left: the root of the surface's views. Built again after `setHitTestable`.
    ui::View behind(ui::View content) const;
    const std::shared_ptr<BackdropFillView>& view() const { return view_; }
    // False lets every press through the backdrop, its content included.
    bool isHitTestable() const { return isHitTestable_; }
    void setHitTestable(bool hitTestable) { isHitTestable_ = hitTestable; }
    // Gives `view` the light or dark appearance of `content` (its tooltip takes that look), or the
    // system's for none; only a different appearance is set.
    static void applyAppearance(const std::optional<PanelTheme::Content>& content, ui::CustomView& view);

    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius);

    const std::optional<PanelTheme::Resolved>& resolved() const { return resolved_; }
    const Fill& solid() const { return solid_; }
    const Fill& frost() const { return frost_; }
    const Fill& overlay() const { return overlay_; }
    bool isFieldHidden() const { return !fieldShown_; }
    // The Blend whose picture the field shows; none while it is hidden or its picture could not be made.
    const std::optional<Baked>& field() const { return baked_; }
    const Image& fieldPicture() const { return bakedPicture_; }
    // How many Blends were baked.
    int64_t bakes() const { return bakes_; }
    // Whether the solid fill rounds its corners.
    bool masksSolidFill() const { return masksSolidFill_; }
    // How many cross-fades were added, and how many times the backdrop was redrawn.
    int64_t crossFades() const { return crossFades_; }
    int64_t redraws() const { return redraws_; }

private:
    void addCrossFade();
    // The material's glass style and tint for `theme`, on the window's material or the one the view draws.
    void applyGlass(const PanelTheme::Resolved& theme);
    void bake(std::optional<Baked> baked);

    std::shared_ptr<Window> window_;
    std::shared_ptr<Appearance> appearance_;
    const OSVersionFlags osVersion_;
    const bool blendsWithinWindow_;
    const bool masksSolidFill_;
    double cornerRadius_;
    std::optional<PanelTheme::Resolved> resolved_;
    Fill solid_;
    Fill frost_;
    Fill overlay_;
    bool isHitTestable_ = true;
    // The material the view draws when there is no window to carry it.
    std::optional<WindowMaterial> drawnMaterial_;
    bool fieldShown_ = false;
    std::optional<Baked> baked_;
    Image bakedPicture_;
    std::shared_ptr<BackdropFillView> view_;
    int64_t bakes_ = 0;
    int64_t crossFades_ = 0;
    int64_t redraws_ = 0;
};

}  // namespace ombrix
