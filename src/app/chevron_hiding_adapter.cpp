/*
 * Answers the chevron's hiding questions from a weakly held controller, locking it on every call.
 * Once the controller is gone the answers are: not applying, zero counts, an empty status line and
 * no resume offer; the commands do nothing.
 */
#include "app/chevron_hiding_adapter.h"

#include "hiding/controller/hiding_controller.h"

namespace ombrix {

ChevronHidingAdapter::ChevronHidingAdapter(std::weak_ptr<HidingController> controller)
    : controller_(std::move(controller)) {}

bool ChevronHidingAdapter::isApplying() const {
    auto held = controller_.lock();
    // Applying when the controller's state kind says so or when it reports an apply in progress.
    return held && (held->state().kind == HidingController::State::Kind::applying || held->isApplying());
}

std::optional<ChevronHiding::Pause> ChevronHidingAdapter::pause() const {
    auto held = controller_.lock();
    // A missing controller reads as a default pause, not as running.
    if (!held) {
        return Pause{};
    }
    const HidingController::State state = held->state();
    // Only the inactive state is a pause; every other state answers none.
    if (state.kind != HidingController::State::Kind::inactive) {
        return std::nullopt;
    }
    using Kind = HidingController::PauseReason::Kind;
    Pause pause;
    // Wrong location and missing accessibility map to their own kinds; every other reason becomes
    // other.
    switch (state.reason.kind) {
        case Kind::wrongLocation:
            pause.kind = PauseKind::wrongLocation;
            break;
        case Kind::accessibilityMissing:
            pause.kind = PauseKind::accessibilityMissing;
            break;
        default:
            pause.kind = PauseKind::other;
            break;
    }
    // The detail text is built from the pause reason together with the controller's OS version
    // flags.
    pause.detail = HidingController::pauseDetail(state.reason, held->osVersionFlags());
    return pause;
}

std::string ChevronHidingAdapter::statusLine(bool namesSingleSystemItem) const {
    auto held = controller_.lock();
    return held ? held->statusLine(namesSingleSystemItem) : std::string();
}

bool ChevronHidingAdapter::offersResume() const {
    auto held = controller_.lock();
    return held && held->offersResume();
}

int ChevronHidingAdapter::hiddenRunningAppCount() const {
    auto held = controller_.lock();
    // The controller's count is narrowed to int for the chevron.
    return held ? static_cast<int>(held->hiddenRunningAppCount()) : 0;
}

int ChevronHidingAdapter::hiddenSystemItemCount() const {
    auto held = controller_.lock();
    // The system item count is the controller's hidden unit count, narrowed to int.
    return held ? static_cast<int>(held->hiddenUnitCount()) : 0;
}

void ChevronHidingAdapter::pauseByUser() {
    if (auto held = controller_.lock()) {
        held->pauseByUser();
    }
}

void ChevronHidingAdapter::resume() {
    if (auto held = controller_.lock()) {
        held->resume();
    }
}

void ChevronHidingAdapter::noteUserChange(const std::string& reason) {
    if (auto held = controller_.lock()) {
        held->noteUserChange(reason);
    }
}

}  // namespace ombrix
