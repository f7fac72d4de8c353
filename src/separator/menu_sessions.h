// MenuSessions: what the divider reads of open menus before it moves anything: whether one of the
// program's own menus is open, and when another app began tracking a menu. The menu session monitor that
// knows is made by the application after the divider, so the application hands the divider an
// implementation at construction that answers "no menu" until the monitor exists.
//
// Main thread: the divider asks from its sample of the bar, which runs there.
#pragma once

#include <optional>

#include "runtime/clock.h"

namespace ombrix {

class MenuSessions {
public:
    MenuSessions() = default;
    MenuSessions(const MenuSessions&) = delete;
    MenuSessions& operator=(const MenuSessions&) = delete;
    virtual ~MenuSessions() = default;

    // True while one of the program's own menus is open.
    virtual bool isOwnMenuTracking() const = 0;
    // The instant another app last began tracking a menu, when that is later than `after` and no end
    // followed it.
    virtual std::optional<Instant> foreignMenuBegan(Instant after) const = 0;
};

}  // namespace ombrix
