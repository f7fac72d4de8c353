// One group of hidden owners, an "ombrix": its entries in the person's order and, optionally, its own
// name, picture, layout, theme, sort and panel shortcut.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/icon_choice.h"
#include "config/layout_choice.h"
#include "config/shortcut_choice.h"
#include "config/stored_enum.h"
#include "config/theme_choice.h"

namespace ombrix {

// How a group's cells are ordered.
enum class PanelSort { alphabetical, menuBar, custom };

struct Ombrix {
    // The id of the main group, which a document always has, first.
    static constexpr std::string_view kMainID = "main";

    // Empty or repeated ids are merged into the main group by normalisation.
    std::string id;
    std::optional<std::string> name;
    std::optional<IconChoice> icon;
    // Absent: the document's layout.
    std::optional<LayoutChoice> layout;
    // Absent: the document's theme.
    std::optional<ThemeChoice> theme;
    PanelSort sort = PanelSort::alphabetical;
    // Owner identifiers in the group's custom order.
    std::vector<std::string> entries;
    // The shortcut controller uses the first group's.
    ShortcutChoice shortcut;

    bool operator==(const Ombrix&) const = default;

    // A new main group: id "main" and every other field at its default.
    static Ombrix makeMain() {
        Ombrix group;
        group.id = kMainID;
        return group;
    }
};

template <>
struct StoredEnum<PanelSort> {
    static constexpr std::array<std::pair<PanelSort, std::string_view>, 3> cases{{
        {PanelSort::alphabetical, "alphabetical"},
        {PanelSort::menuBar, "menuBar"},
        {PanelSort::custom, "custom"},
    }};
};

}  // namespace ombrix
