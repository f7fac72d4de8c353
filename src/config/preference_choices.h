// The plain settings that are one of a few choices, each stored under its key as the case's name.
#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "config/stored_enum.h"

namespace ombrix {

// Whether an owner that shows a menu bar icon for the first time starts shown or hidden.
enum class NewAppPolicy { show, hide };

// How a hidden icon is opened: its menu under the chevron, or the icon itself shown in the bar.
enum class HiddenOpenStyle { underChevron, showsIcon };

// What panel cells draw: the pictured menu bar icon or the app's own icon.
enum class PanelIconSource { menuBarIcon, appIcon };

// The picture of the chevron status item.
enum class MenuBarSymbol { chevron, arrow, stacked, arrowColor, stackedColor, stackedTwoTone };
// The chevron's picture until the person chooses another.
inline constexpr MenuBarSymbol kDefaultMenuBarSymbol = MenuBarSymbol::stacked;

template <>
struct StoredEnum<NewAppPolicy> {
    static constexpr std::array<std::pair<NewAppPolicy, std::string_view>, 2> cases{{
        {NewAppPolicy::show, "show"},
        {NewAppPolicy::hide, "hide"},
    }};
};

template <>
struct StoredEnum<HiddenOpenStyle> {
    static constexpr std::array<std::pair<HiddenOpenStyle, std::string_view>, 2> cases{{
        {HiddenOpenStyle::underChevron, "underChevron"},
        {HiddenOpenStyle::showsIcon, "showsIcon"},
    }};
};

template <>
struct StoredEnum<PanelIconSource> {
    static constexpr std::array<std::pair<PanelIconSource, std::string_view>, 2> cases{{
        {PanelIconSource::menuBarIcon, "menuBarIcon"},
        {PanelIconSource::appIcon, "appIcon"},
    }};
};

template <>
struct StoredEnum<MenuBarSymbol> {
    static constexpr std::array<std::pair<MenuBarSymbol, std::string_view>, 6> cases{{
        {MenuBarSymbol::chevron, "chevron"},
        {MenuBarSymbol::arrow, "arrow"},
        {MenuBarSymbol::stacked, "stacked"},
        {MenuBarSymbol::arrowColor, "arrowColor"},
        {MenuBarSymbol::stackedColor, "stackedColor"},
        {MenuBarSymbol::stackedTwoTone, "stackedTwoTone"},
    }};
};

}  // namespace ombrix
