#include "sim/sim_input_model.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "runtime/main_loop.h"
#include "runtime/runtime.h"
#include "sim/sim_key_layout.h"
#include "sim/sim_model.h"
#include "sim/sim_own_item_activation.h"
#include "sim/status_bar_layout.h"

namespace ombrix {

EventType mouseDownType(SimMouseButton button) {
    switch (button) {
        case SimMouseButton::left:
            return EventType::leftMouseDown;
        case SimMouseButton::right:
            return EventType::rightMouseDown;
        case SimMouseButton::other:
            return EventType::otherMouseDown;
    }
    return EventType::leftMouseDown;
}

EventType mouseUpType(SimMouseButton button) {
    switch (button) {
        case SimMouseButton::left:
            return EventType::leftMouseUp;
        case SimMouseButton::right:
            return EventType::rightMouseUp;
        case SimMouseButton::other:
            return EventType::otherMouseUp;
    }
    return EventType::leftMouseUp;
}

uint64_t pressedButtonBit(SimMouseButton button) {
    switch (button) {
        case SimMouseButton::left:
            return 1;
        case SimMouseButton::right:
            return 2;
        case SimMouseButton::other:
            return 4;
    }
    return 1;
}

void SimInputModel::movePointerLocked(Point to) {
    Point p{std::isnan(to.x) ? pointer.x : to.x, std::isnan(to.y) ? pointer.y : to.y};
    const std::vector<SimDisplaysModel::Display>& displays = model_.displays.list;
    if (displays.empty() ||
        std::any_of(displays.begin(), displays.end(), [&](const auto& d) { return d.bounds.contains(p); })) {
        pointer = p;
        pointerMovedLocked();
        return;
    }
    // The point is first brought within reach of the screens (a point 1e308 away leaves no distance to
    // tell the displays apart), then onto the nearest display.
    auto onto = [&](Point q, const Rect& r) {
        return Point{std::clamp(q.x, r.minX(), std::max(r.minX(), r.maxX() - kLastPointInset)),
                     std::clamp(q.y, r.minY(), std::max(r.minY(), r.maxY() - kLastPointInset))};
    };
    double minX = displays.front().bounds.minX(), minY = displays.front().bounds.minY();
    double maxX = displays.front().bounds.maxX(), maxY = displays.front().bounds.maxY();
    for (const SimDisplaysModel::Display& d : displays) {
        minX = std::min(minX, d.bounds.minX());
        minY = std::min(minY, d.bounds.minY());
        maxX = std::max(maxX, d.bounds.maxX());
        maxY = std::max(maxY, d.bounds.maxY());
    }
    Point near = onto(p, Rect(minX, minY, maxX - minX, maxY - minY));
    std::optional<Point> nearest;
    double nearestDistance = 0;
    for (const SimDisplaysModel::Display& d : displays) {
        Point onDisplay = onto(near, d.bounds);
        double distance = std::hypot(near.x - onDisplay.x, near.y - onDisplay.y);
        if (!nearest || distance < nearestDistance) {
            nearest = onDisplay;
            nearestDistance = distance;
        }
    }
    pointer = *nearest;
    pointerMovedLocked();
}

void SimInputModel::pointerMovedLocked() {
    const bool dragging = pressedButtons != 0;
    const bool left = (pressedButtons & 1) != 0;
    const EventType type = !dragging ? EventType::mouseMoved
                           : left    ? EventType::leftMouseDragged
                                     : EventType::rightMouseDragged;
    model_.events.noteLocked(static_cast<uint32_t>(type));
    // A drag of a press that went to another app is that app's, as is a move over no window of the
    // program's.
    if (dragging && !model_.events.pressToProgram) {
        model_.events.dispatchGlobalLocked(model_.events.personEventLocked(type));
    } else if (!dragging && !model_.ownWindows.windowAtLocked(pointer, INT_MIN)) {
        model_.events.dispatchGlobalLocked(model_.events.personEventLocked(type));
    }
    model_.ownWindows.pointerMovedLocked();
}

void SimInputModel::mouseDownLocked(SimMouseButton button) {
    const bool held = pressedButtons != 0;
    pressedButtons |= pressedButtonBit(button);
    Point p = pointer;
    const EventType type = mouseDownType(button);
    model_.events.noteLocked(static_cast<uint32_t>(type));
    // While a press of the program's is held, the window that got it gets every other press too,
    // wherever the pointer is (its local monitors first): the mouse stays with the program until it is
    // released.
    if (held && model_.events.pressToProgram && model_.ownWindows.pressDuringPressLocked(button)) {
        return;
    }
    model_.events.pressToProgram = true;
    // The program's open menu takes every press while it is open.
    if (model_.ownMenus.mouseDownLocked(p)) {
        return;
    }
    // The system's alerts float over the apps' windows and take the presses on them.
    if (!model_.ownWindows.windowAtLocked(p, SimWindowsModel::kModalPanelLevel + 1) &&
        model_.windows.alertMouseDownLocked(p)) {
        model_.events.pressToProgram = false;
        return;
    }
    SimWindowsModel& windows = model_.windows;
    const SimDisplaysModel::Display* clockDisplay =
        button == SimMouseButton::left ? windows.clockDisplayAtLocked(p) : nullptr;
    if (button == SimMouseButton::left && windows.centerShownOrOpeningLocked()) {
        // Notification Center takes the presses on its panel; a press anywhere else closes it, but the
        // clock's own press toggles it below.
        if (windows.centerPanel && windows.centerPanel->bounds.contains(p)) {
            model_.events.pressToProgram = false;
            model_.events.dispatchGlobalLocked(model_.events.personEventLocked(type));
            return;
        }
        if (!clockDisplay) {
            windows.closeCenterLocked();
        }
    }
    if (openMenu && openMenu->frame.contains(p)) {
        // A press in another app's menu is that app's: the program's global monitors see it.
        model_.events.pressToProgram = false;
        model_.events.dispatchGlobalLocked(model_.events.personEventLocked(type));
        // Choosing an entry closes the menu.
        closeMenuLocked(false);
        return;
    }
    // The program's windows at or above the menu bar's level lie over the status items.
    if (model_.ownWindows.windowAtLocked(p, SimWindowsModel::kMainMenuLevel)) {
        if (openMenu) {
            closeMenuLocked(true);
        }
        model_.ownWindows.mouseDownLocked(button, SimWindowsModel::kMainMenuLevel);
        return;
    }
    if (clockDisplay) {
        // A click on the clock toggles Notification Center, on whichever display's bar it lies.
        if (openMenu) {
            closeMenuLocked(true);
        }
        model_.events.pressToProgram = false;
        model_.events.dispatchGlobalLocked(model_.events.personEventLocked(type));
        if (!windows.clockIgnoresClicks) {
            windows.clockPressedLocked(clockDisplay->id);
        }
        return;
    }
    // A hidden bar draws no status item: a press at one's place reaches nothing there.
    const SimStatusItemsModel::SimStatusItemsModel::Item* item =
        windows.isMenuBarShownLocked() ? model_.items.statusItemAtLocked(p) : nullptr;
    std::optional<Event> ownEvent;
    if (item && item->isOwn) {
        // A press on the program's own status item is the program's: its local monitors see it, as an
        // event of the item's window.
        ownEvent = model_.events.personEventLocked(type);
        ownEvent->windowNumber = item->window;
    }
    if (!item) {
        // A click elsewhere closes an open menu.
        if (openMenu) {
            closeMenuLocked(true);
        }
        // Lower windows are hidden where a menu bar covers them.
        if (inMenuBarLocked(p) || !model_.ownWindows.mouseDownLocked(button, INT_MIN)) {
            // Nothing of the program's lies there: the press is another app's.
            model_.events.pressToProgram = false;
            model_.events.dispatchGlobalLocked(model_.events.personEventLocked(type));
        }
        return;
    }
    if (!item->isOwn) {
        model_.events.pressToProgram = false;
        model_.events.dispatchGlobalLocked(model_.events.personEventLocked(type));
    }
    if (button == SimMouseButton::left && (modifierFlags & ModifierFlag::command) && !item->fixedRank) {
        // A Command-press on a status item starts moving it; Control Center and the clock never move.
        if (ownEvent) {
            model_.events.dispatchLocalLocked(*ownEvent);
        }
        if (item->isOwn && offerCommandPressToOverlayLocked(item->id, p)) {
            return;
        }
        drag = Drag{item->id, p};
        return;
    }
    if (openMenu && openMenu->item == item->id) {
        closeMenuLocked(true);
        return;
    }
    if (openMenu) {
        closeMenuLocked(true);
    }
    if (item->isOwn && button == SimMouseButton::left && model_.items.overlayMouseDownLocked(*item, p)) {
        model_.events.dispatchLocalLocked(*ownEvent);
        return;
    }
    if (item->isOwn) {
        // The program's own button acts on a left mouse-down only, and only once the program's local
        // monitors have passed the press on: a monitor that swallows it keeps the button from acting.
        SimEventsModel::LocalHandlers handlers = model_.events.localHandlersLocked(type);
        std::weak_ptr<SimModel> weak = model_.weak_from_this();
        const bool acts = button == SimMouseButton::left;
        model_.postLocked([weak, handlers = std::move(handlers), event = *ownEvent, id = item->id, acts] {
            std::optional<Event> passed = SimEventsModel::runLocalMonitors(handlers, event);
            auto model = weak.lock();
            if (passed && acts && model) {
                SimOwnItemActivation::activate(model, id, passed);
            }
        });
        return;
    }
    openMenuLocked(item->id);
}

void SimInputModel::mouseUpLocked(SimMouseButton button) {
    pressedButtons &= ~pressedButtonBit(button);
    const EventType type = mouseUpType(button);
    model_.events.noteLocked(static_cast<uint32_t>(type));
    // A status button drops its highlight when the mouse button goes up, unless its menu is tracking.
    for (auto& [id, ownItem] : model_.items.all) {
        const bool tracksMenu = model_.ownMenus.open && ownItem.attachedMenu &&
                                model_.ownMenus.open->menu == ownItem.attachedMenu;
        if (ownItem.isOwn && ownItem.highlighted && !tracksMenu) {
            ownItem.highlighted = false;
            model_.notifications.changedLocked();
        }
    }
    if (model_.events.mouseUpsLost) {
        // The release never reaches the program; the HID state still has the button up.
        model_.ownWindows.pressTarget.reset();
    } else if (button == SimMouseButton::left && overlayCommandPress) {
        // The overlay has not given its ⌘-press back yet: the release waits until it has answered.
        std::shared_ptr<OverlayCommandPress> press = std::exchange(overlayCommandPress, nullptr);
        press->releasedAt = pointer;
        press->release = model_.events.personEventLocked(type);
        std::weak_ptr<SimModel> weak = model_.weak_from_this();
        model_.postLocked([weak, press] {
            if (auto model = weak.lock()) {
                SimModel::Transaction tx(*model);
                model->input.settleCommandReleaseLocked(press);
            }
        });
        return;
    } else if (button == SimMouseButton::left && model_.items.overlayMouseUpLocked(pointer)) {
        return;
    } else if (model_.ownWindows.mouseUpLocked(button)) {
        return;
    } else if (model_.events.pressToProgram) {
        model_.events.dispatchLocalLocked(model_.events.personEventLocked(type));
    } else {
        // The release follows the press: another app's.
        model_.events.dispatchGlobalLocked(model_.events.personEventLocked(type));
    }
    if (!drag) {
        return;
    }
    Drag d = *drag;
    drag.reset();
    finishDragLocked(d, pointer);
}

bool SimInputModel::offerCommandPressToOverlayLocked(SimItemID id, Point p) {
    const SimStatusItemsModel::Item* item = model_.items.itemLocked(id);
    std::shared_ptr<SimButtonOverlay> overlay = item ? model_.items.pressTakingOverlayLocked(*item) : nullptr;
    if (!overlay) {
        return false;
    }
    // A view over the button sees every press first; the button moves the item only once the view
    // passes the press on, which it does while handling it.
    auto press = std::make_shared<OverlayCommandPress>();
    press->overlay = overlay;
    press->drag = Drag{id, p};
    model_.items.pressedOverlay = overlay;
    overlayCommandPress = press;
    std::weak_ptr<SimModel> weak = model_.weak_from_this();
    model_.postLocked(
        [weak, press, event = model_.items.overlayEventLocked(EventType::leftMouseDown, item->frame, p)] {
            auto model = weak.lock();
            if (!model) {
                return;
            }
            decltype(SimButtonOverlay::handler) handler;
            {
                SimModel::Transaction tx(*model);
                model->input.answeringCommandPress = press;
                handler = press->overlay->handler;
            }
            if (handler && handler->active && handler->fn) {
                handler->fn(event);
            }
            SimModel::Transaction tx(*model);
            if (model->input.answeringCommandPress == press) {
                model->input.answeringCommandPress.reset();
            }
        });
    return true;
}

void SimInputModel::passCommandPressLocked(const SimButtonOverlay& overlay) {
    std::shared_ptr<OverlayCommandPress> press = answeringCommandPress;
    if (!press || press->overlay.get() != &overlay || press->passedOn) {
        return;
    }
    press->passedOn = true;
    if (press->releasedAt) {
        return;  // the waiting release ends the drag
    }
    // Still held: the button tracks the drag from here, its release included.
    if (overlayCommandPress == press) {
        overlayCommandPress.reset();
    }
    if (model_.items.pressedOverlay == press->overlay) {
        model_.items.pressedOverlay.reset();
    }
    drag = press->drag;
}

void SimInputModel::settleCommandReleaseLocked(const std::shared_ptr<OverlayCommandPress>& press) {
    const bool ownsPress = model_.items.pressedOverlay == press->overlay;
    if (ownsPress) {
        model_.items.pressedOverlay.reset();
    }
    if (press->passedOn) {
        model_.events.dispatchLocalLocked(*press->release);
        finishDragLocked(press->drag, *press->releasedAt);
        return;
    }
    const SimStatusItemsModel::Item* item = model_.items.itemLocked(press->overlay->item);
    if (ownsPress && item && press->overlay->handler) {
        model_.items.deliverToOverlayLocked(*press->overlay, EventType::leftMouseUp, item->frame,
                                            *press->releasedAt);
    }
}

void SimInputModel::finishDragLocked(const Drag& d, Point at) {
    double distance = std::hypot(at.x - d.start.x, at.y - d.start.y);
    // A Command-click that hardly moved moves nothing.
    if (distance < kDragThreshold) {
        return;
    }
    if (commandDragLandingDelay <= Duration{0}) {
        model_.items.moveItemLocked(d.item, at.x);
        return;
    }
    // The window server takes a while to settle a dropped item in its new place.
    std::weak_ptr<SimModel> weak = model_.weak_from_this();
    model_.postLocked([weak, item = d.item, x = at.x, delay = commandDragLandingDelay] {
        Runtime::current().mainLoop().schedule(delay, [weak, item, x] {
            if (auto model = weak.lock()) {
                SimModel::Transaction tx(*model);
                model->items.moveItemLocked(item, x);
            }
        });
    });
}

void SimInputModel::openMenuLocked(SimItemID id) {
    auto behaviour = menuBehaviours.find(id);
    if (behaviour == menuBehaviours.end() || behaviour->second.delay <= Duration{0}) {
        openMenuNowLocked(id);
        return;
    }
    // A slow app shows its menu a while after the press; pressed again meanwhile, it is still busy
    // with the first and shows that one menu.
    if (!pendingMenus.insert(id).second) {
        return;
    }
    std::weak_ptr<SimModel> weak = model_.weak_from_this();
    model_.postLocked([weak, id, delay = behaviour->second.delay] {
        Runtime::current().mainLoop().schedule(delay, [weak, id] {
            if (auto model = weak.lock()) {
                SimModel::Transaction tx(*model);
                model->input.pendingMenus.erase(id);
                model->input.openMenuNowLocked(id);
            }
        });
    });
}

void SimInputModel::whileMenuOpenLocked(SimWindowNumber window, Duration after,
                                        std::function<void(SimInputModel&)> change) {
    std::weak_ptr<SimModel> weak = model_.weak_from_this();
    model_.postLocked([weak, window, after, change = std::move(change)] {
        Runtime::current().mainLoop().schedule(after, [weak, window, change] {
            auto model = weak.lock();
            if (!model) {
                return;
            }
            SimModel::Transaction tx(*model);
            if (model->input.openMenu && model->input.openMenu->window == window) {
                change(model->input);
                model->notifications.changedLocked();
            }
        });
    });
}

void SimInputModel::escapePostedLocked(pid_t pid) {
    // The app's menu takes the key and closes, as the person's Escape would close it.
    if (openMenu && openMenu->owner == pid) {
        closeMenuLocked(true);
    }
}

void SimInputModel::openMenuNowLocked(SimItemID id) {
    SimStatusItemsModel::Item* item = model_.items.itemLocked(id);
    if (!item) {
        return;
    }
    if (openMenu) {
        closeMenuLocked(true);
    }
    double width = kMenuMinWidth;
    for (const std::string& entry : item->menu) {
        width = std::max(width, StatusBarLayout::titleWidth(entry) + 4 * kMenuPadding +
                                    2 * SimDisplaysModel::kMenuTitlePadding);
    }
    double height =
        static_cast<double>(std::max<size_t>(1, item->menu.size())) * kMenuEntryHeight + 2 * kMenuPadding;
    OpenMenu menu;
    menu.item = id;
    // A system item's menu belongs to Control Center, an app item's to the app.
    menu.owner = item->owner;
    menu.window = model_.windows.newWindowNumberLocked();
    // The menu opens under the item, as a pop-up menu window of its own.
    menu.frame = Rect(item->frame.minX(), item->frame.maxY(), width, height);
    menu.entries = item->menu;
    if (auto behaviour = menuBehaviours.find(id); behaviour != menuBehaviours.end()) {
        // Some apps place what they open themselves, move it while it settles, or close it on their own.
        const SimMenuBehaviour& b = behaviour->second;
        if (b.frame) {
            menu.frame = *b.frame;
        }
        menu.layer = b.layer;
        for (const auto& [after, frame] : b.moves) {
            whileMenuOpenLocked(menu.window, after,
                                [frame = frame](SimInputModel& input) { input.openMenu->frame = frame; });
        }
        if (b.closesAfter) {
            whileMenuOpenLocked(menu.window, *b.closesAfter,
                                [](SimInputModel& input) { input.closeMenuLocked(false); });
        }
    }
    item->highlighted = true;
    const SimWindowNumber window = menu.window;
    openMenu = std::move(menu);
    // Every menu that opens posts the menu-tracking notification to every process.
    model_.notifications.postDistributedLocked(kBeginMenuTracking);
    model_.notifications.changedLocked();
    if (item->menuClosesAfter > Duration{0}) {
        // Some apps take their own menu down after a while; a menu opened again since stays.
        std::weak_ptr<SimModel> weak = model_.weak_from_this();
        model_.postLocked([weak, window, delay = item->menuClosesAfter] {
            Runtime::current().mainLoop().schedule(delay, [weak, window] {
                if (auto model = weak.lock()) {
                    SimModel::Transaction tx(*model);
                    if (model->input.openMenu && model->input.openMenu->window == window) {
                        model->input.closeMenuLocked(false);
                    }
                }
            });
        });
    }
}

void SimInputModel::closeMenuLocked(bool /*cancelled*/) {
    if (!openMenu) {
        return;
    }
    if (SimStatusItemsModel::Item* item = model_.items.itemLocked(openMenu->item)) {
        item->highlighted = false;
    }
    openMenu.reset();
    model_.notifications.postDistributedLocked(kEndMenuTracking);
    model_.notifications.changedLocked();
}

void SimInputModel::keyDownLocked(uint16_t keyCode, uint64_t modifiers) {
    model_.events.noteLocked(static_cast<uint32_t>(EventType::keyDown));
    const uint64_t flags = modifiers | modifierFlags;
    const SimKeyLayout::KeyCharacters typed = SimKeyLayout::characters(keyCode, flags);
    if (model_.ownMenus.keyDownLocked(keyCode, flags, typed.charactersIgnoringModifiers)) {
        return;
    }
    // Escape closes an open menu.
    if (keyCode == SimKeyCode::escape && openMenu) {
        closeMenuLocked(true);
        return;
    }
    // Otherwise the key goes to the program's key window, if it has one.
    if (!model_.ownWindows.keyDownLocked(keyCode, flags, typed.characters,
                                         typed.charactersIgnoringModifiers)) {
        // Without a key window of the program's the key is the front app's.
        Event event = model_.events.personEventLocked(EventType::keyDown);
        event.keyCode = keyCode;
        event.modifierFlags = flags;
        event.characters = typed.characters;
        event.charactersIgnoringModifiers = typed.charactersIgnoringModifiers;
        model_.events.dispatchGlobalLocked(event);
    }
}

void SimInputModel::setModifierFlagsLocked(uint64_t flags) {
    if (flags == modifierFlags) {
        return;
    }
    modifierFlags = flags;
    model_.events.noteLocked(static_cast<uint32_t>(EventType::flagsChanged));
    Event event = model_.events.personEventLocked(EventType::flagsChanged);
    // A change of the modifiers goes to the key window's app: the program's when it has a key window.
    if (model_.ownWindows.key) {
        if (!model_.ownWindows.flagsChangedLocked(flags)) {
            model_.events.dispatchLocalLocked(event);
        }
    } else {
        model_.events.dispatchGlobalLocked(event);
    }
}

bool SimInputModel::inMenuBarLocked(Point p) const {
    for (size_t i = 0; i < model_.displays.list.size(); ++i) {
        const SimDisplaysModel::Display& d = model_.displays.list[i];
        if (model_.displays.displayHasMenuBarLocked(i) &&
            Rect(d.bounds.minX(), d.bounds.minY(), d.bounds.width(), model_.displays.menuBarHeightLocked(d))
                .contains(p)) {
            return true;
        }
    }
    return false;
}

}  // namespace ombrix
