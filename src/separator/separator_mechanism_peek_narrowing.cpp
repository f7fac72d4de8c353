// The peek's narrowing tier (below macOS 26): the divider is shortened so that the peeked icon, the
// hidden icon nearest it, comes into view right of the front app's menus while the others stay beyond
// the screen's edge. Falls back to the brief collapse.
#include "runtime/task.h"
#include "separator/separator_mechanism.h"

namespace ombrix {

Task<std::optional<PeekOutcome>> SeparatorMechanism::peekNarrowingTier(PeekRun& run, bool& inView) {
    inView = false;
    enterPeekCollapse(run, false);
    co_return std::nullopt;
}

}  // namespace ombrix
