// A small simulated Mac with one app's status item, for tests of what the program sees of presses,
// drags and windows in the menu bar: macOS 15.4, one 1440 × 900 display, "Notes" with the item "main".
#pragma once

#include <optional>
#include <string>

#include "sim/sim_world.h"
#include "support/world_builder.h"

namespace ombrix::testing {

inline constexpr double kStatusItemWorldHeight = 900;

inline WorldBuilder statusItemWorld() {
    return WorldBuilder()
        .version(15, 4)
        .display(1440, kStatusItemWorldHeight)
        .app(AppBuilder("com.example.notes", "Notes").item(ItemBuilder().autosaveName("main")));
}

// The status item of the app named `ownerName` as the screen shows it now.
inline std::optional<SimStatusItemView> statusItemOf(const SimWorld& world,
                                                     const std::string& ownerName = "Notes") {
    for (const SimStatusItemView& item : world.screen().items) {
        if (item.ownerName == ownerName) {
            return item;
        }
    }
    return std::nullopt;
}

}  // namespace ombrix::testing
