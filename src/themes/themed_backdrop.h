// ThemedBackdrop: draws a resolved panel theme behind a window's content: the translucent material of
// the macOS version (glass from 26, the popover visual-effect material before), and over it four fills:
// `solid` (opaque colours for solid glass), `frost` (a wash of the base colour), `field` (a Blend of
// points) and `overlay` (the tint gradient, first colour at the top).
//
// Main thread. Owned by the surface it draws (the panel window keeps its one for the life of the
// program). The material's kind is chosen once, by the macOS version. `apply` with a theme equal to the
// last one does nothing at all; a theme whose content appearance flips while the window shows adds a
// 0.2 s cross-fade of everything inside, unless Reduce Motion is on.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/appearance.h"
#include "platform/window.h"
#include "runtime/clock.h"
#include "runtime/image.h"
#include "themes/panel_theme_resolved.h"
#include "ui/custom_view.h"

namespace ombrix {

class ThemedBackdrop {
public:
    // One fill: hidden, or its colours (a single colour fills evenly).
    struct Fill {
        bool isHidden = true;
        std::vector<RGBAColor> colors;
        bool operator==(const Fill&) const = default;
    };
    // The inputs of the Blend the field shows now.
    struct Baked {
        std::vector<FreeformPoint> points;
        PanelTheme::BlendSpread spread = PanelTheme::BlendSpread::radial;
        double strength = 0;
        std::optional<RGBAColor> base;
        bool operator==(const Baked&) const = default;
    };

    // The cross-fade added when the content appearance flips.
    static constexpr Duration kCrossFade = seconds(0.2);

    // `appearance` (may be none: never reduced motion) gives the Reduce Motion setting.
    ThemedBackdrop(std::shared_ptr<Window> window, std::shared_ptr<Appearance> appearance,
                   int macOSMajorVersion, bool blendsWithinWindow, bool masksSolidFill, double cornerRadius);
    ThemedBackdrop(const ThemedBackdrop&) = delete;
    ThemedBackdrop& operator=(const ThemedBackdrop&) = delete;

    void apply(const PanelTheme::Resolved& theme, bool animated);
    // Gives `view` the light or dark appearance of `content` (its tooltip takes that look), or the
    // system's for none; only a different appearance is set.
    static void applyAppearance(const std::optional<PanelTheme::Content>& content, ui::CustomView& view);

    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius);

    const std::optional<PanelTheme::Resolved>& resolved() const { return resolved_; }
    const Fill& solid() const { return solid_; }
    const Fill& frost() const { return frost_; }
    const Fill& overlay() const { return overlay_; }
    bool isFieldHidden() const { return !baked_.has_value(); }
    const std::optional<Baked>& field() const { return baked_; }
    // Whether the solid fill rounds its corners.
    bool masksSolidFill() const { return masksSolidFill_; }
    // How many cross-fades were added, and how many times the backdrop was redrawn.
    int64_t crossFades() const { return crossFades_; }
    int64_t redraws() const { return redraws_; }

private:
    void applyCornerRadius();
    // Hands the fills and the glass to the window's material, which draws them behind the content.
    void showFills(const PanelTheme::Resolved& theme);

    std::shared_ptr<Window> window_;
    std::shared_ptr<Appearance> appearance_;
    const int macOSMajorVersion_;
    const bool blendsWithinWindow_;
    const bool masksSolidFill_;
    double cornerRadius_;
    std::optional<PanelTheme::Resolved> resolved_;
    Fill solid_;
    Fill frost_;
    Fill overlay_;
    std::optional<Baked> baked_;
    // The Blend baked from `baked_`.
    Image fieldPicture_;
    int64_t crossFades_ = 0;
    int64_t redraws_ = 0;
};

}  // namespace ombrix
