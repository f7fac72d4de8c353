// The direct-move phase: after the read, plan the moves and, with the divider expanded, move hidden
// icons straight to their side without showing them.
#include "runtime/runtime.h"
#include "runtime/task.h"
#include "separator/separator_mechanism.h"

namespace ombrix {

Task<ApplyOutcome> SeparatorMechanism::directMovePhase(ApplyRun& run) {
    co_return co_await expandStage(run);
}

Task<SeparatorMechanism::DirectRun> SeparatorMechanism::runDirectMove(ApplyRun&) {
    co_return DirectRun{};
}

}  // namespace ombrix
