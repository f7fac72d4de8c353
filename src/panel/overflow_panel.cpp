#include "panel/overflow_panel.h"

#include "platform/application.h"
#include "runtime/string_catalog.h"
#include "ui/platform_symbol_source.h"
#include "ui/shape.h"
#include "ui/shape_style.h"

namespace ombrix {

namespace {

const Rect kStartFrame(0, 0, 100, 100);

AppearanceName appearanceNamed(PanelTheme::Content content) {
    return content == PanelTheme::Content::darkAqua ? AppearanceName::darkAqua : AppearanceName::aqua;
}

}  // namespace

OverflowPanel::OverflowPanel(Services services, ui::View content) : services_(std::move(services)) {
    // The real frame comes from the controller before the panel first shows.
    window_ = services_.windows->makeWindow(kStartFrame, kStyle);
    backdrop_ = std::make_unique<ThemedBackdrop>(
        window_, services_.appearance, services_.osVersion,
        ThemedBackdrop::Placement{
            .blendsWithinWindow = false, .masksSolidFill = false, .cornerRadius = kCornerRadius});
    window_->setLevel(WindowLevel::status);
    window_->setCollectionBehavior(kCollectionBehavior);
    window_->setHidesOnDeactivate(false);
    window_->setHasShadow(true);
    window_->setCanBecomeKey(true);
    // The window list and assistive apps name the panel by it.
    window_->setTitle(localized(kAccessibilityLabelKey));
    ui::HostingView::Options hosting = services_.hosting;
    if (!hosting.symbols && services_.symbols) {
        symbolSource_ = std::make_unique<ui::PlatformSymbolSource>(services_.symbols);
        hosting.symbols = symbolSource_.get();
    }
    outline_ = std::make_shared<PanelOutlineView>(kCornerRadius);
    // The container: the theme's fills at the back, under the content, the outline over both, and all of
    // it masked to the rounded corners whatever the theme fills with (a solid fill included).
    ui::View container =
        backdrop_->behind(std::move(content))
            .overlay(ui::customView(outline_))
            .clipShape(ui::Shape::roundedRectangle(kCornerRadius, ui::RoundedCornerStyle::continuous));
    content_ = std::make_unique<ui::HostingView>(std::move(container), window_, std::move(hosting));
    updateEnvironment();
    // Key equivalents first, as a panel's performKeyEquivalent precedes its keyDown; the views take the
    // rest.
    // The panel ends this connection in its destructor, so the handler never outlives it.
    window_->setEventHandler([this](const Event& event) { handle(event); });
    if (services_.appearance) {
        appearanceObservation_ = services_.appearance->observeEffectiveAppearance([this](AppearanceName) {
            // The separator colour differs by appearance: redraw the outline in the new one.
            if (!window_->appearance()) {
                ++outlineRedraws_;
            }
            updateEnvironment();
        });
        displayOptionsObservation_ = services_.appearance->observeDisplayOptions(
            [this](const AccessibilityDisplayOptions&) { updateEnvironment(); });
    }
}

OverflowPanel::~OverflowPanel() {
    window_->setEventHandler(nullptr);
}

void OverflowPanel::updateEnvironment() {
    const AccessibilityDisplayOptions options =
        services_.appearance ? services_.appearance->displayOptions() : AccessibilityDisplayOptions{};
    const ui::ColorScheme scheme =
        isDark(outlineAppearance()) ? ui::ColorScheme::dark : ui::ColorScheme::light;
    const ui::ColorSchemeContrast contrast =
        options.increaseContrast ? ui::ColorSchemeContrast::increased : ui::ColorSchemeContrast::standard;
    const ui::EnvironmentValues& current = content_->environment();
    // The outline's separator colour follows the same appearance and contrast.
    ui::EnvironmentValues outlined = current;
    outlined.colorScheme = scheme;
    outlined.colorSchemeContrast = contrast;
    outline_->setBorderColor(ui::ShapeStyle::separator().resolveColor(outlined));
    if (current.colorScheme == scheme && current.colorSchemeContrast == contrast &&
        current.accessibilityReduceMotion == options.reduceMotion) {
        return;
    }
    content_->setEnvironment([&](ui::EnvironmentValues& environment) {
        environment.colorScheme = scheme;
        environment.colorSchemeContrast = contrast;
        environment.accessibilityReduceMotion = options.reduceMotion;
    });
}

void OverflowPanel::handle(const Event& event) {
    if (event.type == EventType::keyDown && (event.modifierFlags & ModifierFlag::command) != 0 &&
        performKeyEquivalent(event)) {
        return;
    }
    content_->handle(event);
}

bool OverflowPanel::performKeyEquivalent(const Event& event) {
    return services_.editKeyEquivalent && services_.editKeyEquivalent(event);
}

void OverflowPanel::applyTheme(const PanelTheme::Resolved& theme) {
    const std::optional<PanelTheme::Content> forced = theme.forcedAppearance();
    const std::optional<AppearanceName> current = window_->appearance();
    if (forced) {
        const AppearanceName wanted = appearanceNamed(*forced);
        if (current != wanted) {
            window_->setAppearance(wanted);
        }
    } else if (current) {
        window_->setAppearance(std::nullopt);
    }
    updateEnvironment();
    if (outline_->isHidden() == theme.showsOutline) {
        outline_->setHidden(!theme.showsOutline);
        ++outlineRedraws_;
    }
    backdrop_->apply(theme, /*animated=*/false);
    if (window_->isVisible()) {
        window_->invalidateShadow();
    }
}

AppearanceName OverflowPanel::outlineAppearance() const {
    if (std::optional<AppearanceName> own = window_->appearance()) {
        return *own;
    }
    return services_.appearance ? services_.appearance->effectiveAppearance() : AppearanceName::aqua;
}

}  // namespace ombrix
