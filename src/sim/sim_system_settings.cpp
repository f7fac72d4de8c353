/*
 * Reads the System Settings a scenario or script gives as a JSON object, checks each value, and
 * writes it into a SimSystemSettings whose fields stay empty unless given. read() validates with
 * isLanguage() and accentColors(), and builds its fault text from accentColorNames(), so the
 * accent table and the tag rules shape both what is accepted and what the fault says. appliedTo()
 * overlays the given accessibility flags on the caller's options. chosenLocalization() matches
 * preferred languages against an app's localizations by base language.
 */
#include "sim/sim_system_settings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace ombrix {

namespace {

// Pairs a name with its colour set; the order of kAccents is the order accentColorNames() reports,
// with "blue" first, and accentColors() scans it linearly.
struct NamedAccent {
    const char* name;
    SimAccentColors colors;  // aqua, darkAqua, and their high-contrast forms
};

// macOS's accent colours as they resolve to sRGB under each appearance.
constexpr std::array<NamedAccent, 8> kAccents{{
    {"blue", SimAppearance::kDefaultAccentColors},
    {"purple",
     {Rgba8{0xAF, 0x52, 0xDE, 0xFF}, Rgba8{0xBF, 0x5A, 0xF2, 0xFF}, Rgba8{0x89, 0x44, 0xAB, 0xFF},
      Rgba8{0xDA, 0x8F, 0xFF, 0xFF}}},
    {"pink",
     {Rgba8{0xFF, 0x2D, 0x55, 0xFF}, Rgba8{0xFF, 0x37, 0x5F, 0xFF}, Rgba8{0xD3, 0x0F, 0x45, 0xFF},
      Rgba8{0xFF, 0x64, 0x82, 0xFF}}},
    {"red",
     {Rgba8{0xFF, 0x3B, 0x30, 0xFF}, Rgba8{0xFF, 0x45, 0x3A, 0xFF}, Rgba8{0xD7, 0x00, 0x15, 0xFF},
      Rgba8{0xFF, 0x69, 0x61, 0xFF}}},
    {"orange",
     {Rgba8{0xFF, 0x95, 0x00, 0xFF}, Rgba8{0xFF, 0x9F, 0x0A, 0xFF}, Rgba8{0xC9, 0x34, 0x00, 0xFF},
      Rgba8{0xFF, 0xB3, 0x40, 0xFF}}},
    {"yellow",
     {Rgba8{0xFF, 0xCC, 0x00, 0xFF}, Rgba8{0xFF, 0xD6, 0x0A, 0xFF}, Rgba8{0xB2, 0x50, 0x00, 0xFF},
      Rgba8{0xFF, 0xD4, 0x26, 0xFF}}},
    {"green",
     {Rgba8{0x28, 0xCD, 0x41, 0xFF}, Rgba8{0x32, 0xD7, 0x4B, 0xFF}, Rgba8{0x24, 0x8A, 0x3D, 0xFF},
      Rgba8{0x30, 0xDB, 0x5B, 0xFF}}},
    {"graphite",
     {Rgba8{0x8E, 0x8E, 0x93, 0xFF}, Rgba8{0x98, 0x98, 0x9D, 0xFF}, Rgba8{0x6C, 0x6C, 0x70, 0xFF},
      Rgba8{0xAE, 0xAE, 0xB2, 0xFF}}},
}};

// ASCII letters only, so a base language with accented or upper-case letters fails isLanguage().
bool isLower(char c) {
    return c >= 'a' && c <= 'z';
}

bool isAlnum(char c) {
    // The cast to unsigned char is needed because std::isalnum has undefined behaviour for
    // negative char values other than EOF.
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

// "tr" of "tr-TR" (or "tr_TR").
std::string_view baseLanguage(std::string_view tag) {
    // With no separator find_first_of gives npos and substr(0, npos) keeps the whole tag ("en"
    // stays "en"); a tag that starts with "-" gives an empty base.
    return tag.substr(0, tag.find_first_of("-_"));
}

// The most languages a Mac's list holds here: far more than a person sets.
constexpr std::size_t kMaxLanguages = 64;

}  // namespace

// Keys are checked in a fixed order (languages, appearance, accentColor, then the four flags) and
// `into` is written as each key passes, so a fault leaves earlier keys applied: {"appearance":
// "dark", "reduceMotion": 1} sets darkAqua and then returns the fault for "reduceMotion". A value
// that is not an object yields no fault and changes nothing.
std::optional<SimSystemSettings::Fault> SimSystemSettings::read(const Json& object, SimSystemSettings& into) {
    if (!object.is_object()) {
        return std::nullopt;
    }
    if (const auto it = object.find("languages"); it != object.end()) {
        // An empty list or one over kMaxLanguages fails before any tag is looked at; all_of stops
        // at the first entry that is not a valid string tag.
        const bool listed = it->is_array() && !it->empty() && it->size() <= kMaxLanguages &&
                            std::all_of(it->begin(), it->end(), [](const Json& tag) {
                                return tag.is_string() && isLanguage(tag.get<std::string>());
                            });
        if (!listed) {
            return Fault{"languages",
                         "a list of 1 to 64 languages, most preferred first (\"tr-TR\", \"en\")"};
        }
        into.languages = it->get<std::vector<std::string>>();
    }
    if (const auto it = object.find("appearance"); it != object.end()) {
        // Comparing the Json value with a string literal is false for non-string values, so 5 or
        // null falls through to the fault, as does "Dark".
        if (*it == "light") {
            into.appearance = AppearanceName::aqua;
        } else if (*it == "dark") {
            into.appearance = AppearanceName::darkAqua;
        } else {
            return Fault{"appearance", "\"light\" or \"dark\""};
        }
    }
    if (const auto it = object.find("accentColor"); it != object.end()) {
        if (!it->is_string() || !accentColors(it->get<std::string>())) {
            // Built from the table, so the fault text follows kAccents: "blue", "purple", … with a
            // comma before each name after the first.
            std::string names;
            for (const std::string& name : accentColorNames()) {
                names += (names.empty() ? "\"" : ", \"") + name + "\"";
            }
            return Fault{"accentColor", "one of " + names};
        }
        into.accentColor = it->get<std::string>();
    }
    // Pointers into `into` let one loop read all four flags; the key text doubles as the fault's
    // key.
    const std::pair<const char*, std::optional<bool>*> flags[] = {
        {"increaseContrast", &into.increaseContrast},
        {"reduceTransparency", &into.reduceTransparency},
        {"reduceMotion", &into.reduceMotion},
        {"fullKeyboardAccess", &into.fullKeyboardAccess},
    };
    for (const auto& [key, field] : flags) {
        if (const auto it = object.find(key); it != object.end()) {
            if (!it->is_boolean()) {
                return Fault{key, "true or false"};
            }
            *field = it->get<bool>();
        }
    }
    return std::nullopt;
}

// value_or keeps the caller's flag wherever this object leaves one unset: with only reduceMotion =
// true given, the other three come back as passed in.
AccessibilityDisplayOptions SimSystemSettings::appliedTo(AccessibilityDisplayOptions options) const {
    options.increaseContrast = increaseContrast.value_or(options.increaseContrast);
    options.reduceTransparency = reduceTransparency.value_or(options.reduceTransparency);
    options.reduceMotion = reduceMotion.value_or(options.reduceMotion);
    options.fullKeyboardAccess = fullKeyboardAccess.value_or(options.fullKeyboardAccess);
    return options;
}

const std::vector<std::string>& SimSystemSettings::accentColorNames() {
    // Built once, on the first call, from kAccents; function-local statics are initialised once
    // even with concurrent first calls.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const NamedAccent& accent : kAccents) {
            all.emplace_back(accent.name);
        }
        return all;
    }();
    return names;
}

std::optional<SimAccentColors> SimSystemSettings::accentColors(std::string_view name) {
    for (const NamedAccent& accent : kAccents) {
        if (name == accent.name) {
            return accent.colors;
        }
    }
    return std::nullopt;
}

// "zh-Hans-CN" traces as base "zh" (two lower-case letters), then subtag "Hans" (4 characters),
// then "CN"; "en-" fails because the last subtag is empty, and a subtag of 9 or more characters
// fails.
bool SimSystemSettings::isLanguage(std::string_view tag) {
    const std::string_view base = baseLanguage(tag);
    if (base.size() < 2 || base.size() > 3 || !std::all_of(base.begin(), base.end(), isLower)) {
        return false;
    }
    // The rest starts at the separator baseLanguage() stopped at; an "_" there fails the check
    // below, so "tr_TR" is not accepted here although baseLanguage() splits it.
    std::string_view rest = tag.substr(base.size());
    while (!rest.empty()) {
        if (rest.front() != '-') {
            return false;
        }
        rest.remove_prefix(1);
        // find gives npos for the last subtag, and min clamps that to the remaining length.
        const std::size_t length = std::min(rest.find('-'), rest.size());
        if (length == 0 || length > 8 || !std::all_of(rest.begin(), rest.begin() + length, isAlnum)) {
            return false;
        }
        rest.remove_prefix(length);
    }
    return true;
}

// Languages are tried in order, and for each the localizations in order: languages ["tr-TR",
// "en-US"] with localizations ["en", "tr"] give "tr". Comparison is against the whole localization
// string, so a localization such as "en-GB" matches no base language.
std::string SimSystemSettings::chosenLocalization(const std::vector<std::string>& languages,
                                                  const std::vector<std::string>& localizations) {
    for (const std::string& language : languages) {
        const std::string_view base = baseLanguage(language);
        for (const std::string& localization : localizations) {
            if (localization == base) {
                return localization;
            }
        }
    }
    // No match falls back to the first localization; with no localizations at all the result is
    // "en".
    return localizations.empty() ? std::string("en") : localizations.front();
}

}  // namespace ombrix
