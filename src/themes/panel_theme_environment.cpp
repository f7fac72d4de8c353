/*
 * Reads the Mac's appearance, accessibility options and accent through the shared `Appearance`
 * once at construction, then keeps them current. `make` builds the object and subscribes three
 * observers, which hold only a weak pointer and call `refresh`. `refresh` rereads everything and
 * writes each observable field through `setIfChanged`. With a null `Appearance`, the fields keep
 * their defaults (light, both options off, system blue) and nothing is subscribed.
 */
#include "themes/panel_theme_environment.h"

#include "runtime/main_thread.h"

namespace ombrix {

namespace {

// Scales 8-bit channels to 0...1 and makes the colour opaque, e.g. (0, 128, 255) becomes (0,
// 0.502, 1, 1).
RGBAColor fromRgba8(const Rgba8& c) {
    return RGBAColor{c.r / 255.0, c.g / 255.0, c.b / 255.0, 1};
}

}  // namespace

// `new` is used because the constructor is private, which `std::make_shared` cannot reach. The
// subscriptions are made only after a `shared_ptr` owns the object, so a `weak_ptr` can be taken
// from it.
std::shared_ptr<PanelThemeEnvironment> PanelThemeEnvironment::make(std::shared_ptr<Appearance> appearance,
                                                                   OSVersionFlags osVersion) {
    std::shared_ptr<PanelThemeEnvironment> environment(
        new PanelThemeEnvironment(std::move(appearance), osVersion));
    if (!environment->appearance_) {
        return environment;
    }
    // The callbacks capture this weak pointer, so they never keep the environment alive; once it
    // is gone, `lock` fails and the callback does nothing.
    std::weak_ptr<PanelThemeEnvironment> weak = environment;
    environment->appearanceObservation_ =
        environment->appearance_->observeEffectiveAppearance([weak](AppearanceName) {
            if (auto self = weak.lock()) {
                self->refresh();
            }
        });
    environment->optionsObservation_ =
        environment->appearance_->observeDisplayOptions([weak](AccessibilityDisplayOptions) {
            if (auto self = weak.lock()) {
                self->refresh();
            }
        });
    // Another accent colour alone changes neither the appearance nor an option.
    environment->systemColorsObservation_ = environment->appearance_->observeSystemColors([weak] {
        if (auto self = weak.lock()) {
            self->refresh();
        }
    });
    return environment;
}

PanelThemeEnvironment::PanelThemeEnvironment(std::shared_ptr<Appearance> appearance, OSVersionFlags osVersion)
    : appearance_(std::move(appearance)), osVersion_(osVersion) {
    if (!appearance_) {
        return;
    }
    // Options are read once and the same `increaseContrast` is passed to `readAccent`, so the
    // accent matches the contrast setting stored beside it.
    const AccessibilityDisplayOptions options = appearance_->displayOptions();
    increaseContrast_.setIfChanged(options.increaseContrast);
    macAppearance_.setIfChanged(readMacAppearance());
    reduceTransparency_.setIfChanged(options.reduceTransparency);
    accent_.setIfChanged(readAccent(options.increaseContrast));
}

PanelTheme::Appearance PanelThemeEnvironment::readMacAppearance() const {
    return isDark(appearance_->effectiveAppearance()) ? PanelTheme::Appearance::dark
                                                      : PanelTheme::Appearance::light;
}

// Increase Contrast selects the high-contrast accent variants for both appearances.
PanelTheme::AppearanceColor PanelThemeEnvironment::readAccent(bool increaseContrast) const {
    const AccentAppearance light =
        increaseContrast ? AccentAppearance::aquaHighContrast : AccentAppearance::aqua;
    const AccentAppearance dark =
        increaseContrast ? AccentAppearance::darkAquaHighContrast : AccentAppearance::darkAqua;
    // A side that cannot be converted takes the system blue of its appearance.
    const std::optional<Rgba8> lightColour = appearance_->convertedAccentColor(light);
    const std::optional<Rgba8> darkColour = appearance_->convertedAccentColor(dark);
    return PanelTheme::AppearanceColor{
        lightColour ? fromRgba8(*lightColour) : PanelTheme::kDefaultAccent.aqua,
        darkColour ? fromRgba8(*darkColour) : PanelTheme::kDefaultAccent.darkAqua};
}

// Each `setIfChanged` leaves an unchanged field alone, so an observer callback that found nothing
// new writes nothing.
void PanelThemeEnvironment::refresh() {
    OMBRIX_ASSERT_MAIN_THREAD();
    if (!appearance_) {
        return;
    }
    const AccessibilityDisplayOptions options = appearance_->displayOptions();
    macAppearance_.setIfChanged(readMacAppearance());
    reduceTransparency_.setIfChanged(options.reduceTransparency);
    increaseContrast_.setIfChanged(options.increaseContrast);
    accent_.setIfChanged(readAccent(options.increaseContrast));
}

}  // namespace ombrix
