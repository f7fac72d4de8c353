// Showing the program's menus: pop-up menus at a point, context menus for a mouse event.
//
// Main thread. A menu here never blocks its caller: `popUp` opens the menu and returns at once; the
// person (or a script) then chooses an item or dismisses the menu, and what the caller does once its
// menu "returns" runs in `completion`, on the main loop, when the menu has closed. The order is the
// one AppKit keeps: the delegate's menuNeedsUpdate and menuWillOpen run inside `popUp` before the menu
// shows; once it closes, menuDidClose, then the chosen item's action, then `completion` with the
// chosen item (none when dismissed). While one of the program's menus is open a second pop-up does
// nothing and answers false (its completion never runs).
//
// Every menu that opens or closes posts the begin and end menu-tracking notifications, the program's
// own (observed here, delivered on the main loop) and their distributed twins.
#pragma once

#include <functional>
#include <memory>

#include "platform/event.h"
#include "platform/menu.h"
#include "runtime/geometry.h"
#include "runtime/subscription.h"

namespace ombrix {

enum class MenuTrackingNotification { didBeginTracking, didEndTracking };

class Menus {
public:
    using Completion = std::function<void(std::shared_ptr<MenuItem> chosen)>;

    virtual ~Menus() = default;
    // Opens `menu` with its top-left corner at `location` (Cocoa screen points).
    virtual bool popUp(std::shared_ptr<Menu> menu, Point location, Completion completion) = 0;
    // Opens `menu` as the context menu of a mouse event, at the event's screen location.
    virtual bool popUpContextMenu(std::shared_ptr<Menu> menu, const Event& event, Completion completion) = 0;
    virtual bool isMenuOpen() const = 0;
    // Closes the open menu as a dismissal.
    virtual void cancelTracking() = 0;
    [[nodiscard]] virtual Subscription observe(MenuTrackingNotification notification,
                                               std::function<void()> handler) = 0;
};

}  // namespace ombrix
