/*
 * Carries out the press-and-release side of separator moves. It builds tagged mouse and keyboard
 * events, holds a press for a set time while watching for the user's buttons, and releases
 * whatever press is pending. recordPress checks the mechanism is still current, numbers the press,
 * stores it in the slot and posts it, all under the slot mutex. holdPress then waits, and letGo or
 * releaseSlotPending takes the press out of the slot for releasePending. releasePending posts the
 * matching release, restores the modifiers and warps the pointer home. The program's last own
 * press is kept in ProgramContext, and a run of covered refusals puts direct moves to rest for a
 * while.
 */
#include "separator/moves/separator_drag.h"

#include <cmath>
#include <mutex>

#include "hiding/own_event_tag.h"
#include "runtime/main_loop.h"
#include "runtime/runtime.h"
#include "separator/moves/detail/drag_support.h"

namespace ombrix {

namespace {

// The HID event types of the mouse buttons, in the order they are read.
constexpr uint32_t kButtonEventTypes[] = {
    HIDEventType::leftMouseDown, HIDEventType::leftMouseUp,    HIDEventType::rightMouseDown,
    HIDEventType::rightMouseUp,  HIDEventType::otherMouseDown, HIDEventType::otherMouseUp,
};

}  // namespace

namespace detail {

const Logger& dragLog() {
    // The logger is built once, on first use; the function-local static makes that first
    // construction thread-safe.
    static const Logger log(std::string(kLogSubsystem), "separator");
    return log;
}

Instant dragNow() {
    return Runtime::current().clock().now();
}

std::optional<QuartzEvent> taggedMouseEvent(QuartzEvents& events, QuartzEventSource source, uint32_t type,
                                            Point at, uint64_t flags) {
    // Every synthesized mouse event is marked with kOwnEventTag in its user data. When the event
    // cannot be made, none is returned and nothing is set.
    std::optional<QuartzEvent> event = events.makeMouseEvent(source, type, at);
    if (event) {
        event->flags = flags;
        event->setField(QuartzEventField::sourceUserData, kOwnEventTag);
    }
    return event;
}

void aimAtWindow(QuartzEvent& event, WindowNumber window) {
    event.setField(QuartzEventField::mouseEventClickState, 1);
    event.setField(QuartzEventField::windowUnderMousePointer, window);
    event.setField(QuartzEventField::windowUnderMousePointerThatCanHandle, window);
}

void restoreModifiers(const SeparatorDrag::Services& services, uint64_t saved) {
    if (!services.events || !services.hidState) {
        return;
    }
    const uint64_t current = services.hidState->flagsState();
    // Only modifiers in kRestoredModifiers that were not held in `saved` are cleared; all others
    // stay as they are. For example, if command is in kRestoredModifiers and is held now, it is
    // dropped when `saved` lacks it and kept when `saved` had it.
    const uint64_t desired = current & (saved | ~SeparatorDrag::kRestoredModifiers);
    // No event is posted when nothing would change.
    if (desired == current) {
        return;
    }
    std::optional<QuartzEvent> event =
        services.events->makeKeyboardEvent(QuartzEventSource::none, SeparatorDrag::kCommandKeyCode, false);
    if (!event) {
        return;
    }
    // The command key's keyboard event becomes a flagsChanged event that carries the desired
    // flags.
    event->type = HIDEventType::flagsChanged;
    event->flags = desired;
    event->setField(QuartzEventField::sourceUserData, kOwnEventTag);
    services.events->post(QuartzEventTap::hid, *event);
}

bool anyButtonDown(const HIDState& hid) {
    return hid.buttonState(HIDMouseButton::left) || hid.buttonState(HIDMouseButton::right) ||
           hid.buttonState(HIDMouseButton::center);
}

std::optional<Press> recordPress(SeparatorDrag& drag, const SeparatorCurrency& mechanism, uint64_t generation,
                                 SeparatorDrag::Pending pending, Point lastPressPoint,
                                 const std::function<void()>& post) {
    SeparatorDrag::SlotHold slot = drag.holdSlot();
    // The state's mutex, briefly, inside the slot's.
    if (!mechanism.isCurrent(generation)) {
        // A stale generation or a latched stop posts nothing and records no press.
        return std::nullopt;
    }
    // Ids only grow, so a later letGo that carries an older id finds a different press in the slot
    // and does nothing.
    pending.id = slot->nextID + 1;
    slot->nextID = pending.id;
    slot->pending = pending;
    // The press is posted only after the slot holds it, so a release that runs once the lock is
    // let go finds it there.
    post();
    const Press press{pending.id, dragNow()};
    // The press time noted here is the same one returned, so isOwnRecentPress and the caller's
    // hold measure from the same instant.
    drag.notePress(lastPressPoint, press.at);
    return press;
}

bool holds(SeparatorDrag::Slot& slot, uint64_t id) {
    return slot.pending && slot.pending->id == id;
}

void letGo(SeparatorDrag& drag, uint64_t id) {
    SeparatorDrag::SlotHold slot = drag.holdSlot();
    // A different id means this press was already released or replaced, and nothing is posted.
    if (holds(*slot, id)) {
        // The press is taken out of the slot before it is released, so the same press cannot be
        // released twice.
        const SeparatorDrag::Pending pending = *std::exchange(slot->pending, std::nullopt);
        drag.releasePending(pending);
    }
}

Task<Hold> holdPress(SeparatorDrag& drag, Instant pressAt, Duration length) {
    Hold hold;
    const Instant end = pressAt + length;
    // The hold sleeps in naps of at most kNap and checks the buttons after each nap. It ends early
    // on cancellation or a button change. Otherwise it returns with neither flag set once `length`
    // has passed since the press.
    while (dragNow() < end) {
        if (!co_await sleepUntil(std::min(dragNow() + SeparatorDrag::kNap, end))) {
            hold.cancelled = true;
            co_return hold;
        }
        // Button events within kButtonSlack of the press are not counted, which leaves out the
        // press the program posted itself.
        if (drag.buttonChanged(pressAt, SeparatorDrag::kButtonSlack)) {
            hold.clicked = true;
            co_return hold;
        }
    }
    co_return hold;
}

void warpHome(QuartzEvents& events, Point home) {
    events.warpPointer(home);
    // A warp holds mouse events back for a moment; associating again ends that at once.
    events.associateMouseAndCursor(true);
}

}  // namespace detail

SeparatorDrag::Services SeparatorDrag::services(const Platform& platform) {
    Services services;
    services.events = platform.quartzEvents;
    services.hidState = platform.hidState;
    services.screens = platform.screens;
    services.shield =
        DirectShield::make(DirectShield::Services{platform.windows, platform.screens, platform.statusBar,
                                                  platform.windowList, platform.processes->currentPID()});
    services.owners = std::make_shared<WindowOwnerLookup>(platform.privateWindowServer);
    return services;
}

std::shared_ptr<SeparatorDrag> SeparatorDrag::make(Services services,
                                                   std::shared_ptr<ProgramContext> program) {
    return std::make_shared<SeparatorDrag>(std::move(services), std::move(program));
}

SeparatorDrag::SeparatorDrag(Services services, std::shared_ptr<ProgramContext> program)
    : services_(std::move(services)), program_(std::move(program)) {}

SeparatorDrag::SlotHold SeparatorDrag::holdSlot() {
    return SlotHold(slotMutex_, slot_);
}

void SeparatorDrag::releasePending(const Pending& pending) {
    const Services& services = services_;
    if (!services.events) {
        return;
    }
    QuartzEvents& events = *services.events;
    // A ⌘-drag releases with command held, at the hid tap. A direct move releases with no flags,
    // aimed at the recorded window.
    if (!pending.direct) {
        if (auto up = detail::taggedMouseEvent(events, QuartzEventSource::none, HIDEventType::leftMouseUp,
                                               pending.end, ModifierFlag::command)) {
            events.post(QuartzEventTap::hid, *up);
        }
    } else {
        const Direct& direct = *pending.direct;
        const bool shielded = direct.underShield;
        // Under the shield, the release goes to the target x at y 1 instead of to the planned end.
        const Point at = shielded ? Point{direct.end.x, 1} : pending.end;
        if (auto up = detail::taggedMouseEvent(events, QuartzEventSource::hidSystemState,
                                               HIDEventType::leftMouseUp, at, 0)) {
            detail::aimAtWindow(*up, direct.window);
            up->setField(QuartzEventField::windowUnderPointer, direct.window);
            up->setField(QuartzEventField::windowOwnerConnection, direct.connection);
            if (shielded) {
                up->setField(QuartzEventField::field102, kField102Value);
                up->setField(QuartzEventField::field103, kField103Value);
                events.post(QuartzEventTap::session, *up);
                events.postToPid(direct.appPID, *up);
            } else {
                // When unshielded, the app gets its own copy only when it differs from the
                // window's owner, so no process is posted the same release twice by pid.
                if (direct.appPID != direct.ownerPID) {
                    events.postToPid(direct.appPID, *up);
                }
                events.post(QuartzEventTap::session, *up);
                events.postToPid(direct.ownerPID, *up);
            }
        }
    }
    // The modifiers are restored and the pointer is warped home on both paths, after the release
    // is posted.
    detail::restoreModifiers(services, pending.modifiers);
    detail::warpHome(events, pending.home);
    // The shield is lowered only for a shielded direct move whose pending press holds a shield
    // token, and only when a shield service exists.
    if (pending.direct && pending.direct->underShield && pending.shield && services.shield) {
        // The shield belongs to the main thread; the release never waits for it.
        Runtime::current().mainLoop().post(
            [shield = services.shield, token = *pending.shield] { shield->lower(token); });
    }
}

void SeparatorDrag::releaseSlotPending() {
    SlotHold slot = holdSlot();
    // Releases whatever press is pending, whatever its id; does nothing when the slot is empty.
    if (std::optional<Pending> pending = std::exchange(slot->pending, std::nullopt)) {
        releasePending(*pending);
    }
}

void SeparatorDrag::notePress(Point point) {
    notePress(point, detail::dragNow());
}

void SeparatorDrag::notePress(Point point, Instant at) {
    program_->ownPress().note(point, at);
}

std::optional<SeparatorDrag::LastPress> SeparatorDrag::lastPress() {
    return program_->ownPress().last();
}

bool SeparatorDrag::isOwnRecentPress(Point point) {
    return isOwnRecentPress(*program_, point);
}

bool SeparatorDrag::isOwnRecentPress(ProgramContext& program, Point point) {
    const Instant now = detail::dragNow();
    const std::optional<LastPress> last = program.ownPress().last();
    // No recorded press, or a press kOwnPressAge old or older, is never counted as the program's
    // own.
    if (!last || now - last->at >= kOwnPressAge) {
        return false;
    }
    // Written so that a coordinate that is not a number is never close.
    return std::fabs(point.x - last->point.x) <= kOwnPressDistance &&
           std::fabs(point.y - last->point.y) <= kOwnPressDistance;
}

bool SeparatorDrag::buttonChanged(Instant since, double after) {
    const double elapsed = toSeconds(detail::dragNow() - since);
    // The test is written negated, so an elapsed time that is not a number also reads as no
    // change.
    if (!(elapsed > after)) {
        return false;
    }
    const Services& services = services_;
    if (!services.hidState) {
        return false;
    }
    // Only events newer than `after` past `since` count. For example, with `after` at 0.05 and 0.2
    // seconds elapsed, the window is 0.15, so a button event less than 0.15 seconds ago counts.
    const double window = elapsed - after;
    for (uint32_t type : kButtonEventTypes) {
        const double s = services.hidState->secondsSinceLastEventType(type);
        // A negative reading or one that is not a number also counts as a change, so such a
        // reading stops the hold.
        if (!(s >= 0) || s < window) {
            return true;
        }
    }
    return false;
}

SeparatorDrag::ShieldRest SeparatorDrag::shieldRest() {
    std::lock_guard lock(restMutex_);
    return rest_;
}

void SeparatorDrag::clearCoveredRefusals() {
    std::lock_guard lock(restMutex_);
    // Only the count of refusals in a row is cleared; a rest already set keeps its end.
    rest_.covered = 0;
}

void SeparatorDrag::refuseDirectMove(const DirectShield::Cover& verdict) {
    const Logger& log = detail::dragLog();
    // Only Covered verdicts count toward a rest; NotUp and OtherAppMenu are only logged.
    if (std::holds_alternative<DirectShield::NotUp>(verdict)) {
        log.info("direct move: the shield was not up within 80 ms; not moving");
    } else if (std::holds_alternative<DirectShield::OtherAppMenu>(verdict)) {
        log.info("direct move: another app shows a menu; not moving");
    } else if (const auto* covered = std::get_if<DirectShield::Covered>(&verdict)) {
        std::string suffix;
        {
            const Instant now = detail::dragNow();
            // The count and the rest change together under restMutex_, and the log line is written
            // after the lock is let go.
            std::lock_guard lock(restMutex_);
            ShieldRest& rest = rest_;
            ++rest.covered;
            // At kCoveredRefusalsBeforeRest refusals in a row, the count starts again at zero and
            // the rest ends kShieldRestLength from now.
            if (rest.covered >= kCoveredRefusalsBeforeRest) {
                suffix = "; " + std::to_string(rest.covered) +
                         " in a row: direct moves on macOS 15 rest for 10 minutes";
                rest.covered = 0;
                rest.until = now + kShieldRestLength;
            }
        }
        log.info("direct move: a window at level {} lies over the shield; not moving{}", covered->level,
                 suffix);
    }
}

}  // namespace ombrix
