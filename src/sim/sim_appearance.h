// The simulated Mac's appearance and display settings, changed by the world's setters as the person
// would change them in System Settings.
#pragma once

#include <array>
#include <mutex>
#include <optional>

#include "platform/appearance.h"
#include "runtime/handler_list.h"

namespace ombrix {

// The accent colour as it converts under each appearance (indexed by `AccentAppearance`); none makes
// that conversion fail.
using SimAccentColors = std::array<std::optional<Rgba8>, 4>;

class SimAppearance final : public Appearance {
public:
    // The system blue, as a Mac with the default accent colour resolves it.
    static constexpr SimAccentColors kDefaultAccentColors{
        Rgba8{0x00, 0x7A, 0xFF, 0xFF}, Rgba8{0x0A, 0x84, 0xFF, 0xFF}, Rgba8{0x00, 0x40, 0xDD, 0xFF},
        Rgba8{0x40, 0x9C, 0xFF, 0xFF}};

    AppearanceName effectiveAppearance() const override;
    Subscription observeEffectiveAppearance(std::function<void(AppearanceName)> handler) override;
    AccessibilityDisplayOptions displayOptions() const override;
    Subscription observeDisplayOptions(std::function<void(AccessibilityDisplayOptions)> handler) override;
    std::optional<Rgba8> convertedAccentColor(AccentAppearance appearance) const override;
    Subscription observeSystemColors(std::function<void()> handler) override;
    std::optional<SRGBComponents> systemColor(SystemColor color, AppearanceName appearance) const override;
    ScrollerStyle scrollerStyle() const override;

    void setEffectiveAppearance(AppearanceName appearance);
    void setDisplayOptions(const AccessibilityDisplayOptions& options);
    void setAccentColors(const SimAccentColors& colors);
    void setScrollerStyle(ScrollerStyle style);
    // Every system colour's conversion to sRGB fails while set.
    void setSystemColorConversionFails(bool fails);

private:
    mutable std::mutex mutex_;
    AppearanceName appearance_ = AppearanceName::aqua;
    AccessibilityDisplayOptions options_;
    SimAccentColors accentColors_ = kDefaultAccentColors;
    ScrollerStyle scrollerStyle_ = ScrollerStyle::overlay;
    bool systemColorConversionFails_ = false;
    HandlerList<void(AppearanceName)> appearanceObservers_;
    HandlerList<void(AccessibilityDisplayOptions)> optionsObservers_;
    HandlerList<void()> systemColorsObservers_;
};

}  // namespace ombrix
