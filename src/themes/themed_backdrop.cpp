/*
 * Turns a resolved panel theme into the material and the four fills a surface draws. The
 * constructor picks the material once and either sets it on the window or keeps it in
 * drawnMaterial_ for the fill view to paint. `apply` skips a theme equal to the last one, starts a
 * cross-fade when the content flips, updates the glass style and tint through `applyGlass`, works
 * out the solid, frost and overlay fills and the Blend to bake, and hands all of it to the fill
 * view in one `setContents` call. `bake` remembers the last Blend whose picture was made, so an
 * unchanged Blend costs nothing.
 */
#include "themes/themed_backdrop.h"

#include <utility>

#include "menubar/os_version_flags.h"
#include "themes/freeform_field.h"
#include "themes/glass_backdrop.h"
#include "ui/containers.h"
#include "ui/view_representable.h"

namespace ombrix {

namespace {

// An empty colour list yields a hidden fill; braced initialisation runs left to right, so
// emptiness is read before the colours are moved.
ThemedBackdrop::Fill showing(std::vector<RGBAColor> colors) {
    return ThemedBackdrop::Fill{colors.empty(), std::move(colors)};
}

// Copies the four channels unchanged into the window material's tint.
WindowMaterial::Tint tintOf(const RGBAColor& colour) {
    return WindowMaterial::Tint{colour.red, colour.green, colour.blue, colour.alpha};
}

}  // namespace

ThemedBackdrop::ThemedBackdrop(std::shared_ptr<Window> window, std::shared_ptr<Appearance> appearance,
                               OSVersionFlags osVersion, Placement placement)
    : window_(std::move(window)),
      appearance_(std::move(appearance)),
      osVersion_(osVersion),
      blendsWithinWindow_(placement.blendsWithinWindow),
      masksSolidFill_(placement.masksSolidFill),
      cornerRadius_(placement.cornerRadius) {
    // Only the visual-effect kind has a blending mode; it blends within the window when the
    // backdrop lies inside other views.
    WindowMaterial material = GlassBackdrop::material(osVersion_, cornerRadius_);
    if (material.kind == WindowMaterial::Kind::visualEffect) {
        material.blendsBehindWindow = !blendsWithinWindow_;
    }
    // With a window the material goes onto it; without one it is kept so `apply` can give its look
    // to the view to draw.
    if (window_) {
        window_->setMaterial(material);
    } else {
        drawnMaterial_ = material;
    }
    // Liquid Glass versions draw continuous corners, earlier ones circular corners.
    view_ = std::make_shared<BackdropFillView>(
        cornerRadius_,
        osVersion_.hasLiquidGlass() ? ui::RoundedCornerStyle::continuous : ui::RoundedCornerStyle::circular,
        masksSolidFill_);
}

// With hit testing off, the content is marked not hit-testable, so presses pass through the
// backdrop and its content alike; the fill view comes first in the stack, behind the content.
ui::View ThemedBackdrop::behind(ui::View content) const {
    return ui::zstack(ui::Alignment::topLeading(),
                      {ui::customView(view_),
                       isHitTestable_ ? std::move(content) : std::move(content).allowsHitTesting(false)});
}

void ThemedBackdrop::setCornerRadius(double radius) {
    // An unchanged radius returns early and touches neither the window nor the view.
    if (radius == cornerRadius_) {
        return;
    }
    cornerRadius_ = radius;
    if (window_) {
        GlassBackdrop::setCornerRadius(*window_, cornerRadius_);
    }
    view_->setCornerRadius(cornerRadius_);
}

void ThemedBackdrop::apply(const PanelTheme::Resolved& theme, bool animated) {
    // A Blend whose picture could not be made is tried again even for the same theme.
    const bool bakePending = fieldShown_ && !baked_;
    if (resolved_ && *resolved_ == theme && !bakePending) {
        return;
    }
    // The content's text flips colour with the appearance: fade across rather than jump.
    if (resolved_ && resolved_->content != theme.content) {
        addCrossFade();
    }
    resolved_ = theme;
    applyGlass(theme);

    const bool solidGlass = theme.glass == PanelTheme::GlassStyle::solid;
    const bool hasBlend = theme.freeform.has_value();
    // Solid glass shows the solid fill unless a Blend takes its place; other glass shows the frost
    // when there is one, and the tint gradient unless a Blend replaces it. Solid glass with a
    // Blend hides all three and leaves only the baked field.
    solid_ = solidGlass && !hasBlend ? showing(theme.solidFill) : Fill{};
    frost_ = !solidGlass && theme.frostLayer ? showing({*theme.frostLayer}) : Fill{};
    overlay_ = !solidGlass && !hasBlend ? showing(theme.tintStops) : Fill{};
    // A Blend on solid glass is baked opaque over the content's grey; on other glass, translucent.
    std::optional<RGBAColor> base;
    if (solidGlass) {
        // On solid glass the content's base colour lies under the Blend, making the baked picture
        // opaque.
        base = PanelTheme::kBaseColour[theme.content];
    }
    std::optional<Baked> baked;
    // A Blend is baked only when it has some strength or an opaque base; a zero-strength Blend on
    // translucent glass hides the field.
    if (hasBlend && (theme.strength > 0 || base)) {
        baked = Baked{*theme.freeform, theme.freeformSpread, theme.strength, base};
    }
    bake(std::move(baked));

    BackdropFillView::Contents contents;
    // Only a backdrop without a window draws the material itself, in its dark look for dark
    // content.
    if (drawnMaterial_) {
        contents.material = BackdropFillView::Material{
            drawnMaterial_->look(theme.content == PanelTheme::Content::darkAqua), drawnMaterial_->glassTint};
    }
    contents.solid = solid_;
    contents.frost = frost_;
    contents.field = fieldShown_ ? bakedPicture_ : Image();
    contents.overlay = overlay_;
    // `setContents` reports whether anything changed; only then is a redraw counted.
    if (view_->setContents(std::move(contents))) {
        ++redraws_;
    }
    // Not animated: the view draws now, so the theme is on screen before `apply` returns.
    if (!animated) {
        view_->displayIfNeeded();
    }
}

void ThemedBackdrop::bake(std::optional<Baked> baked) {
    // Set from the request even when the bake below fails; that is what makes bakePending true on
    // the next `apply`.
    fieldShown_ = baked.has_value();
    // The same Blend is never baked twice; one hidden and shown again is.
    if (!baked) {
        baked_.reset();
        bakedPicture_ = Image();
        return;
    }
    // The same Blend inputs as the last successful bake keep the existing picture.
    if (baked == baked_) {
        return;
    }
    ++bakes_;
    // The pixels are computed on a kSide square and turned into an image; a missing image leaves
    // the field with an empty picture.
    std::optional<Image> picture =
        FreeformField::image(FreeformField::pixels(baked->points, baked->spread, FreeformField::kSide,
                                                   baked->base, baked->strength),
                             FreeformField::kSide);
    bakedPicture_ = picture.value_or(Image());
    // A Blend without a picture shows nothing and is not taken as baked, so that it is tried again.
    if (picture) {
        baked_ = std::move(baked);
    } else {
        baked_.reset();
    }
}

void ThemedBackdrop::addCrossFade() {
    // Without an appearance, Reduce Motion is taken as off.
    if (appearance_ && appearance_->displayOptions().reduceMotion) {
        return;
    }
    // A backdrop without its own window fades the window its view is in; an absent or hidden
    // window gets no fade.
    const std::shared_ptr<Window> window = window_ ? window_ : view_->window();
    if (!window || !window->isVisible()) {
        return;
    }
    // Everything inside the backdrop fades: where its view lies, else the whole window.
    const Rect rect = view_->frameInGraph().value_or(Rect(Point{}, window->frame().size));
    window->addCrossFade(WindowCrossFade{kCrossFadeKey, kCrossFade, rect});
    ++crossFades_;
}

void ThemedBackdrop::applyGlass(const PanelTheme::Resolved& theme) {
    // Only a glass material on a Liquid Glass version has a style and tint to change; a
    // visual-effect material is left as it was set.
    std::optional<WindowMaterial> current = window_ ? window_->material() : drawnMaterial_;
    if (!current || !osVersion_.hasLiquidGlass() || current->kind != WindowMaterial::Kind::glass) {
        return;
    }
    WindowMaterial next = *current;
    next.glassStyle = theme.glass == PanelTheme::GlassStyle::clear ? WindowMaterial::GlassStyle::clear
                                                                   : WindowMaterial::GlassStyle::regular;
    // The tint is cleared first so a theme without a glass tint removes an earlier one.
    next.glassTint.reset();
    if (theme.glassTint) {
        next.glassTint = tintOf(*theme.glassTint);
    }
    // An unchanged material is not set again on the window or the view.
    if (next == *current) {
        return;
    }
    if (window_) {
        window_->setMaterial(next);
    } else {
        drawnMaterial_ = next;
    }
}

void ThemedBackdrop::applyAppearance(const std::optional<PanelTheme::Content>& content,
                                     ui::CustomView& view) {
    // None leaves no appearance, so the view follows the system; dark-aqua content maps to dark
    // and any other content to light.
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
