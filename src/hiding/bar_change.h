// BarChange: how the menu bar may have changed; the controller hands it to the mechanism as a hint.
// Its raw text is the case name.
#pragma once

#include <optional>
#include <string_view>

namespace ombrix {

enum class BarChange {
    session,  // the screen was unlocked or the screen saver ended
    hiding,   // the menu bar's automatic hiding setting changed
    layout,   // the bar's layout may have changed, for example after wake
};

std::string_view rawValue(BarChange change);
std::optional<BarChange> parseBarChange(std::string_view raw);

}  // namespace ombrix
