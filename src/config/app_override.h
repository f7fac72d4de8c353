// The person's choices for one owner: a custom name, a custom picture and notification badge choices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "config/icon_choice.h"
#include "config/rgba_color.h"
#include "config/stored_enum.h"

namespace ombrix {

// Whether a notification of the app shows its icon in the menu bar for a while.
enum class ReactionChoice { none, showInMenuBar };

// An app's notification badge choices; every field may be absent.
struct BadgeSetting {
    // Absent: the app follows the global setting (its dot shows); false: its dot is switched off.
    std::optional<bool> showsDot;
    std::optional<RGBAColor> color;
    std::optional<ReactionChoice> reaction;
    std::optional<int64_t> revealSeconds;

    bool operator==(const BadgeSetting&) const = default;

    bool isEmpty() const { return !showsDot && !color && !reaction && !revealSeconds; }
};

struct AppOverride {
    std::optional<std::string> label;
    std::optional<IconChoice> icon;
    std::optional<BadgeSetting> badge;

    bool operator==(const AppOverride&) const = default;

    // The override as a document keeps it, or none when nothing is left: the label cleaned by the name
    // rules, an automatic icon dropped, a badge colour with only finite numbers, an empty badge dropped.
    std::optional<AppOverride> normalized() const;
};

template <>
struct StoredEnum<ReactionChoice> {
    static constexpr std::array<std::pair<ReactionChoice, std::string_view>, 2> cases{{
        {ReactionChoice::none, "none"},
        {ReactionChoice::showInMenuBar, "showInMenuBar"},
    }};
};

}  // namespace ombrix

template <>
struct std::hash<ombrix::BadgeSetting> {
    std::size_t operator()(const ombrix::BadgeSetting& badge) const noexcept;
};
