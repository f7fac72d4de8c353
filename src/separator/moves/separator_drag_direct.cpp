// SeparatorDrag's direct moves: a ⌘-press and a release aimed at an icon's own status window. From
// macOS 26 they go to the drop point at the session tap and to the icon's processes; below 26 a press
// and release at (0, 0) go to the icon's app while the direct shield takes the session tap's copies.
#include <cmath>
#include <variant>

#include "separator/moves/detail/drag_support.h"
#include "separator/moves/separator_drag.h"

namespace ombrix {

namespace {

bool isClear(const DirectShield::Cover& verdict) {
    return std::holds_alternative<DirectShield::Clear>(verdict);
}

// Fields 51 and 52: the target window and the connection that owns it.
void nameWindow(QuartzEvent& event, const SeparatorDrag::Direct& direct) {
    event.setField(QuartzEventField::windowUnderPointer, direct.window);
    event.setField(QuartzEventField::windowOwnerConnection, direct.connection);
}

void markShieldFields(QuartzEvent& event) {
    event.setField(QuartzEventField::field102, SeparatorDrag::kField102Value);
    event.setField(QuartzEventField::field103, SeparatorDrag::kField103Value);
}

// A direct-move event: tagged, from the HID state's source, click state 1, aimed at the window.
std::optional<QuartzEvent> directEvent(QuartzEvents& events, uint32_t type, Point at, uint64_t flags,
                                       WindowNumber window) {
    std::optional<QuartzEvent> event =
        detail::taggedMouseEvent(events, QuartzEventSource::hidSystemState, type, at, flags);
    if (event) {
        detail::aimAtWindow(*event, window);
    }
    return event;
}

// macOS 26: to the app when another process hosts its window, then the session tap, then the owner.
void postToIcon(QuartzEvents& events, const SeparatorDrag::Direct& direct, const QuartzEvent& event) {
    if (direct.appPID != direct.ownerPID) {
        events.postToPid(direct.appPID, event);
    }
    events.post(QuartzEventTap::session, event);
    events.postToPid(direct.ownerPID, event);
}

}  // namespace

Task<SeparatorDrag::Result> SeparatorDrag::directMove(Direct direct, bool hidePointer,
                                                      std::shared_ptr<const SeparatorCurrency> mechanism,
                                                      uint64_t generation, Point home) {
    const std::shared_ptr<SeparatorDrag> keep = shared_from_this();
    if (direct.underShield) {
        co_return co_await directMoveUnderShield(std::move(direct), hidePointer, std::move(mechanism),
                                                 generation, home);
    }
    co_return co_await directMoveUnshielded(std::move(direct), std::move(mechanism), generation, home);
}

Task<SeparatorDrag::Result> SeparatorDrag::directMoveUnshielded(
    Direct direct, std::shared_ptr<const SeparatorCurrency> mechanism, uint64_t generation, Point home) {
    // The task keeps the instance for as long as it runs.
    const std::shared_ptr<SeparatorDrag> keep = shared_from_this();
    const Services& services = services_;
    if (!services.events || !services.hidState || !mechanism) {
        co_return Result::failed;
    }
    QuartzEvents& events = *services.events;
    const HIDState& hid = *services.hidState;
    // 1. The press, and a release made only to be sure one can be.
    auto down =
        directEvent(events, HIDEventType::leftMouseDown, direct.end, ModifierFlag::command, direct.window);
    if (!down || !directEvent(events, HIDEventType::leftMouseUp, direct.end, 0, direct.window)) {
        co_return Result::failed;
    }
    nameWindow(*down, direct);
    // 2-3.
    if (detail::anyButtonDown(hid)) {
        co_return Result::buttonDown;
    }
    const uint64_t modifiers = hid.flagsState();
    // 4. The press, recorded in the same hold.
    const std::optional<detail::Press> press = detail::recordPress(
        *this, *mechanism, generation, Pending{0, direct.end, home, direct, modifiers, std::nullopt},
        direct.end, [&] { postToIcon(events, direct, *down); });
    if (!press) {
        co_return Result::cutShort;
    }
    // 5. Hold.
    const detail::Hold hold = co_await detail::holdPress(*this, press->at, kDirectHold);
    // 6-7. Let go: through the slot when the mechanism moved on, else the move's own release.
    {
        if (hold.cancelled || !mechanism->isCurrent(generation)) {
            detail::letGo(*this, press->id);
            co_return Result::cutShort;
        }
        SlotHold slot = holdSlot();
        if (!detail::holds(*slot, press->id)) {
            co_return Result::cutShort;
        }
        slot->pending.reset();
        if (auto up = directEvent(events, HIDEventType::leftMouseUp, direct.end, 0, direct.window)) {
            nameWindow(*up, direct);
            postToIcon(events, direct, *up);
        }
        detail::restoreModifiers(services, modifiers);
    }
    // 8-10.
    co_await sleepFor(kNap);
    detail::warpHome(events, home);
    if (hold.clicked) {
        detail::dragLog().info(
            "direct move: a mouse button of the person's went down or up: it finished at once");
        co_return Result::personClicked;
    }
    co_return Result::completed;
}

Task<SeparatorDrag::Result> SeparatorDrag::directMoveUnderShield(
    Direct direct, bool hidePointer, std::shared_ptr<const SeparatorCurrency> mechanism, uint64_t generation,
    Point home) {
    // The task keeps the instance for as long as it runs.
    const std::shared_ptr<SeparatorDrag> keep = shared_from_this();
    const Services& services = services_;
    if (!services.events || !services.hidState || !mechanism) {
        co_return Result::failed;
    }
    QuartzEvents& events = *services.events;
    const HIDState& hid = *services.hidState;
    const Logger& log = detail::dragLog();
    constexpr const char* kNoShield =
        "direct move: more than one display, or the shield could not go up; not moving";

    // 1. The press and release at (0, 0), Command on both.
    auto down =
        directEvent(events, HIDEventType::leftMouseDown, Point{0, 0}, ModifierFlag::command, direct.window);
    auto upAtCorner =
        directEvent(events, HIDEventType::leftMouseUp, Point{0, 0}, ModifierFlag::command, direct.window);
    if (!down || !upAtCorner) {
        co_return Result::failed;
    }
    for (QuartzEvent* event : {&*down, &*upAtCorner}) {
        nameWindow(*event, direct);
        markShieldFields(*event);
        event->setField(QuartzEventField::mouseEventNumber, kShieldEventNumber);
    }
    // 2. The rest after covered refusals (its end is not cleared once past).
    if (const std::optional<Instant> until = shieldRest().until; until && detail::dragNow() < *until) {
        log.info("direct move: direct moves on macOS 15 rest (a window lay over the shield); not moving");
        co_return Result::failed;
    }
    // 3. A button the person holds down is never pressed over.
    if (detail::anyButtonDown(hid)) {
        co_return Result::buttonDown;
    }
    // 4. The shield, on exactly one screen.
    auto oneScreen = [&] { return services.screens && services.screens->screens().size() == 1; };
    std::optional<DirectShield::Shield> shield;
    if (oneScreen() && services.shield) {
        shield = services.shield->show(direct.press);
    }
    if (!shield) {
        log.info(kNoShield);
        co_return Result::failed;
    }
    DirectShield& shieldPanel = *services.shield;
    bool hidden = false;
    auto endShield = [&] {
        shieldPanel.lower(shield->token);
        if (hidden) {
            events.showCursor();
            hidden = false;
        }
    };
    // 5. The probe the shield must take.
    auto probe = directEvent(events, HIDEventType::leftMouseDown, shield->pressPoint, ModifierFlag::command,
                             direct.window);
    if (!probe) {
        endShield();
        co_return Result::failed;
    }
    markShieldFields(*probe);
    // 6. Wait up to 80 ms for the shield to stand clear.
    const Instant waitEnd = detail::dragNow() + kShieldWait;
    DirectShield::Cover verdict = shieldPanel.coveringWindowLevel(shield->windowNumber, shield->pressPoint);
    while (!isClear(verdict)) {
        if (!(detail::dragNow() < waitEnd)) {
            endShield();
            refuseDirectMove(verdict);
            co_return Result::failed;
        }
        if (!co_await sleepFor(kShieldPoll)) {
            endShield();
            co_return Result::cutShort;
        }
        verdict = shieldPanel.coveringWindowLevel(shield->windowNumber, shield->pressPoint);
    }
    clearCoveredRefusals();
    // 7. No display may have come meanwhile; the pointer hides only where the cursor may be set.
    if (!oneScreen()) {
        endShield();
        log.info("direct move: a display came meanwhile; not moving");
        co_return Result::failed;
    }
    if (hidePointer && services.owners && services.owners->setsCursorInBackground()) {
        hidden = events.hideCursor();
    }
    // 8-9.
    if (detail::anyButtonDown(hid)) {
        endShield();
        co_return Result::buttonDown;
    }
    verdict = shieldPanel.coveringWindowLevel(shield->windowNumber, shield->pressPoint);
    if (!isClear(verdict)) {
        endShield();
        refuseDirectMove(verdict);
        co_return Result::failed;
    }
    // 10-11. Probe, press and release, recorded in the same hold.
    const uint64_t modifiers = hid.flagsState();
    const std::optional<detail::Press> press = detail::recordPress(
        *this, *mechanism, generation, Pending{0, direct.end, home, direct, modifiers, shield->token},
        shield->pressPoint, [&] {
            probe->timestamp = hid.uptimeNanoseconds();
            shieldPanel.recordPress(probe->timestamp);
            events.post(QuartzEventTap::session, *probe);
            events.postToPid(direct.appPID, *down);
            events.postToPid(direct.appPID, *upAtCorner);
        });
    if (!press) {
        endShield();
        co_return Result::cutShort;
    }
    // 12-13.
    const bool waited = co_await sleepFor(kShieldPressSettle);
    const bool clicked = buttonChanged(press->at, kShieldButtonSlack);
    // 14. The release at the drop point's x, or a let-go through the slot.
    {
        const bool current = waited && mechanism->isCurrent(generation);
        SlotHold slot = holdSlot();
        if (!current || !detail::holds(*slot, press->id)) {
            if (detail::holds(*slot, press->id)) {
                // Also ends the shield.
                const Pending pending = *std::exchange(slot->pending, std::nullopt);
                releasePending(pending);
            }
            if (hidden) {
                events.showCursor();
            }
            co_return Result::cutShort;
        }
        slot->pending.reset();
        if (auto up =
                directEvent(events, HIDEventType::leftMouseUp, Point{direct.end.x, 1}, 0, direct.window)) {
            nameWindow(*up, direct);
            markShieldFields(*up);
            events.post(QuartzEventTap::session, *up);
            events.postToPid(direct.appPID, *up);
        }
        detail::restoreModifiers(services, modifiers);
    }
    co_await sleepFor(kNap);
    // 15-17.
    detail::warpHome(events, home);
    co_await recheckPointer(home);
    endShield();
    co_return clicked ? Result::personClicked : Result::completed;
}

Task<void> SeparatorDrag::recheckPointer(Point home) {
    // The task keeps the instance for as long as it runs.
    const std::shared_ptr<SeparatorDrag> keep = shared_from_this();
    const Services& services = services_;
    if (!services.events || !services.hidState) {
        co_return;
    }
    const Instant noted = detail::dragNow();
    co_await sleepFor(kPointerRecheck);
    const std::optional<QuartzEvent> here = services.events->makeEvent();
    if (!here) {
        co_return;
    }
    const Point at = here->location;
    if (!(std::fabs(at.x - home.x) > kPointerRecheckDistance ||
          std::fabs(at.y - home.y) > kPointerRecheckDistance)) {
        co_return;
    }
    // The person moved the mouse meanwhile: the pointer is theirs.
    const double sinceMoved = services.hidState->secondsSinceLastEventType(HIDEventType::mouseMoved);
    if (!(sinceMoved >= toSeconds(detail::dragNow() - noted))) {
        co_return;
    }
    detail::warpHome(*services.events, home);
    detail::dragLog().info("direct move: the pointer was left elsewhere after the move; put back");
}

}  // namespace ombrix
