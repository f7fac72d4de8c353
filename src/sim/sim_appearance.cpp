#include "sim/sim_appearance.h"

#include <cstddef>
#include <utility>

namespace ombrix {

AppearanceName SimAppearance::effectiveAppearance() const {
    std::lock_guard lock(mutex_);
    return appearance_;
}

Subscription SimAppearance::observeEffectiveAppearance(std::function<void(AppearanceName)> handler) {
    return appearanceObservers_.add(std::move(handler));
}

AccessibilityDisplayOptions SimAppearance::displayOptions() const {
    std::lock_guard lock(mutex_);
    return options_;
}

Subscription SimAppearance::observeDisplayOptions(std::function<void(AccessibilityDisplayOptions)> handler) {
    return optionsObservers_.add(std::move(handler));
}

std::optional<Rgba8> SimAppearance::convertedAccentColor(AccentAppearance appearance) const {
    std::lock_guard lock(mutex_);
    return accentColors_[static_cast<std::size_t>(appearance)];
}

Subscription SimAppearance::observeSystemColors(std::function<void()> handler) {
    return systemColorsObservers_.add(std::move(handler));
}

std::optional<SRGBComponents> SimAppearance::systemColor(SystemColor color, AppearanceName appearance) const {
    std::lock_guard lock(mutex_);
    if (systemColorConversionFails_) {
        return std::nullopt;
    }
    // macOS lightens its system colours under the dark appearances: system red is #FF3B30 in aqua and
    // #FF453A in darkAqua.
    switch (color) {
        case SystemColor::red:
            return isDark(appearance) ? SRGBComponents{1, 69.0 / 255, 58.0 / 255, 1}
                                      : SRGBComponents{1, 59.0 / 255, 48.0 / 255, 1};
    }
    return std::nullopt;
}

ScrollerStyle SimAppearance::scrollerStyle() const {
    std::lock_guard lock(mutex_);
    return scrollerStyle_;
}

void SimAppearance::setEffectiveAppearance(AppearanceName appearance) {
    {
        std::lock_guard lock(mutex_);
        if (appearance_ == appearance) {
            return;
        }
        appearance_ = appearance;
    }
    // macOS reports the effective appearance by key-value observation, only when it changes.
    appearanceObservers_.notify(appearance);
}

void SimAppearance::setDisplayOptions(const AccessibilityDisplayOptions& options) {
    {
        std::lock_guard lock(mutex_);
        if (options_ == options) {
            return;
        }
        options_ = options;
    }
    // The workspace posts its display-options notification when a setting changes.
    optionsObservers_.notify(options);
}

void SimAppearance::setAccentColors(const SimAccentColors& colors) {
    {
        std::lock_guard lock(mutex_);
        if (accentColors_ == colors) {
            return;
        }
        accentColors_ = colors;
    }
    // A new accent colour changes the system colours: the default centre posts its colours-changed
    // notice.
    systemColorsObservers_.notify();
}

void SimAppearance::setScrollerStyle(ScrollerStyle style) {
    std::lock_guard lock(mutex_);
    scrollerStyle_ = style;
}

void SimAppearance::setSystemColorConversionFails(bool fails) {
    std::lock_guard lock(mutex_);
    systemColorConversionFails_ = fails;
}

}  // namespace ombrix
