#include "themes/themed_backdrop.h"

#include "menubar/os_version_flags.h"
#include "themes/glass_backdrop.h"

namespace ombrix {

namespace {

ThemedBackdrop::Fill showing(std::vector<RGBAColor> colors) {
    return ThemedBackdrop::Fill{colors.empty(), std::move(colors)};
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

    if (OSVersionFlags::hasLiquidGlass(macOSMajorVersion_)) {
        std::optional<WindowMaterial> material = window_->material();
        if (material && material->kind == WindowMaterial::Kind::glass) {
            WindowMaterial next = *material;
            next.glassStyle = theme.glass == PanelTheme::GlassStyle::clear
                                  ? WindowMaterial::GlassStyle::clear
                                  : WindowMaterial::GlassStyle::regular;
            next.glassTint.reset();
            if (theme.glassTint) {
                next.glassTint = WindowMaterial::Tint{theme.glassTint->red, theme.glassTint->green,
                                                      theme.glassTint->blue, theme.glassTint->alpha};
            }
            if (next != *material) {
                window_->setMaterial(next);
            }
        }
    }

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
    if (!hasBlend || (theme.strength <= 0 && !base)) {
        baked_.reset();
    } else {
        baked_ = Baked{*theme.freeform, theme.freeformSpread, theme.strength, base};
    }
    ++redraws_;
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
