#include "separator/separator_apply_marks.h"

#include <set>
#include <string>

namespace ombrix {

void markForApply(SeparatorMechanism& mechanism, const SeparatorMechanism::ApplyRun& run,
                  SeparatorLayout& layout) {
    const std::set<std::string> pinned =
        mechanism.withState([](SeparatorMechanism::State& state) { return state.pinned; });
    SeparatorMechanism::markPins(layout, pinned, run.target, run.loweredKeys, run.read);
}

}  // namespace ombrix
