// Narrowing the divider, or collapsing it briefly, so that the ⌘-drags can reach it.
#include "separator/separator_mechanism.h"

namespace ombrix {

Task<ApplyOutcome> SeparatorMechanism::narrowOrCollapseAfterDirectMoves(ApplyRun& run, DirectMoveHandOff) {
    co_return co_await expandStage(run);
}

Task<ApplyOutcome> SeparatorMechanism::narrowOrCollapse(ApplyRun& run) {
    co_return co_await expandStage(run);
}

Task<std::optional<Instant>> SeparatorMechanism::narrow(std::shared_ptr<SeparatorBar>, double, uint64_t) {
    co_return std::nullopt;
}

std::optional<Rect> SeparatorMechanism::readMenuBarOwnerMenus(pid_t) const {
    return std::nullopt;
}

SeparatorMechanism::MenuBarOwner SeparatorMechanism::menuBarOwnerAndNotches() const {
    return {};
}

SeparatorMechanism::OwnerIdentity SeparatorMechanism::ownerIdentity(const RunningApplication& app) {
    return {app.processIdentifier(), app.bundleIdentifier().value_or("?")};
}

}  // namespace ombrix
