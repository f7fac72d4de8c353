// PanelGlassReadings: the colour the regular Liquid Glass takes over four kinds of desktop picture,
// measured on macOS 26 and 27 in the light and the dark content appearance, and the rules that look
// them up. Theme resolution judges text against these colours instead of looking at the screen.
//
// Pure values and functions: the one measured table is built on first use (a thread-safe one-time
// initialisation) and never changes; lookups run on any thread and never fail. A lookup that answers
// none means the glass is unmeasured: solid or clear glass, the material before Liquid Glass, either
// accessibility option that replaces the material, or a macOS version without readings.
#pragma once

#include <compare>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "config/rgba_color.h"
#include "menubar/os_version_flags.h"
#include "themes/panel_theme.h"

namespace ombrix::PanelGlassReadings {

// The key of one entry.
struct State {
    MacOSRelease release;
    PanelTheme::Content content = PanelTheme::Content::aqua;
    PanelTheme::GlassStyle glass = PanelTheme::GlassStyle::regular;

    auto operator<=>(const State&) const = default;
};

// The kinds of desktop picture measured, in the order every list of readings follows.
enum class Wallpaper { light, busy, dark, white };

struct Table {
    std::map<State, std::map<Wallpaper, RGBAColor>> readings;

    bool operator==(const Table&) const = default;

    // [light, busy, dark] and white when the entry has it; none without an entry for `state` or when
    // the entry lacks any of the first three.
    std::optional<std::vector<RGBAColor>> colours(const State& state) const;
};

// The table the system uses.
const Table& measured();

// The measured colours of `glass` under `content`: none unless the glass is regular or the material
// before Liquid Glass and neither accessibility option is on, or when the table has no full entry.
std::optional<std::vector<RGBAColor>> readings(PanelTheme::GlassStyle glass, PanelTheme::Content content,
                                               const OSVersionFlags& osVersion, bool reduceTransparency,
                                               bool increaseContrast, const Table& table);

// The same readings, each with its wallpaper.
std::optional<std::vector<std::pair<Wallpaper, RGBAColor>>> wallpaperReadings(
    PanelTheme::GlassStyle glass, PanelTheme::Content content, const OSVersionFlags& osVersion,
    bool reduceTransparency, bool increaseContrast, const Table& table);

}  // namespace ombrix::PanelGlassReadings
