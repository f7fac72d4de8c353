// The ⌘-drags that move the icons the direct moves left behind.
#include "separator/separator_mechanism.h"

namespace ombrix {

Task<ApplyOutcome> SeparatorMechanism::commandDragPhase(ApplyRun& run, DragHandOff) {
    co_return co_await expandStage(run);
}

}  // namespace ombrix
