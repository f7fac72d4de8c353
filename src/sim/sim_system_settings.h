// What the person sets in System Settings that the program reads: the preferred languages, the
// appearance, the accent colour and the accessibility display options. A scenario gives them at the start
// and a script changes them during a run; each given field replaces the world's, the others stay.
//
// Values; the named accent colours resolve as macOS resolves them under each appearance.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/appearance.h"
#include "runtime/json.h"
#include "sim/sim_appearance.h"

namespace ombrix {

struct SimSystemSettings {
    std::optional<std::vector<std::string>> languages;  // most preferred first ("tr-TR", "en-US")
    std::optional<AppearanceName> appearance;
    std::optional<std::string> accentColor;  // one of `accentColorNames()`
    std::optional<bool> increaseContrast;
    std::optional<bool> reduceTransparency;
    std::optional<bool> reduceMotion;
    std::optional<bool> fullKeyboardAccess;

    bool operator==(const SimSystemSettings&) const = default;

    // Why a key of `object` cannot be read as a setting: the key and what it must be.
    struct Fault {
        std::string key;
        std::string expected;
    };
    // Reads the keys of `object` that name a setting ("languages", "appearance", "accentColor",
    // "increaseContrast", "reduceTransparency", "reduceMotion", "fullKeyboardAccess") into `into`; the
    // other keys are the caller's. None when each one given holds a value it takes.
    static std::optional<Fault> read(const Json& object, SimSystemSettings& into);

    // Whether nothing is given.
    bool empty() const { return *this == SimSystemSettings{}; }

    // `options` with every flag given here set.
    AccessibilityDisplayOptions appliedTo(AccessibilityDisplayOptions options) const;

    // The accent colours System Settings offers, "blue" (the default) first.
    static const std::vector<std::string>& accentColorNames();
    // How the named accent converts under each appearance; none for a name System Settings does not offer.
    static std::optional<SimAccentColors> accentColors(std::string_view name);
    // Whether `tag` reads as a language macOS lists: a language code of two or three lower-case letters,
    // then optional subtags of letters and digits after "-" ("tr", "en-GB", "zh-Hans-CN").
    static bool isLanguage(std::string_view tag);
    // The localization macOS chooses for an app that has `localizations` (its first is its development
    // language) from the preferred languages: the first language whose base language the app has, else
    // the development language.
    static std::string chosenLocalization(const std::vector<std::string>& languages,
                                          const std::vector<std::string>& localizations);
};

}  // namespace ombrix
