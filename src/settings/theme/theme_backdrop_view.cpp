#include "settings/theme/theme_backdrop_view.h"

#include <memory>

#include "settings/theme/keyboardless_hosting_view.h"
#include "settings/theme/themed_backdrop_content.h"
#include "themes/themed_backdrop.h"
#include "ui/containers.h"
#include "ui/view_representable.h"

namespace ombrix {

namespace {

// The backdrop's own view, made once per identity; the backdrop lives in the coordinator.
struct BackdropLayer final : ui::ViewRepresentable {
    BackdropLayer(PanelTheme::Resolved resolved, double radius, OSVersionFlags version)
        : theme(std::move(resolved)), cornerRadius(radius), osVersion(version) {}

    PanelTheme::Resolved theme;
    double cornerRadius;
    OSVersionFlags osVersion;

    std::shared_ptr<void> makeCoordinator() const override {
        // It blends within the window, its solid fill keeps to the rounded corners, and it sits in
        // another window's views, so it draws the material itself.
        auto backdrop = std::make_shared<ThemedBackdrop>(
            nullptr, nullptr, osVersion,
            ThemedBackdrop::Placement{
                .blendsWithinWindow = true, .masksSolidFill = true, .cornerRadius = cornerRadius});
        backdrop->setHitTestable(false);
        return backdrop;
    }
    std::shared_ptr<ui::CustomView> makeView(const ui::RepresentableContext& context) const override {
        return context.coordinatorAs<ThemedBackdrop>()->view();
    }
    void updateView(ui::CustomView& view, const ui::RepresentableContext& context) const override {
        ThemedBackdrop& backdrop = *context.coordinatorAs<ThemedBackdrop>();
        backdrop.setCornerRadius(cornerRadius);
        ThemedBackdrop::applyAppearance(theme.forcedAppearance(), view);
        backdrop.apply(theme, true);
    }
};

}  // namespace

ui::View ThemeBackdropView::body() const {
    auto layer = std::make_shared<BackdropLayer>(theme, cornerRadius, osVersion);
    ui::View hosted = content ? content() : ui::View();
    return ui::zstack({ui::representable(std::shared_ptr<const ui::ViewRepresentable>(std::move(layer))),
                       KeyboardlessHostingView{ThemedBackdropContent{theme, std::move(hosted)}}})
        .allowsHitTesting(false);
}

}  // namespace ombrix
