/*
 * Keeps the program's own windows on the simulated Mac: their frames, levels, stacking order,
 * Spaces, parent–child links and key, hover and press state, all guarded by the model's lock.
 * Person input arrives through the mouse, scroll, key and file-drag calls, which pick a target
 * window by level and order and hand a built Event to deliverLocked; that hands the local
 * monitors, key-equivalent handler and window handler to the model's postLocked instead of calling
 * them here. Changes to frames, visibility or Space re-run pointerMovedLocked, so hover follows
 * windows that move under a still pointer. Window notifications go out the same deferred way,
 * through the model's deliverLocked. appendWindowsLocked and the accessibility functions turn the
 * same state into front-to-back views and element trees. Title-bar buttons and toolbar items are
 * pressed through chromePressLocked, whether the press comes from a click or from an AXPress.
 */
#include "sim/sim_own_windows_model.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <fmt/format.h>

#include "platform/application.h"
#include "runtime/user_defaults.h"
#include "sim/sim_model.h"
#include "sim/sim_window_chrome.h"

namespace ombrix {

namespace {

// Lays out the title bar, its buttons and any toolbar around the content frame; hit tests, chrome
// presses and accessibility all use this same layout.
SimWindowChrome::Layout chromeOf(const SimOwnWindowsModel::OwnWindow& window) {
    return SimWindowChrome::layout(window.frame, window.styleMask, window.toolbar);
}

}  // namespace

// Each call takes the next value of nextID_ and stores the window under it; showLocked gives it a
// window-server number when it finds none (0).
uint64_t SimOwnWindowsModel::createLocked(const Rect& frame, uint64_t styleMask) {
    OwnWindow window;
    window.id = nextID_++;
    window.styleMask = styleMask;
    window.frame = frame;
    // Only a titled window can become key unless its class says otherwise.
    window.canBecomeKey = (styleMask & WindowStyleMask::titled) != 0;
    const uint64_t id = window.id;
    windows.emplace(id, std::move(window));
    return id;
}

SimOwnWindowsModel::OwnWindow* SimOwnWindowsModel::windowLocked(uint64_t id) {
    auto it = windows.find(id);
    return it != windows.end() ? &it->second : nullptr;
}

const SimOwnWindowsModel::OwnWindow* SimOwnWindowsModel::windowLocked(uint64_t id) const {
    auto it = windows.find(id);
    return it != windows.end() ? &it->second : nullptr;
}

// A number of 0 never matches, so a window that has never been shown can't be found by number.
// This is a linear scan over all windows.
const SimOwnWindowsModel::OwnWindow* SimOwnWindowsModel::windowByNumberLocked(SimWindowNumber number) const {
    for (const auto& [id, window] : windows) {
        if (number != 0 && window.number == number) {
            return &window;
        }
    }
    return nullptr;
}

// Hides first, so didResignKey and occlusion notices go out while the window still exists. It then
// unlinks the window from its parent and leaves its children unparented and hidden. Marking the
// handler inactive makes any event already posted for it do nothing, since deliverLocked's posted
// closure checks active.
void SimOwnWindowsModel::destroyLocked(uint64_t id) {
    OwnWindow* window = windowLocked(id);
    if (!window) {
        return;
    }
    hideLocked(id);
    if (window->parent) {
        removeChildLocked(*window->parent, id);
    }
    for (uint64_t child : window->children) {
        if (OwnWindow* c = windowLocked(child)) {
            c->parent.reset();
        }
    }
    if (window->handler) {
        window->handler->active = false;
    }
    windows.erase(id);
}

// Showing also raises: order takes the next stacking value even when the window was already
// visible, putting it in front of its level.
void SimOwnWindowsModel::showLocked(uint64_t id) {
    OwnWindow* window = windowLocked(id);
    if (!window) {
        return;
    }
    if (window->number == 0) {
        window->number = model_.windows.newWindowNumberLocked();
    }
    // A window on another Space either moves to the active one (moveToActiveSpace) or switches the
    // active Space to its own; canJoinAllSpaces windows skip both.
    if (window->space != 0 && window->space != activeSpace &&
        (window->collectionBehavior & WindowCollectionBehavior::canJoinAllSpaces) == 0) {
        if ((window->collectionBehavior & WindowCollectionBehavior::moveToActiveSpace) != 0) {
            window->space = activeSpace;
        } else {
            // Without the behaviour macOS switches to the Space the window is on.
            switchSpaceLocked(window->space);
        }
    }
    // After either branch the window is already on the active Space, so this only changes a window
    // whose space was 0 or that can join all Spaces, pinning it to the current one.
    window->space = activeSpace;
    const bool cameOn = !window->visible;
    window->visible = true;
    window->order = nextOrder_++;
    // Child windows stay in front of their parent.
    for (uint64_t child : window->children) {
        if (OwnWindow* c = windowLocked(child); c && c->visible) {
            showLocked(child);
        }
    }
    // The window may now lie under the pointer, so hover and enter/exit events are recomputed.
    pointerMovedLocked();
    // AppKit tells the window's observers when it comes on screen, and when it leaves.
    if (cameOn) {
        notifyLocked(*window, WindowNotification::didChangeOcclusionState);
    }
    model_.notifications.changedLocked();
}

// Hiding an already hidden window does nothing, which also ends the recursion through children
// that are already hidden.
void SimOwnWindowsModel::hideLocked(uint64_t id) {
    OwnWindow* window = windowLocked(id);
    if (!window || !window->visible) {
        return;
    }
    window->visible = false;
    // Child windows leave with their parent.
    for (uint64_t child : window->children) {
        hideLocked(child);
    }
    // A hidden key window loses key status and hears didResignKey; no other window is made key in
    // its place.
    if (key == id) {
        key.reset();
        notifyLocked(*window, WindowNotification::didResignKey);
    }
    if (hovered == id) {
        hovered.reset();
    }
    notifyLocked(*window, WindowNotification::didChangeOcclusionState);
    model_.notifications.changedLocked();
}

// Ignored for windows that can't become key, hidden windows and the window that is already key, so
// didBecomeKey is never repeated. The old key window hears didResignKey before the new one hears
// didBecomeKey.
void SimOwnWindowsModel::makeKeyLocked(uint64_t id) {
    OwnWindow* window = windowLocked(id);
    if (!window || !window->canBecomeKey || !window->visible || key == id) {
        return;
    }
    if (key) {
        if (OwnWindow* old = windowLocked(*key)) {
            notifyLocked(*old, WindowNotification::didResignKey);
        }
    }
    key = id;
    notifyLocked(*window, WindowNotification::didBecomeKey);
    // A non-activating panel becomes key while the app in front stays active; any other window brings
    // the program forward.
    if ((window->styleMask & WindowStyleMask::nonactivatingPanel) == 0) {
        model_.processes.activateLocked(model_.processes.ownPID);
    }
}

// A window without the closable bit only counts a beep; a closable one is told willClose and then
// hidden, not destroyed.
void SimOwnWindowsModel::performCloseLocked(uint64_t id) {
    OwnWindow* window = windowLocked(id);
    if (!window) {
        return;
    }
    if ((window->styleMask & WindowStyleMask::closable) == 0) {
        ++model_.processes.beeps;
        return;
    }
    notifyLocked(*window, WindowNotification::willClose);
    hideLocked(id);
}

// hideLocked posts didResignKey (if the window was key) and didChangeOcclusionState before
// didMiniaturize. A hidden window can't be miniaturized.
void SimOwnWindowsModel::miniaturizeLocked(uint64_t id) {
    OwnWindow* window = windowLocked(id);
    if (!window || window->miniaturized || !window->visible) {
        return;
    }
    window->miniaturized = true;
    hideLocked(id);
    notifyLocked(*window, WindowNotification::didMiniaturize);
}

// showLocked raises the window and posts didChangeOcclusionState ahead of didDeminiaturize; key
// status is not given back.
void SimOwnWindowsModel::deminiaturizeLocked(uint64_t id) {
    OwnWindow* window = windowLocked(id);
    if (!window || !window->miniaturized) {
        return;
    }
    window->miniaturized = false;
    showLocked(id);
    notifyLocked(*window, WindowNotification::didDeminiaturize);
}

// Only a lower bound applies: with minContentSize 200×80, a requested 100×50 becomes 200×80 and
// 300×50 becomes 300×80. The clamped frame is then stored under the autosave name, if there is
// one.
void SimOwnWindowsModel::resizeByPersonLocked(uint64_t id, Size size) {
    OwnWindow* window = windowLocked(id);
    if (!window || (window->styleMask & WindowStyleMask::resizable) == 0) {
        return;
    }
    const Size held{std::max(size.width, window->minContentSize.width),
                    std::max(size.height, window->minContentSize.height)};
    // The top-left corner stays where it is.
    setFrameLocked(id, Rect(window->frame.origin, held));
    storeAutosavedFrameLocked(id);
}

// Toggles: a saved unzoomedFrame means the window is zoomed and is restored to it; otherwise the
// window fills a display.
void SimOwnWindowsModel::zoomLocked(uint64_t id) {
    OwnWindow* window = windowLocked(id);
    if (!window || (window->styleMask & WindowStyleMask::resizable) == 0) {
        return;
    }
    if (window->unzoomedFrame) {
        // Zoomed again, the window goes back to the frame it had before.
        const Rect before = *window->unzoomedFrame;
        window->unzoomedFrame.reset();
        setFrameLocked(id, before);
        storeAutosavedFrameLocked(id);
        return;
    }
    // macOS zooms a window to fill its display below the menu bar, its title bar included.
    const std::optional<uint32_t> displayID = displayOfLocked(*window);
    for (const SimDisplaysModel::Display& d : model_.displays.list) {
        if (displayID && d.id != *displayID) {
            continue;
        }
        // Window-server y grows downward, so the content starts below the menu bar and the
        // window's own chrome. On a 1440×900 display at the origin with, say, a 24-point menu bar
        // and 28 points of chrome, top is 52 and the filled frame is (0, 52, 1440, 848).
        const double top = d.bounds.minY() + model_.displays.menuBarHeightLocked(d) +
                           SimWindowChrome::height(window->styleMask, window->toolbar.has_value());
        const Rect filled(d.bounds.minX(), top, d.bounds.width(), d.bounds.maxY() - top);
        window->unzoomedFrame = window->frame;
        setFrameLocked(id, filled);
        storeAutosavedFrameLocked(id);
        return;
    }
}

// Stores the frame as "x y width height", flipped into Cocoa coordinates against the first
// screen's height, under kFrameKeyPrefix plus the autosave name. The write is handed to
// afterLocked with the defaults pointer, key and value captured by copy; it is skipped there when
// the program has no defaults.
void SimOwnWindowsModel::storeAutosavedFrameLocked(uint64_t id) {
    const OwnWindow* window = windowLocked(id);
    if (!window || !window->autosaveName) {
        return;
    }
    const Rect f = flippedRect(window->frame, firstScreenHeightLocked());
    std::string value = fmt::format("{} {} {} {}", f.minX(), f.minY(), f.width(), f.height());
    std::string key = kFrameKeyPrefix + *window->autosaveName;
    auto defaults = model_.notifications.ownDefaults;
    model_.afterLocked([defaults, key = std::move(key), value = std::move(value)] {
        if (defaults) {
            defaults->set(key, value);
        }
    });
}

// Switching may reveal or hide windows under the pointer, so hover is recomputed after the
// workspace notification.
void SimOwnWindowsModel::switchSpaceLocked(int space) {
    if (space == activeSpace) {
        return;
    }
    activeSpace = space;
    model_.notifications.notifyWorkspaceLocked(WorkspaceNotification::activeSpaceDidChange, nullptr);
    pointerMovedLocked();
    model_.notifications.changedLocked();
}

// Space 0 counts as every Space, and so does canJoinAllSpaces.
bool SimOwnWindowsModel::isOnActiveSpaceLocked(const OwnWindow& window) const {
    return window.space == 0 || window.space == activeSpace ||
           (window.collectionBehavior & WindowCollectionBehavior::canJoinAllSpaces) != 0;
}

// Hit tests run close, miniaturize, zoom, then toolbar items in layout order; the first hit wins,
// and a press on bare chrome does nothing.
void SimOwnWindowsModel::chromePressLocked(uint64_t id, Point at) {
    const OwnWindow* window = windowLocked(id);
    if (!window) {
        return;
    }
    const SimWindowChrome::Layout chrome = chromeOf(*window);
    if (chrome.closeButton.contains(at)) {
        performCloseLocked(id);
        return;
    }
    if (chrome.miniaturizeButton.contains(at)) {
        miniaturizeLocked(id);
        return;
    }
    if (chrome.zoomButton.contains(at)) {
        zoomLocked(id);
        return;
    }
    for (const SimWindowChrome::PlacedItem& placed : chrome.toolbarItems) {
        if (!placed.frame.contains(at)) {
            continue;
        }
        // The window is fetched again as mutable so the selection can be recorded.
        OwnWindow& pressed = *windowLocked(id);
        const auto& selectable = pressed.toolbar->selectableIdentifiers;
        // Only identifiers listed as selectable become the selection; the action is posted with
        // the item's identifier for every pressed item, selectable or not.
        if (std::find(selectable.begin(), selectable.end(), placed.item.identifier) != selectable.end()) {
            pressed.toolbarSelection = placed.item.identifier;
            model_.notifications.changedLocked();
        }
        if (std::shared_ptr<ToolbarHandler> action = pressed.toolbarAction) {
            model_.postLocked([action, identifier = placed.item.identifier] {
                if (action->active && action->fn) {
                    action->fn(identifier);
                }
            });
        }
        return;
    }
}

// Non-finite frames are rejected. The size and display checks compare against the old frame, so a
// move within one display that keeps the size posts no window notification.
void SimOwnWindowsModel::setFrameLocked(uint64_t id, const Rect& frame) {
    OwnWindow* window = windowLocked(id);
    if (!window || !frame.isFinite()) {
        return;
    }
    const Rect old = window->frame;
    const std::optional<uint32_t> oldDisplay = displayOfLocked(*window);
    window->frame = frame;
    const double dx = frame.minX() - old.minX();
    const double dy = frame.minY() - old.minY();
    // Children follow the origin's move, not the resize, and pass it on through their own
    // children: if the parent goes from (100, 100) to (150, 80), a child at (300, 200) moves to
    // (350, 180).
    for (uint64_t child : window->children) {
        if (OwnWindow* c = windowLocked(child)) {
            setFrameLocked(child, c->frame.offsetBy(dx, dy));
        }
    }
    if (frame.size != old.size) {
        notifyLocked(*window, WindowNotification::didResize);
    }
    // The screen is the display with the largest overlap, so didChangeScreen fires when most of
    // the window crosses to another display, or when the window leaves or enters all displays.
    if (displayOfLocked(*window) != oldDisplay) {
        notifyLocked(*window, WindowNotification::didChangeScreen);
    }
    // A hidden window moves without recomputing hover and without a change notice.
    if (window->visible) {
        pointerMovedLocked();
        model_.notifications.changedLocked();
    }
}

// Reparenting removes the child from its old parent first. Adding the same child twice leaves one
// entry, because removeChildLocked erases it before it is pushed again.
void SimOwnWindowsModel::addChildLocked(uint64_t parent, uint64_t child) {
    OwnWindow* p = windowLocked(parent);
    OwnWindow* c = windowLocked(child);
    if (!p || !c || parent == child) {
        return;
    }
    if (c->parent) {
        removeChildLocked(*c->parent, child);
    }
    c->parent = parent;
    p->children.push_back(child);
    // Adding a child orders it in, in front of its parent, when the parent is shown.
    if (p->visible) {
        showLocked(child);
    }
}

// Erases every occurrence of child from the parent's list. It clears the child's link only when
// that link still points at this parent, so an outdated call can't detach a child from a newer
// parent.
void SimOwnWindowsModel::removeChildLocked(uint64_t parent, uint64_t child) {
    if (OwnWindow* p = windowLocked(parent)) {
        std::erase(p->children, child);
    }
    if (OwnWindow* c = windowLocked(child); c && c->parent == parent) {
        c->parent.reset();
    }
}

// The observer list is captured in the closure, so notices raised during destroyLocked, such as
// didResignKey or didChangeOcclusionState, still reach observers after the window is erased.
void SimOwnWindowsModel::notifyLocked(const OwnWindow& window, WindowNotification notification) {
    auto list = window.notifications;
    model_.deliverLocked([list, notification] { list->notify(notification); });
}

// Picks the display with the largest overlap area, and ties keep the earlier display because only
// a strictly larger area replaces the best. A window 200 points wide with 150 on display A and 50
// on display B belongs to A; with no positive overlap the result is none.
std::optional<uint32_t> SimOwnWindowsModel::displayOfLocked(const OwnWindow& window) const {
    std::optional<uint32_t> best;
    double bestArea = 0;
    for (const SimDisplaysModel::Display& d : model_.displays.list) {
        const Rect& b = d.bounds;
        const double w = std::min(b.maxX(), window.frame.maxX()) - std::max(b.minX(), window.frame.minX());
        const double h = std::min(b.maxY(), window.frame.maxY()) - std::max(b.minY(), window.frame.minY());
        if (w > 0 && h > 0 && w * h > bestArea) {
            bestArea = w * h;
            best = d.id;
        }
    }
    return best;
}

// Skips hidden, mouse-transparent, lower-level and off-Space windows, and with withChrome counts
// the title bar and toolbar as part of the window. Among the hits the highest level wins, then the
// highest order, which is the most recently shown window.
const SimOwnWindowsModel::OwnWindow* SimOwnWindowsModel::windowAtLocked(Point point, int minimumLevel,
                                                                        bool withChrome) const {
    const OwnWindow* best = nullptr;
    for (const auto& [id, window] : windows) {
        if (!window.visible || window.ignoresMouse || window.level < minimumLevel ||
            !isOnActiveSpaceLocked(window)) {
            continue;
        }
        if (!window.frame.contains(point) && !(withChrome && chromeOf(window).whole.contains(point))) {
            continue;
        }
        if (!best || window.level > best->level ||
            (window.level == best->level && window.order > best->order)) {
            best = &window;
        }
    }
    return best;
}

// The first display's height is the axis for flipping into Cocoa coordinates; with no displays it
// is 0.
double SimOwnWindowsModel::firstScreenHeightLocked() const {
    return model_.displays.list.empty() ? 0 : model_.displays.list.front().bounds.height();
}

// Cocoa's y grows upward from the first screen's bottom: on a 900-point-high first screen,
// window-server y 100 becomes 800.
Point SimOwnWindowsModel::cocoaPointLocked(Point global) const {
    return Point{global.x, firstScreenHeightLocked() - global.y};
}

// Builds the event as the window would see it: the screen location in Cocoa coordinates, the
// window location measured from the bottom-left of the flipped content frame, and the current
// modifier flags. Callers then overwrite fields such as keyCode, modifiers or click count.
Event SimOwnWindowsModel::pointerEventLocked(EventType type, const OwnWindow& window) const {
    Event event;
    event.type = type;
    event.timestamp = toSeconds(model_.notifications.clock().now().sinceOrigin);
    event.windowNumber = window.number;
    event.locationOnScreen = cocoaPointLocked(model_.input.pointer);
    const Rect cocoaFrame = flippedRect(window.frame, firstScreenHeightLocked());
    event.locationInWindow =
        Point{event.locationOnScreen.x - cocoaFrame.minX(), event.locationOnScreen.y - cocoaFrame.minY()};
    event.modifierFlags = model_.input.modifierFlags;
    // Right-button types carry button 1, otherMouseDown and otherMouseUp carry 2, and every other
    // type carries 0.
    event.buttonNumber = type == EventType::rightMouseDown || type == EventType::rightMouseUp ||
                                 type == EventType::rightMouseDragged
                             ? 1
                         : type == EventType::otherMouseDown || type == EventType::otherMouseUp ? 2
                                                                                                : 0;
    // The Quartz fields keep the unflipped window-server pointer and the event clock's uptime.
    event.quartz = QuartzEventFields{model_.input.pointer, 0, model_.events.uptimeNanosecondsLocked()};
    return event;
}

// Nothing is posted when there is no monitor, key-equivalent handler or window handler to receive
// the event.
void SimOwnWindowsModel::deliverLocked(const OwnWindow& window, Event event) {
    std::shared_ptr<EventHandler> handler = window.handler;
    // A window's key equivalents see a key-down before its content does.
    std::shared_ptr<KeyEquivalentHandler> keyEquivalent =
        event.type == EventType::keyDown ? window.keyEquivalent : nullptr;
    // The program's local event monitors see the event before its window does, and may swallow it.
    SimEventsModel::LocalHandlers monitors = model_.events.localHandlersLocked(event.type);
    if (!handler && !keyEquivalent && monitors.empty()) {
        return;
    }
    // The posted closure holds the model weakly, so an event still queued when the model is gone
    // is dropped.
    std::weak_ptr<SimModel> weak = model_.weak_from_this();
    model_.postLocked(
        [weak, handler, keyEquivalent, monitors = std::move(monitors), event = std::move(event)] {
            auto model = weak.lock();
            if (!model) {
                return;
            }
            // A monitor may replace the event or swallow it; when it is swallowed, neither handler
            // runs and currentEvent is never set.
            std::optional<Event> passed = SimEventsModel::runLocalMonitors(monitors, event);
            if (!passed) {
                return;
            }
            {
                SimModel::Transaction tx(*model);
                model->ownWindows.currentEvent = *passed;
            }
            // A key equivalent that returns true consumes the key-down; otherwise the window's
            // handler gets it. For other event types keyEquivalent is null and only the handler is
            // tried.
            const bool equivalent =
                keyEquivalent && keyEquivalent->active && keyEquivalent->fn && keyEquivalent->fn(*passed);
            if (!equivalent && handler && handler->active && handler->fn) {
                handler->fn(*passed);
            }
            SimModel::Transaction tx(*model);
            model->ownWindows.currentEvent.reset();
        });
}

// Popovers are asked to close before the press reaches anything. The window becomes key, where it
// can, before the event is built, so isFirstMouse is true only when this press is what made it
// key.
bool SimOwnWindowsModel::mouseDownLocked(SimMouseButton button, int minimumLevel) {
    const OwnWindow* found = windowAtLocked(model_.input.pointer, minimumLevel, true);
    if (!found) {
        return false;
    }
    const uint64_t id = found->id;
    closePopoversForPressLocked(id);
    // A press into a window that can become key makes it key; the press itself still counts.
    const bool wasKey = key == id;
    makeKeyLocked(id);
    // A hit on the chrome, outside the content frame, sets no press target; only a left press
    // marks chromePress, so that the matching left release is swallowed.
    if (!found->frame.contains(model_.input.pointer)) {
        // The window server handles its own title bar and toolbar; the content hears nothing of it.
        chromePress = button == SimMouseButton::left;
        chromePressLocked(id, model_.input.pointer);
        return true;
    }
    OwnWindow& window = *windowLocked(id);
    pressTarget = id;
    Event event = pointerEventLocked(mouseDownType(button), window);
    event.clickCount = 1;
    event.isFirstMouse = !wasKey && key == id;
    // A press counts as the next click when it is in the same window with the same button type,
    // within kDoubleClickSeconds and kDoubleClickDistance points of the previous press. A third
    // such press gets clickCount 3; any other press restarts the count at 1.
    if (lastPress && lastPressWindow == id && lastPress->type == event.type &&
        event.timestamp - lastPress->timestamp <= kDoubleClickSeconds &&
        std::hypot(event.locationOnScreen.x - lastPress->locationOnScreen.x,
                   event.locationOnScreen.y - lastPress->locationOnScreen.y) <= kDoubleClickDistance) {
        event.clickCount = lastPress->clickCount + 1;
    }
    // Every content press becomes the reference for the next one, including a press whose count
    // was restarted.
    lastPress = event;
    lastPressWindow = id;
    deliverLocked(window, std::move(event));
    return true;
}

// Close requests are posted rather than run here. A press never closes a popover that is itself
// the pressed window, and windows that aren't popovers or have no close request are passed over.
void SimOwnWindowsModel::closePopoversForPressLocked(uint64_t pressed) {
    for (const auto& [id, window] : windows) {
        if (!window.visible || !window.popoverAnchor || !window.closeRequest || id == pressed) {
            continue;
        }
        // A transient popover closes at a press in any other window, a semitransient one only at a press
        // in the window it hangs from; either closes before that window sees the press.
        const bool closes =
            window.popoverBehavior == PopoverBehavior::transient ||
            (window.popoverBehavior == PopoverBehavior::semitransient && *window.popoverAnchor == pressed);
        if (closes) {
            auto request = window.closeRequest;
            model_.postLocked([request] {
                if (request->active && request->fn) {
                    request->fn();
                }
            });
        }
    }
}

// Another button pressed while one is held goes to the window holding the mouse, with clickCount
// 1; it neither changes the key window nor updates the click-count reference.
bool SimOwnWindowsModel::pressDuringPressLocked(SimMouseButton button) {
    const OwnWindow* window = pressTarget ? windowLocked(*pressTarget) : nullptr;
    if (!window) {
        return false;
    }
    Event event = pointerEventLocked(mouseDownType(button), *window);
    event.clickCount = 1;
    deliverLocked(*window, std::move(event));
    return true;
}

// The left release that ends a chrome press is swallowed and delivered nowhere.
bool SimOwnWindowsModel::mouseUpLocked(SimMouseButton button) {
    if (chromePress && button == SimMouseButton::left) {
        chromePress = false;
        return true;
    }
    if (!pressTarget) {
        return false;
    }
    const uint64_t id = *pressTarget;
    // The window keeps the mouse until the last held button is released.
    if (model_.input.pressedButtons == 0) {
        pressTarget.reset();
    }
    if (const OwnWindow* window = windowLocked(id)) {
        // The release goes to the window that got the press, wherever the pointer is now.
        Event event = pointerEventLocked(mouseUpType(button), *window);
        // The release repeats the press's click count when the last press was in this window, so
        // the release of a double click also carries 2.
        event.clickCount = lastPress && lastPressWindow == id ? lastPress->clickCount : 1;
        deliverLocked(*window, std::move(event));
    }
    return true;
}

// Runs after anything that may change what lies under the pointer, not only real moves. A window
// shown or moved under a still pointer therefore also gets enter and exit events, and a held press
// target gets another dragged event.
void SimOwnWindowsModel::pointerMovedLocked() {
    if (pressTarget && model_.input.pressedButtons != 0) {
        if (const OwnWindow* target = windowLocked(*pressTarget)) {
            // Any held set that includes the left button's bit (1) reports a left drag; every
            // other held set reports a right drag.
            const bool left = (model_.input.pressedButtons & 1) != 0;
            deliverLocked(
                *target, pointerEventLocked(left ? EventType::leftMouseDragged : EventType::rightMouseDragged,
                                            *target));
        }
    }
    // Hover looks through every window level, with no minimum.
    const OwnWindow* under = windowAtLocked(model_.input.pointer, INT_MIN);
    const std::optional<uint64_t> now = under ? std::optional<uint64_t>(under->id) : std::nullopt;
    // On a change, the old window hears mouseExited before the new one hears mouseEntered; an old
    // window that was destroyed in between gets nothing.
    if (now != hovered) {
        if (hovered) {
            if (const OwnWindow* old = windowLocked(*hovered)) {
                deliverLocked(*old, pointerEventLocked(EventType::mouseExited, *old));
            }
        }
        hovered = now;
        if (under) {
            deliverLocked(*under, pointerEventLocked(EventType::mouseEntered, *under));
        }
    }
    // Hover is seen whether or not the program is active.
    if (under && !(pressTarget && model_.input.pressedButtons != 0)) {
        deliverLocked(*under, pointerEventLocked(EventType::mouseMoved, *under));
    }
}

// Windows at or above the main menu level are searched first. Lower windows are searched only when
// none is found and the pointer is outside the menu bar, so the menu bar hides whatever lies
// beneath it.
const SimOwnWindowsModel::OwnWindow* SimOwnWindowsModel::windowUnderPointerLocked() const {
    const Point p = model_.input.pointer;
    const OwnWindow* under = windowAtLocked(p, SimWindowsModel::kMainMenuLevel);
    if (!under && !model_.input.inMenuBarLocked(p)) {
        under = windowAtLocked(p, INT_MIN);
    }
    return under;
}

// The first call starts the session with its file URLs; later calls in the same session only move
// the pointer, and their URL lists are ignored. When the target changes, the old window gets
// exited and the new one entered, and the window under the pointer gets updated on every call,
// including the one that entered it.
void SimOwnWindowsModel::dragFilesLocked(std::vector<std::string> fileURLs, Point to) {
    // A drag session moves the pointer without mouse-moved events to the windows it crosses.
    model_.input.pointer = to;
    if (!fileDrag) {
        fileDrag = FileDrag{std::move(fileURLs), std::nullopt};
    }
    const OwnWindow* under = windowUnderPointerLocked();
    const std::optional<uint64_t> now = under ? std::optional<uint64_t>(under->id) : std::nullopt;
    if (now != fileDrag->over) {
        if (fileDrag->over) {
            if (const OwnWindow* left = windowLocked(*fileDrag->over)) {
                deliverDraggingLocked(*left, DraggingPhase::exited);
            }
        }
        fileDrag->over = now;
        if (under) {
            deliverDraggingLocked(*under, DraggingPhase::entered);
        }
    }
    if (under) {
        deliverDraggingLocked(*under, DraggingPhase::updated);
    }
}

// At the end, the window under the drag gets perform on a drop or exited otherwise; the session is
// cleared either way. With no drag running, nothing happens.
void SimOwnWindowsModel::endFileDragLocked(bool drop) {
    if (!fileDrag) {
        return;
    }
    if (fileDrag->over) {
        if (const OwnWindow* window = windowLocked(*fileDrag->over)) {
            deliverDraggingLocked(*window, drop ? DraggingPhase::perform : DraggingPhase::exited);
        }
    }
    fileDrag.reset();
}

// The drag's locations come from a throwaway mouseMoved event, so they use the same Cocoa
// conversion as pointer events.
void SimOwnWindowsModel::deliverDraggingLocked(const OwnWindow& window, DraggingPhase phase) {
    std::shared_ptr<DraggingHandler> handler = window.draggingHandler;
    if (!handler || !fileDrag) {
        return;
    }
    const Event at = pointerEventLocked(EventType::mouseMoved, window);
    DraggingInfo info{phase, window.number, at.locationInWindow, at.locationOnScreen, fileDrag->fileURLs};
    model_.postLocked([handler, info = std::move(info)] {
        if (handler->active && handler->fn) {
            handler->fn(info);
        }
    });
}

bool SimOwnWindowsModel::scrollWheelLocked(double deltaX, double deltaY, EventPhase phase,
                                           EventPhase momentumPhase, bool precise) {
    // A scroll goes to the window under the pointer, key or not, as hover does; a menu bar covers the
    // lower windows beneath it.
    const OwnWindow* under = windowUnderPointerLocked();
    if (!under) {
        return false;
    }
    Event event = pointerEventLocked(EventType::scrollWheel, *under);
    event.scrollingDeltaX = deltaX;
    event.scrollingDeltaY = deltaY;
    event.hasPreciseScrollingDeltas = precise;
    event.phase = phase;
    event.momentumPhase = momentumPhase;
    deliverLocked(*under, std::move(event));
    return true;
}

// Ids are gathered first and hidden afterwards. A window counts as a tooltip only if it is
// visible, has a parent, has a style mask of exactly borderless, ignores the mouse and sits above
// the pop-up menu level.
void SimOwnWindowsModel::hideToolTipsLocked() {
    std::vector<uint64_t> shown;
    for (const auto& [id, window] : windows) {
        // A tooltip is a borderless window hanging from another, above the menus, that the mouse passes
        // through.
        if (window.visible && window.parent && window.styleMask == WindowStyleMask::borderless &&
            window.ignoresMouse && window.level > WindowLevel::popUpMenu) {
            shown.push_back(id);
        }
    }
    for (uint64_t id : shown) {
        hideLocked(id);
    }
}

bool SimOwnWindowsModel::keyDownLocked(uint16_t keyCode, uint64_t modifiers, const std::string& characters,
                                       const std::string& charactersIgnoringModifiers) {
    // AppKit takes a shown tooltip away at any key press, before anything hears the key.
    hideToolTipsLocked();
    // With no key window, or a hidden one, the key is reported as not taken, though any tooltips
    // are already gone.
    if (!key) {
        return false;
    }
    const OwnWindow* window = windowLocked(*key);
    if (!window || !window->visible) {
        return false;
    }
    // The event is built through pointerEventLocked, so it also carries the pointer's location;
    // the modifiers passed in replace the input model's.
    Event event = pointerEventLocked(EventType::keyDown, *window);
    event.keyCode = keyCode;
    event.modifierFlags = modifiers;
    event.characters = characters;
    event.charactersIgnoringModifiers = charactersIgnoringModifiers;
    deliverLocked(*window, std::move(event));
    return true;
}

// Reported as taken whenever a visible key window exists, even when that window has no insert-text
// handler and the text goes nowhere.
bool SimOwnWindowsModel::insertTextLocked(const std::string& text) {
    const OwnWindow* window = key ? windowLocked(*key) : nullptr;
    if (!window || !window->visible) {
        return false;
    }
    // The palette's pick reaches the first responder as inserted text, with no key event for monitors.
    std::shared_ptr<InsertTextHandler> handler = window->insertText;
    if (handler) {
        model_.postLocked([handler, text] {
            if (handler->active && handler->fn) {
                handler->fn(text);
            }
        });
    }
    return true;
}

bool SimOwnWindowsModel::flagsChangedLocked(uint64_t modifiers) {
    const OwnWindow* window = key ? windowLocked(*key) : nullptr;
    if (!window || !window->visible) {
        return false;
    }
    // A change of the modifiers goes to the key window, whose first responder hears it.
    Event event = pointerEventLocked(EventType::flagsChanged, *window);
    event.modifierFlags = modifiers;
    deliverLocked(*window, std::move(event));
    return true;
}

// Views come out front to back: visible windows sorted by descending order, so the most recently
// shown window is first. The sort ignores levels; each view's layer carries the level instead.
void SimOwnWindowsModel::appendWindowsLocked(std::vector<SimWindowView>& out) const {
    std::vector<const OwnWindow*> shown;
    for (const auto& [id, window] : windows) {
        if (window.visible) {
            shown.push_back(&window);
        }
    }
    std::sort(shown.begin(), shown.end(),
              [](const OwnWindow* a, const OwnWindow* b) { return a->order > b->order; });
    const SimProcessesModel::Process* own = model_.processes.processLocked(model_.processes.ownPID);
    for (const OwnWindow* window : shown) {
        SimWindowView view;
        view.number = window->number;
        view.ownerPID = model_.processes.ownPID;
        view.ownerName = own ? own->name : std::string();
        view.layer = window->level;
        view.bounds = window->frame;
        view.alpha = window->alpha;
        // On screen means overlapping some display and being on the active Space; a visible window
        // off every display is listed but not on screen.
        view.isOnScreen = displayOfLocked(*window).has_value() && isOnActiveSpaceLocked(*window);
        view.name = window->title;
        view.styleMask = window->styleMask;
        view.toolbar = window->toolbar;
        view.toolbarSelection = window->toolbarSelection;
        view.isKey = key == window->id;
        view.kind = SimWindowKind::own;
        view.picture = window->picture;
        view.material = window->material;
        view.hasShadow = window->hasShadow;
        // A zero duration is skipped, which keeps the division defined. With a 0.5-second fade,
        // 0.2 seconds in gives progress 0.4 and opacity 0.6 for the old picture; once progress
        // reaches 1 the view carries no cross-fade, and a start still in the future holds the
        // opacity at 1.
        if (window->crossFade && window->crossFade->fade.duration > Duration{}) {
            const Duration elapsed = model_.notifications.clock().now() - window->crossFade->start;
            const double progress = toSeconds(elapsed) / toSeconds(window->crossFade->fade.duration);
            if (progress < 1) {
                view.crossFade = window->crossFade->fade;
                view.crossFadeBefore = window->crossFade->before;
                view.crossFadeOpacity = 1 - std::max(progress, 0.0);
            }
        }
        // The window's own appearance wins; without one, the window follows the bar's appearance.
        view.isDark = isDark(window->appearance.value_or(model_.items.barAppearance));
        view.accessibility = accessibilityOnScreenLocked(*window);
        out.push_back(std::move(view));
    }
}

namespace {

// Offsets an element and its whole subtree, turning frames relative to the window into
// window-server frames.
void moveFrames(WindowAccessibilityElement& element, double dx, double dy) {
    element.frame = element.frame.offsetBy(dx, dy);
    for (WindowAccessibilityElement& child : element.children) {
        moveFrames(child, dx, dy);
    }
}

// Searches depth-first, parent before children, recording child indices on the way down. A match
// at the root leaves the path empty, and a failed search leaves the path as it was. By identifier,
// an element with no identifier never matches.
bool pathOf(const WindowAccessibilityElement& element, const std::string& label, bool byIdentifier,
            std::vector<std::size_t>& path) {
    if (byIdentifier ? (!element.identifier.empty() && element.identifier == label)
                     : element.label == label) {
        return true;
    }
    for (std::size_t index = 0; index < element.children.size(); ++index) {
        path.push_back(index);
        if (pathOf(element.children[index], label, byIdentifier, path)) {
            return true;
        }
        path.pop_back();
    }
    return false;
}

}  // namespace

// Returns the content tree moved into window-server coordinates. When the chrome offers elements,
// the tree is wrapped in an AXWindow element whose children are the chrome elements followed by
// the content.
std::optional<WindowAccessibilityElement> SimOwnWindowsModel::accessibilityOnScreenLocked(
    const OwnWindow& window) const {
    if (!window.accessibility) {
        return std::nullopt;
    }
    WindowAccessibilityElement root = *window.accessibility;
    moveFrames(root, window.frame.minX(), window.frame.minY());
    // A window whose title bar or toolbar offers buttons shows as a window element holding them and its
    // content.
    const SimWindowChrome::Layout chrome = chromeOf(window);
    std::vector<WindowAccessibilityElement> chromeElements = SimWindowChrome::accessibilityElements(
        chrome, window.toolbarSelection, SimWindowChrome::buttonLabels(model_.preferredLanguages));
    if (chromeElements.empty()) {
        return root;
    }
    WindowAccessibilityElement whole{"AXWindow", window.title, "", "", {}, {}, std::move(chromeElements)};
    // The wrapper spans chrome and content: a content frame at y 100 and 400 high, under chrome
    // starting at y 72 and 28 high, gives y 72 and height 428.
    whole.frame = Rect(window.frame.minX(), chrome.whole.minY(), window.frame.width(),
                       window.frame.height() + chrome.whole.height());
    whole.children.push_back(std::move(root));
    return whole;
}

// Searches visible windows that have an accessibility tree, front to back; windows without a tree
// are skipped, their chrome included. In each window the chrome is tried before the content, each
// first by label and then by identifier. The first match decides: if that element doesn't offer
// the action, the answer is false and no further window is searched.
bool SimOwnWindowsModel::performAccessibilityActionLocked(const std::string& label,
                                                          const std::string& action) {
    std::vector<const OwnWindow*> shown;
    for (const auto& [id, window] : windows) {
        if (window.visible && window.accessibility) {
            shown.push_back(&window);
        }
    }
    std::sort(shown.begin(), shown.end(),
              [](const OwnWindow* a, const OwnWindow* b) { return a->order > b->order; });
    for (const OwnWindow* window : shown) {
        // The title bar's buttons and the toolbar's items act as a click on them does.
        for (const WindowAccessibilityElement& group : SimWindowChrome::accessibilityElements(
                 chromeOf(*window), window->toolbarSelection,
                 SimWindowChrome::buttonLabels(model_.preferredLanguages))) {
            std::vector<std::size_t> path;
            if (pathOf(group, label, false, path) || pathOf(group, label, true, path)) {
                const WindowAccessibilityElement* element = &group;
                for (std::size_t index : path) {
                    element = &element->children[index];
                }
                // Chrome elements accept only AXPress, and only when they list some action; the
                // press lands at the element's centre and takes the same path as a click.
                if (action != "AXPress" || element->actions.empty()) {
                    return false;
                }
                chromePressLocked(window->id, element->frame.center());
                return true;
            }
        }
        // A window with no performer can't act on its content, so the search moves on to the next
        // window.
        if (!window->accessibilityPerformer) {
            continue;
        }
        std::vector<std::size_t> path;
        if (!pathOf(*window->accessibility, label, false, path)) {
            path.clear();
            if (!pathOf(*window->accessibility, label, true, path)) {
                continue;
            }
        }
        const WindowAccessibilityElement* element = &*window->accessibility;
        for (std::size_t index : path) {
            element = &element->children[index];
        }
        if (std::find(element->actions.begin(), element->actions.end(), action) == element->actions.end()) {
            return false;
        }
        // An assistive app's action reaches the app as a message on its main run loop, after the call.
        std::shared_ptr<SimHandler<WindowAccessibilityPerformer>> performer = window->accessibilityPerformer;
        // The performer gets child indices into the window's own tree, not the wrapped on-screen
        // tree, so the chrome elements never shift those indices.
        model_.postLocked([performer, path, action] {
            if (performer->active && performer->fn) {
                performer->fn(path, action);
            }
        });
        return true;
    }
    return false;
}

}  // namespace ombrix
