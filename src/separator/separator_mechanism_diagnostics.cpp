// The lines the diagnostics report shows for the divider.
#include "separator/separator_mechanism.h"

namespace ombrix {

std::vector<std::string> SeparatorMechanism::diagnosticLines() const {
    return {};
}

}  // namespace ombrix
