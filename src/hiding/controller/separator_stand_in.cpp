#include "hiding/controller/separator_stand_in.h"

namespace ombrix {

Task<ApplyOutcome> SeparatorStandIn::apply(HidingTarget target) {
    if (stopLatched_.load()) {
        co_return ApplyOutcome::failed(RestrictionError::stoppedByUser(), false);
    }
    // A target that hides nothing counts as released rather than failed; any other target fails as
    // unavailable.
    if (target.hiddenKeys().empty()) {
        co_return ApplyOutcome::released();
    }
    co_return ApplyOutcome::failed(RestrictionError::unavailable(kAvailabilityProblem), false);
}

void SeparatorStandIn::release(ReleaseReason reason) {
    if (latchesStop(reason)) {
        stopLatched_.store(true);
    }
}

Task<OwnIconAnswer> SeparatorStandIn::ownIconProblem() {
    co_return OwnIconAnswer::problem(kAvailabilityProblem);
}

std::vector<std::string> SeparatorStandIn::diagnosticLines() const {
    return {std::string("mechanism: ") + kName + " (" + kAvailabilityProblem + ")"};
}

}  // namespace ombrix
