/*
 * Simulates Quartz event services. It creates events stamped with the model's uptime, keeps a
 * bounded history of allowed posts, warps, association changes and cursor hides and shows, and
 * routes each post by tap. HID-tap posts drive the input model's pointer, buttons and modifiers.
 * Session-tap posts go to the events model and can move a status item directly: a press arms an
 * item's window, and a later release over that same window lands the item at the release's x.
 * Below version 26, arming needs a landed probe press and a matching pid-directed post; from 26
 * on, a Command press over the window arms it.
 */
#include "sim/sim_quartz_model.h"

#include <cmath>

#include "platform/application.h"
#include "platform/hid_state.h"
#include "runtime/main_loop.h"
#include "runtime/runtime.h"
#include "sim/sim_model.h"
#include "sim/sim_record_history.h"

namespace ombrix {

// When `creationFails` is set, no event is made. Otherwise only type, location, source and
// timestamp are set; every other field keeps `QuartzEvent`'s defaults.
std::optional<QuartzEvent> SimQuartzModel::makeLocked(QuartzEventSource source, uint32_t type, Point at) {
    if (creationFails) {
        return std::nullopt;
    }
    QuartzEvent event;
    event.type = type;
    event.location = at;
    event.source = source;
    event.timestamp = model_.events.uptimeNanosecondsLocked();
    return event;
}

std::optional<QuartzEvent> SimQuartzModel::makeKeyboardLocked(QuartzEventSource source, uint16_t keyCode,
                                                              bool keyDown) {
    // A keyboard event takes the current pointer position as its location. When creation fails,
    // none comes back and no key fields are set.
    std::optional<QuartzEvent> event =
        makeLocked(source, keyDown ? HIDEventType::keyDown : HIDEventType::keyUp, model_.input.pointer);
    if (event) {
        event->keyCode = keyCode;
        event->keyDown = keyDown;
    }
    return event;
}

std::optional<QuartzEvent> SimQuartzModel::pointerEventLocked() {
    // This is checked on its own, before `creationFails`, which `makeLocked` still applies. The
    // result is a type-0 event with no source.
    if (pointerUnreadable) {
        return std::nullopt;
    }
    return makeLocked(QuartzEventSource::none, 0, model_.input.pointer);
}

void SimQuartzModel::recordLocked(SimQuartzRecord record) {
    // The clock's time overwrites any time the caller set. The history stays within
    // `model_.recordsKept` entries.
    record.at = model_.notifications.clock().now();
    appendKeepingLatest(records, record, model_.recordsKept);
    // Only post records reach the hook, not warps, association changes or cursor records. The hook
    // and the record are captured by copy and run later through `afterLocked`, not here.
    if (record.isPost() && afterPost) {
        model_.afterLocked([hook = afterPost, record] { hook(record); });
    }
}

// Returns false and records nothing without the post permission, so both posting paths drop the
// event entirely.
bool SimQuartzModel::recordPostLocked(QuartzEventTap tap, std::optional<pid_t> pid,
                                      const QuartzEvent& event) {
    // Without the permission to post, nothing is posted.
    if (!model_.input.postEventAllowed) {
        return false;
    }
    SimQuartzRecord record;
    record.tap = tap;
    record.pid = pid;
    record.event = event;
    recordLocked(record);
    return true;
}

void SimQuartzModel::postLocked(QuartzEventTap tap, const QuartzEvent& event) {
    if (!recordPostLocked(tap, std::nullopt, event)) {
        return;
    }
    // Every tap other than `hid` takes the session path.
    if (tap == QuartzEventTap::hid) {
        hidTapLocked(event);
    } else {
        sessionTapLocked(event);
    }
}

void SimQuartzModel::postToPidLocked(pid_t pid, const QuartzEvent& event) {
    if (!recordPostLocked(QuartzEventTap::session, pid, event)) {
        return;
    }
    // A posted Escape key-down is handed to the input model for that pid and goes no further.
    if (event.type == HIDEventType::keyDown && event.keyCode == SimKeyCode::escape) {
        model_.input.escapePostedLocked(pid);
        return;
    }
    // From version 26 a pid-directed post never arms; arming there happens in `sessionTapLocked`.
    if (model_.version.major >= 26 || event.type != HIDEventType::leftMouseDown) {
        return;
    }
    // Below 26 the press at (0, 0) arms the app's own status window, once the shield took the probe.
    const SimItemID id = itemOfWindowLocked(event.field(QuartzEventField::windowUnderPointer));
    const SimStatusItemsModel::Item* item = model_.items.itemLocked(id);
    // Every condition must hold. When any one fails, a window armed earlier stays armed.
    if (item && probeLanded_ && model_.displays.list.size() == 1 && item->owner == pid &&
        model_.items.windowOwnerLocked(*item) == pid && (event.flags & ModifierFlag::command) &&
        event.field(QuartzEventField::mouseEventNumber) == kDirectMoveEventNumber &&
        event.field(QuartzEventField::field102) == kField102) {
        armed_ = event.field(QuartzEventField::windowUnderPointer);
    }
}

void SimQuartzModel::hidTapLocked(const QuartzEvent& event) {
    SimInputModel& input = model_.input;
    // The program's monitors see the posted event's field 42.
    model_.events.postingUserData = event.field(QuartzEventField::sourceUserData);
    // Compared against the pointer before dispatch. With the pointer at (10, 10), a press at (10,
    // 10) skips `movePointerLocked`.
    const bool moved = event.location != input.pointer;
    switch (event.type) {
        case HIDEventType::mouseMoved:
        case HIDEventType::leftMouseDragged:
            input.movePointerLocked(event.location);
            break;
        case HIDEventType::leftMouseDown: {
            if (moved) {
                input.movePointerLocked(event.location);
            }
            // The press carries its own flags: one posted without Command is a plain click even while the
            // person holds Command. A posted Command press leaves Command down until a flags-changed event
            // clears it.
            const uint64_t held = input.modifierFlags;
            input.modifierFlags = event.flags;
            input.mouseDownLocked(SimMouseButton::left);
            // Example: with Option held and a posted press flagged Command and Shift, the press
            // sees Command and Shift, and afterwards Option and Command are down; Shift is
            // dropped.
            input.modifierFlags = held | (event.flags & ModifierFlag::command);
            break;
        }
        case HIDEventType::leftMouseUp:
            if (moved) {
                input.movePointerLocked(event.location);
            }
            input.mouseUpLocked(SimMouseButton::left);
            break;
        // A right click at the HID tap is a right click of the hardware's: it opens what the icon under
        // it opens.
        case HIDEventType::rightMouseDown:
            if (moved) {
                input.movePointerLocked(event.location);
            }
            input.mouseDownLocked(SimMouseButton::right);
            break;
        case HIDEventType::rightMouseUp:
            if (moved) {
                input.movePointerLocked(event.location);
            }
            input.mouseUpLocked(SimMouseButton::right);
            break;
        case HIDEventType::flagsChanged:
            input.setModifierFlagsLocked(event.flags);
            break;
        default:
            // Every other type, keyboard events included, is only noted by type in the events
            // model.
            model_.events.noteLocked(event.type);
            break;
    }
    model_.events.postingUserData = 0;
}

void SimQuartzModel::sessionTapLocked(const QuartzEvent& event) {
    const int64_t window = event.field(QuartzEventField::windowUnderPointer);
    if (event.type == HIDEventType::leftMouseDown) {
        const bool landed = model_.events.sessionTapPressLocked(
            event.location, event.timestamp, event.field(QuartzEventField::sourceUserData));
        // A probe press, with field 102 matching and no window under the pointer, records whether
        // it landed and disarms any window armed before.
        if (event.field(QuartzEventField::field102) == kField102 && window == 0) {
            probeLanded_ = landed;
            armed_.reset();
        }
        // A Command press over an item's window remembers that window. A press elsewhere leaves an
        // earlier one in place.
        if (model_.version.major >= 26 && (event.flags & ModifierFlag::command) &&
            itemOfWindowLocked(window) != 0) {
            directPress_ = window;
        }
        return;
    }
    if (event.type != HIDEventType::leftMouseUp || window == 0) {
        return;
    }
    // Both pending states clear on every release over a window, matching or not. Example: with
    // window 7 armed, a release over window 9 moves nothing and disarms 7.
    const bool ready = model_.version.major >= 26 ? directPress_ == window : armed_ == window;
    directPress_.reset();
    armed_.reset();
    if (ready) {
        landLocked(itemOfWindowLocked(window), event.location.x);
    }
}

// Linear scan of all status items; the first item whose window matches wins. 0 stands for no item,
// and is also returned for any window number of 0 or less.
SimItemID SimQuartzModel::itemOfWindowLocked(int64_t window) const {
    if (window <= 0) {
        return 0;
    }
    for (const auto& [id, item] : model_.items.all) {
        if (item.window == static_cast<SimWindowNumber>(window)) {
            return id;
        }
    }
    return 0;
}

void SimQuartzModel::landLocked(SimItemID item, double x) {
    // A zero item or a non-finite x, such as NaN or infinity, lands nothing.
    if (item == 0 || !std::isfinite(x)) {
        return;
    }
    switch (landing) {
        case SimDirectMoveLanding::prompt:
            model_.items.moveItemLocked(item, x);
            return;
        case SimDirectMoveLanding::never:
            return;
        case SimDirectMoveLanding::secondTry:
            // The count is kept per item and never reset here. The first ready release only
            // counts; that release and every later one from the second on moves the item.
            if (++attempts_[static_cast<int64_t>(item)] >= 2) {
                model_.items.moveItemLocked(item, x);
            }
            return;
        case SimDirectMoveLanding::late: {
            // The delay is captured at release time. The weak pointer means a model destroyed
            // before the delay ends moves nothing, and the delayed move opens its own transaction.
            std::weak_ptr<SimModel> weak = model_.weak_from_this();
            const Duration delay = landingDelay;
            model_.postLocked([weak, item, x, delay] {
                Runtime::current().mainLoop().schedule(delay, [weak, item, x] {
                    if (auto model = weak.lock()) {
                        SimModel::Transaction tx(*model);
                        model->items.moveItemLocked(item, x);
                    }
                });
            });
            return;
        }
    }
}

void SimQuartzModel::warpLocked(Point to) {
    // A warp moves the pointer without any event, and holds mouse events back until re-association.
    if (std::isfinite(to.x) && std::isfinite(to.y)) {
        model_.input.pointer = to;
    }
    associated = false;
    SimQuartzRecord record;
    record.kind = SimQuartzRecord::Kind::warp;
    record.point = to;
    recordLocked(record);
}

void SimQuartzModel::associateLocked(bool value) {
    associated = value;
    SimQuartzRecord record;
    record.kind = SimQuartzRecord::Kind::associate;
    record.associated = value;
    recordLocked(record);
}

bool SimQuartzModel::hideCursorLocked() {
    // The cursor can be hidden from the background only once the connection may set it.
    if (!model_.events.setsCursorInBackground) {
        return false;
    }
    // Hides nest: each successful hide adds one to the depth.
    ++cursorHideDepth;
    SimQuartzRecord record;
    record.kind = SimQuartzRecord::Kind::hideCursor;
    recordLocked(record);
    return true;
}

bool SimQuartzModel::showCursorLocked() {
    if (!model_.events.setsCursorInBackground) {
        return false;
    }
    // The depth never goes below zero. An unmatched show is still recorded and still returns true.
    if (cursorHideDepth > 0) {
        --cursorHideDepth;
    }
    SimQuartzRecord record;
    record.kind = SimQuartzRecord::Kind::showCursor;
    recordLocked(record);
    return true;
}

}  // namespace ombrix
