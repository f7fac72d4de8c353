// The appearance the system draws in and the person's display settings.
//
// - The app's effective appearance is the best match among aqua, darkAqua, vibrantLight and
//   vibrantDark; it changes when the person switches light and dark (or the system does, on a
//   schedule), from outside the program.
// - The accessibility display options (reduce transparency, increase contrast, reduce motion,
//   VoiceOver, Full Keyboard Access) are the person's settings; they too change from outside.
// - Observers are called on the main loop, once per change, with the new value;
//   a setting written again unchanged calls nobody. After the `Subscription` ends, no call starts.
// - The accent colour is the person's choice resolved under an appearance, in sRGB. Resolving may fail
//   (a colour that does not convert); `accentColor` then falls back to the system blue of the
//   appearance: #007AFF under aqua and its high-contrast form, #0A84FF under darkAqua and its
//   high-contrast form. The system colours' observers are called when the person picks another accent
//   colour (the system posts its colours-changed notice then), without the new colours.
// - The system colours (system red, ...) differ by appearance: each resolves under a named appearance and
//   converts to sRGB, a conversion that may fail.
// - The scroller style is overlay (scroll bars appear while scrolling) or legacy (always shown).
//
// Thread-safe.
#pragma once

#include <functional>
#include <optional>

#include "runtime/image.h"
#include "runtime/subscription.h"

namespace ombrix {

enum class AppearanceName { aqua, darkAqua, vibrantLight, vibrantDark };

// The appearances an accent colour is resolved under.
enum class AccentAppearance { aqua, darkAqua, aquaHighContrast, darkAquaHighContrast };

enum class ScrollerStyle { overlay, legacy };

// The system's named colours a program resolves itself.
enum class SystemColor { red };

// A colour's straight sRGB components, nominally 0 to 1.
struct SRGBComponents {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    bool operator==(const SRGBComponents&) const = default;
};

struct AccessibilityDisplayOptions {
    bool reduceTransparency = false;
    bool increaseContrast = false;
    bool reduceMotion = false;
    bool voiceOver = false;
    bool fullKeyboardAccess = false;

    bool operator==(const AccessibilityDisplayOptions&) const = default;
};

// Whether an appearance is one of the dark ones.
constexpr bool isDark(AppearanceName appearance) {
    return appearance == AppearanceName::darkAqua || appearance == AppearanceName::vibrantDark;
}

class Appearance {
public:
    static constexpr Rgba8 kAquaFallbackAccent{0x00, 0x7A, 0xFF, 0xFF};
    static constexpr Rgba8 kDarkAquaFallbackAccent{0x0A, 0x84, 0xFF, 0xFF};

    virtual ~Appearance() = default;

    virtual AppearanceName effectiveAppearance() const = 0;
    [[nodiscard]] virtual Subscription observeEffectiveAppearance(
        std::function<void(AppearanceName)> handler) = 0;

    virtual AccessibilityDisplayOptions displayOptions() const = 0;
    [[nodiscard]] virtual Subscription observeDisplayOptions(
        std::function<void(AccessibilityDisplayOptions)> handler) = 0;

    // The accent colour under `appearance` as the system converts it to sRGB; none when that fails.
    virtual std::optional<Rgba8> convertedAccentColor(AccentAppearance appearance) const = 0;
    [[nodiscard]] virtual Subscription observeSystemColors(std::function<void()> handler) = 0;

    // `color` as it resolves under `appearance`, converted to sRGB; none when the conversion fails.
    virtual std::optional<SRGBComponents> systemColor(SystemColor color, AppearanceName appearance) const = 0;

    virtual ScrollerStyle scrollerStyle() const = 0;

    // The accent colour under `appearance`, the system blue of that appearance when the conversion fails.
    Rgba8 accentColor(AccentAppearance appearance) const {
        if (std::optional<Rgba8> converted = convertedAccentColor(appearance)) {
            return *converted;
        }
        return appearance == AccentAppearance::aqua || appearance == AccentAppearance::aquaHighContrast
                   ? kAquaFallbackAccent
                   : kDarkAquaFallbackAccent;
    }
};

}  // namespace ombrix
