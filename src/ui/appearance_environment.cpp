/*
 * Keeps a cached copy of the environment values the appearance service decides, and reads them
 * again whenever the service reports a new effective appearance or new display options. The
 * constructor fills the cache once, then subscribes both service observers to refresh. Refresh
 * refills the cache and then notifies this adapter's own observers. values() copies the cached
 * fields onto a caller's base, and the static fill can be used on any EnvironmentValues without an
 * adapter.
 */
#include "ui/appearance_environment.h"

#include <utility>

#include "ui/keyboard_navigation.h"

namespace ombrix::ui {

AppearanceEnvironment::AppearanceEnvironment(std::shared_ptr<Appearance> appearance)
    : appearance_(std::move(appearance)) {
    // The cache is filled before subscribing, so values() is complete even if no change ever
    // arrives.
    fill(values_, *appearance_);
    // The subscriptions are the last members, so they end before anything their handlers touch goes.
    appearanceSubscription_ = appearance_->observeEffectiveAppearance([this](AppearanceName) { refresh(); });
    optionsSubscription_ =
        appearance_->observeDisplayOptions([this](AccessibilityDisplayOptions) { refresh(); });
}

void AppearanceEnvironment::fill(EnvironmentValues& values, const Appearance& appearance) {
    const bool dark = isDark(appearance.effectiveAppearance());
    const AccessibilityDisplayOptions options = appearance.displayOptions();
    values.colorScheme = dark ? ColorScheme::dark : ColorScheme::light;
    values.colorSchemeContrast =
        options.increaseContrast ? ColorSchemeContrast::increased : ColorSchemeContrast::standard;
    values.accessibilityReduceMotion = options.reduceMotion;
    values.set(fullKeyboardAccessKey, options.fullKeyboardAccess);
    // The accent's appearance comes from the two flags: dark with increased contrast gives
    // darkAquaHighContrast, and light without it gives aqua.
    AccentAppearance under;
    if (dark) {
        under =
            options.increaseContrast ? AccentAppearance::darkAquaHighContrast : AccentAppearance::darkAqua;
    } else {
        under = options.increaseContrast ? AccentAppearance::aquaHighContrast : AccentAppearance::aqua;
    }
    const Rgba8 accent = appearance.accentColor(under);
    // The service gives alpha as 0...255 while Color takes 0...1, so an alpha of 255 becomes 1.0
    // and 128 about 0.5.
    values.accentColor = render::Color::fromRgb8(accent.r, accent.g, accent.b, accent.a / 255.0);
}

// Copies exactly the five fields that fill writes, so every other field of base passes through
// unchanged.
EnvironmentValues AppearanceEnvironment::values(EnvironmentValues base) const {
    base.colorScheme = values_.colorScheme;
    base.colorSchemeContrast = values_.colorSchemeContrast;
    base.accessibilityReduceMotion = values_.accessibilityReduceMotion;
    base.accentColor = values_.accentColor;
    base.set(fullKeyboardAccessKey, values_[fullKeyboardAccessKey]);
    return base;
}

Subscription AppearanceEnvironment::observe(std::function<void()> changed) {
    // Called on the main loop already, straight after the values are read again.
    return observers_.add(std::move(changed), Executor::immediate());
}

void AppearanceEnvironment::refresh() {
    // The cache is refilled before the observers run, so an observer that calls values() sees the
    // new state.
    fill(values_, *appearance_);
    observers_.notify();
}

}  // namespace ombrix::ui
