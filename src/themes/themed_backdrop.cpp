#include "themes/themed_backdrop.h"

#include "menubar/os_version_flags.h"
#include "themes/freeform_field.h"
#include "themes/glass_backdrop.h"

namespace ombrix {

namespace {

ThemedBackdrop::Fill showing(std::vector<RGBAColor> colors) {
    return ThemedBackdrop::Fill{colors.empty(), std::move(colors)};
}

WindowMaterial::Tint tintOf(const RGBAColor& colour) {
    return WindowMaterial::Tint{colour.red, colour.green, colour.blue, colour.alpha};
}

WindowMaterial::Layer layerOf(const ThemedBackdrop::Fill& fill) {
    WindowMaterial::Layer layer;
    for (const RGBAColor& colour : fill.colors) {
        layer.colors.push_back(tintOf(colour));
    }
    return layer;
}

}  // namespace

ThemedBackdrop::ThemedBackdrop(std::shared_ptr<Window> window, std::shared_ptr<Appearance> appearance,
                               int macOSMajorVersion, bool blendsWithinWindow, bool masksSolidFill,
                               double cornerRadius)
    : window_(std::move(window)),
      appearance_(std::move(appearance)),
      macOSMajorVersion_(macOSMajorVersion),
      blendsWithinWindow_(blendsWithinWindow),
      masksSolidFill_(masksSolidFill),
      cornerRadius_(cornerRadius) {
    WindowMaterial material = GlassBackdrop::material(macOSMajorVersion_, cornerRadius_);
    if (material.kind == WindowMaterial::Kind::visualEffect) {
        material.blendsBehindWindow = !blendsWithinWindow_;
    }
    window_->setMaterial(material);
}

void ThemedBackdrop::setCornerRadius(double radius) {
    if (radius == cornerRadius_) {
        return;
    }
    cornerRadius_ = radius;
    applyCornerRadius();
}

void ThemedBackdrop::applyCornerRadius() {
    GlassBackdrop::setCornerRadius(*window_, cornerRadius_);
}

void ThemedBackdrop::apply(const PanelTheme::Resolved& theme, bool /*animated*/) {
    if (resolved_ && *resolved_ == theme) {
        return;
    }
    // The content's text flips colour with the appearance: fade across rather than jump.
    if (resolved_ && resolved_->content != theme.content && window_->isVisible() &&
        !(appearance_ && appearance_->displayOptions().reduceMotion)) {
        ++crossFades_;
    }
    resolved_ = theme;

    const bool solidGlass = theme.glass == PanelTheme::GlassStyle::solid;
    const bool hasBlend = theme.freeform.has_value();
    solid_ = solidGlass && !hasBlend ? showing(theme.solidFill) : Fill{};
    frost_ = !solidGlass && theme.frostLayer ? showing({*theme.frostLayer}) : Fill{};
    overlay_ = !solidGlass && !hasBlend ? showing(theme.tintStops) : Fill{};
    // A Blend on solid glass is baked opaque over the content's grey; on other glass, translucent.
    std::optional<RGBAColor> base;
    if (solidGlass) {
        base = PanelTheme::kBaseColour[theme.content];
    }
    std::optional<Baked> baked;
    if (hasBlend && (theme.strength > 0 || base)) {
        baked = Baked{*theme.freeform, theme.freeformSpread, theme.strength, base};
    }
    // The same Blend is never baked twice.
    if (baked != baked_) {
        baked_ = std::move(baked);
        fieldPicture_ = Image();
        if (baked_) {
            fieldPicture_ = FreeformField::image(
                                FreeformField::pixels(baked_->points, baked_->spread, FreeformField::kSide,
                                                      baked_->base, baked_->strength),
                                FreeformField::kSide)
                                .value_or(Image());
        }
    }
    showFills(theme);
    ++redraws_;
}

void ThemedBackdrop::showFills(const PanelTheme::Resolved& theme) {
    std::optional<WindowMaterial> material = window_->material();
    if (!material) {
        return;
    }
    WindowMaterial next = *material;
    if (OSVersionFlags::hasLiquidGlass(macOSMajorVersion_) && next.kind == WindowMaterial::Kind::glass) {
        next.glassStyle = theme.glass == PanelTheme::GlassStyle::clear ? WindowMaterial::GlassStyle::clear
                                                                       : WindowMaterial::GlassStyle::regular;
        next.glassTint.reset();
        if (theme.glassTint) {
            next.glassTint = tintOf(*theme.glassTint);
        }
    }
    // The fill views, back to front: solid, frost, the baked Blend, the tint overlay.
    next.layers.clear();
    for (const Fill* fill : {&solid_, &frost_}) {
        if (!fill->isHidden) {
            next.layers.push_back(layerOf(*fill));
        }
    }
    if (baked_ && !fieldPicture_.isEmpty()) {
        next.layers.push_back(WindowMaterial::Layer{{}, fieldPicture_});
    }
    if (!overlay_.isHidden) {
        next.layers.push_back(layerOf(overlay_));
    }
    if (next != *material) {
        window_->setMaterial(next);
    }
}

void ThemedBackdrop::applyAppearance(const std::optional<PanelTheme::Content>& content,
                                     ui::CustomView& view) {
    std::optional<ui::ColorScheme> appearance;
    if (content) {
        appearance =
            *content == PanelTheme::Content::darkAqua ? ui::ColorScheme::dark : ui::ColorScheme::light;
    }
    if (view.appearance() != appearance) {
        view.setAppearance(appearance);
    }
}

}  // namespace ombrix
