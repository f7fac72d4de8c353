// The person's pointer, mouse buttons and keys, and the menus they open: one part of `SimModel`.
//
// A click on a status item opens its menu as a pop-up window under it (the program's own items act on
// mouse-down instead); a click elsewhere or Escape closes it; a ⌘-press on a movable item and a release
// at least a few points away move the item. An overlay of the program's that takes presses gets the
// ⌘-press on its button first, and the item moves only when the overlay gives the press back. Every menu that
// opens or closes posts the menu-tracking notifications. The pointer never leaves the screens: a point off
// every display is taken to the nearest point of the nearest display, as macOS keeps the cursor. Everything
// here is guarded by the model's lock.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/event.h"
#include "runtime/clock.h"
#include "runtime/geometry.h"
#include "sim/sim_world.h"

namespace ombrix {

class SimModel;
struct SimButtonOverlay;

class SimInputModel {
public:
    // The distributed notifications every menu that opens or closes posts, the program's own included.
    static constexpr const char* kBeginMenuTracking = "com.apple.HIToolbox.beginMenuTrackingNotification";
    static constexpr const char* kEndMenuTracking = "com.apple.HIToolbox.endMenuTrackingNotification";
    // A press moved less than this is a click, not a drag.
    static constexpr double kDragThreshold = 4;
    // Menus: the height of one entry, the padding around them, the least width.
    static constexpr double kMenuEntryHeight = 22;
    static constexpr double kMenuPadding = 5;
    static constexpr double kMenuMinWidth = 120;
    // How far inside a display's right and bottom edges the pointer stops: on its last point.
    static constexpr double kLastPointInset = 1;

    struct OpenMenu {
        SimItemID item = 0;
        pid_t owner = 0;
        SimWindowNumber window = 0;
        Rect frame;
        std::vector<std::string> entries;
        int layer = 101;
    };

    struct Drag {
        SimItemID item = 0;
        Point start;
    };

    // A ⌘-press an overlay of the program's took: the item moves only once the overlay passes the
    // press back to the button, and a release that comes before the overlay answered waits for it.
    struct OverlayCommandPress {
        std::shared_ptr<SimButtonOverlay> overlay;
        Drag drag;
        bool passedOn = false;
        std::optional<Point> releasedAt;
        std::optional<Event> release;  // the release as the program's monitors would see it
    };

    explicit SimInputModel(SimModel& model) : model_(model) {}
    SimInputModel(const SimInputModel&) = delete;
    SimInputModel& operator=(const SimInputModel&) = delete;

    // Moves the pointer to `to`, kept on the screens; a coordinate that is not a number stays as it was.
    void movePointerLocked(Point to);
    // The pointer moved (or was moved): moves or drags reach the monitors and the program's windows.
    void pointerMovedLocked();
    // The person holds other modifiers: a flags-changed event.
    void setModifierFlagsLocked(uint64_t flags);
    void mouseDownLocked(SimMouseButton button);
    void mouseUpLocked(SimMouseButton button);
    // Escape closes an open menu; any other key goes to the program's key window.
    void keyDownLocked(uint16_t keyCode, uint64_t modifiers = 0);
    // Whether a menu bar covers the window-server point.
    bool inMenuBarLocked(Point p) const;
    // Opens the item's menu, at once or after its behaviour's delay.
    void openMenuLocked(SimItemID item);
    void closeMenuLocked(bool cancelled);
    // Escape posted to `pid` closes that app's open menu.
    void escapePostedLocked(pid_t pid);
    // `overlay`'s handler gives the ⌘-press it is handling back to the button.
    void passCommandPressLocked(const SimButtonOverlay& overlay);

    // ======== State (guarded by the model's lock) ========
    std::optional<OpenMenu> openMenu;
    Point pointer;
    uint64_t pressedButtons = 0;
    uint64_t modifierFlags = 0;
    std::optional<Drag> drag;
    // The ⌘-press an overlay holds while the button is still down, and the one its handler is handling.
    std::shared_ptr<OverlayCommandPress> overlayCommandPress;
    std::shared_ptr<OverlayCommandPress> answeringCommandPress;
    bool postEventAllowed = true;
    // How long a ⌘-dragged item takes to land after the release (zero: at once).
    Duration commandDragLandingDelay{0};
    // How particular items' menus open; the others open at once under their item.
    std::map<SimItemID, SimMenuBehaviour> menuBehaviours;
    // Slow menus on their way: a press or click meanwhile opens no second one.
    std::set<SimItemID> pendingMenus;

private:
    // A ⌘-press on the program's own item whose overlay takes presses: the overlay gets it first.
    bool offerCommandPressToOverlayLocked(SimItemID item, Point p);
    // The overlay has answered a ⌘-press released meanwhile: the item moves, or the overlay gets the
    // release.
    void settleCommandReleaseLocked(const std::shared_ptr<OverlayCommandPress>& press);
    void openMenuNowLocked(SimItemID item);
    // Runs `change` on the main loop `after` from now, under the lock, while menu `window` is still open.
    void whileMenuOpenLocked(SimWindowNumber window, Duration after,
                             std::function<void(SimInputModel&)> change);
    // The drag of `d` ends at `at`: the item moves there unless the pointer hardly moved.
    void finishDragLocked(const Drag& d, Point at);

    SimModel& model_;
};

}  // namespace ombrix
