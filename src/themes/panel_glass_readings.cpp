/*
 * Holds the measured glass colours in a table keyed by release, content and glass, and answers
 * lookups for them. Each lookup first checks whether the glass can be measured at all and then
 * requires a complete entry. Both public lookups share the gate in measuredEntry and report
 * wallpapers in the fixed light, busy, dark, white order.
 */
#include "themes/panel_glass_readings.h"

namespace ombrix::PanelGlassReadings {

namespace {

using PanelTheme::Content;
using PanelTheme::GlassStyle;
using PanelTheme::rgb8;

// Every result lists wallpapers in this order and skips any the entry lacks.
constexpr std::array<Wallpaper, 4> kWallpapers{Wallpaper::light, Wallpaper::busy, Wallpaper::dark,
                                               Wallpaper::white};

// The entry of `state` when it holds the three wallpapers every entry must have.
const std::map<Wallpaper, RGBAColor>* fullEntry(const Table& table, const State& state) {
    auto found = table.readings.find(state);
    if (found == table.readings.end()) {
        return nullptr;
    }
    // White is left out of this check, so an entry with only light, busy and dark counts as
    // complete.
    for (Wallpaper required : {Wallpaper::light, Wallpaper::busy, Wallpaper::dark}) {
        if (!found->second.contains(required)) {
            return nullptr;
        }
    }
    return &found->second;
}

const std::map<Wallpaper, RGBAColor>* measuredEntry(GlassStyle glass, Content content,
                                                    const OSVersionFlags& osVersion, bool reduceTransparency,
                                                    bool increaseContrast, const Table& table) {
    // Only regular glass and the material before Liquid Glass count as translucent here; either
    // accessibility option, or a release with no tabulated value, gives none.
    const bool translucent = glass == GlassStyle::regular || glass == GlassStyle::material15;
    if (!translucent || reduceTransparency || increaseContrast) {
        return nullptr;
    }
    const std::optional<MacOSRelease> release = osVersion.tabulatedRelease();
    return release ? fullEntry(table, State{*release, content, glass}) : nullptr;
}

Table makeMeasured() {
    Table table;
    // Every entry here is for regular glass, so other glass styles find no entry in this table.
    // The macOS 26 entries have no white reading and yield three colours; the macOS 27 entries
    // yield four.
    table.readings[{MacOSRelease::macOS26, Content::aqua, GlassStyle::regular}] = {
        {Wallpaper::light, rgb8(246, 245, 241)},
        {Wallpaper::busy, rgb8(200, 234, 215)},
        {Wallpaper::dark, rgb8(204, 199, 193)},
    };
    table.readings[{MacOSRelease::macOS26, Content::darkAqua, GlassStyle::regular}] = {
        {Wallpaper::light, rgb8(89, 88, 85)},
        {Wallpaper::busy, rgb8(38, 74, 59)},
        {Wallpaper::dark, rgb8(42, 38, 33)},
    };
    table.readings[{MacOSRelease::macOS27, Content::darkAqua, GlassStyle::regular}] = {
        {Wallpaper::light, rgb8(87, 86, 84)},
        {Wallpaper::busy, rgb8(79, 80, 67)},
        {Wallpaper::dark, rgb8(90, 81, 69)},
        {Wallpaper::white, rgb8(146, 146, 146)},
    };
    table.readings[{MacOSRelease::macOS27, Content::aqua, GlassStyle::regular}] = {
        {Wallpaper::light, rgb8(252, 251, 247)},
        {Wallpaper::busy, rgb8(229, 230, 213)},
        {Wallpaper::dark, rgb8(155, 145, 132)},
        {Wallpaper::white, rgb8(254, 253, 251)},
    };
    return table;
}

}  // namespace

std::optional<std::vector<RGBAColor>> Table::colours(const State& state) const {
    const std::map<Wallpaper, RGBAColor>* entry = fullEntry(*this, state);
    if (entry == nullptr) {
        return std::nullopt;
    }
    std::vector<RGBAColor> result;
    for (Wallpaper wallpaper : kWallpapers) {
        if (auto found = entry->find(wallpaper); found != entry->end()) {
            result.push_back(found->second);
        }
    }
    return result;
}

const Table& measured() {
    // A function-local static is built once, on the first call, and the language makes that
    // initialisation thread-safe.
    static const Table table = makeMeasured();
    return table;
}

std::optional<std::vector<RGBAColor>> readings(GlassStyle glass, Content content,
                                               const OSVersionFlags& osVersion, bool reduceTransparency,
                                               bool increaseContrast, const Table& table) {
    if (measuredEntry(glass, content, osVersion, reduceTransparency, increaseContrast, table) == nullptr) {
        return std::nullopt;
    }
    // The gate above passes only when tabulatedRelease has a value, and this dereference relies on
    // that; colours repeats the full-entry check.
    return table.colours(State{*osVersion.tabulatedRelease(), content, glass});
}

std::optional<std::vector<std::pair<Wallpaper, RGBAColor>>> wallpaperReadings(
    GlassStyle glass, Content content, const OSVersionFlags& osVersion, bool reduceTransparency,
    bool increaseContrast, const Table& table) {
    const std::map<Wallpaper, RGBAColor>* entry =
        measuredEntry(glass, content, osVersion, reduceTransparency, increaseContrast, table);
    if (entry == nullptr) {
        return std::nullopt;
    }
    std::vector<std::pair<Wallpaper, RGBAColor>> result;
    for (Wallpaper wallpaper : kWallpapers) {
        if (auto found = entry->find(wallpaper); found != entry->end()) {
            result.emplace_back(wallpaper, found->second);
        }
    }
    return result;
}

}  // namespace ombrix::PanelGlassReadings
