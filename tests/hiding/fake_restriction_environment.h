// The restriction service's environment over a hand-driven framework and activities: the menu bar agent
// cannot be read, the program is pid 600 and the main display is 1440 by 900 points.
#pragma once

#include <memory>
#include <optional>

#include "hiding/menu_bar_restriction_service.h"

namespace ombrix::testing {

inline MenuBarRestrictionService::Environment fakeRestrictionEnvironment(
    std::shared_ptr<RestrictionFramework> framework, std::shared_ptr<ProcessActivities> activities) {
    MenuBarRestrictionService::Environment env;
    env.shim = std::make_shared<const OXMenuBarShim>(std::move(framework));
    env.activities = std::move(activities);
    env.readDrawnItems = [] { return std::optional<DrawnSnapshot>(); };
    env.ownPID = [] { return pid_t{600}; };
    env.mainDisplayBounds = [] { return Rect(0, 0, 1440, 900); };
    return env;
}

}  // namespace ombrix::testing
