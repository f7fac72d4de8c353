#include "settings/diagnostics_report.h"

#include "runtime/runtime.h"

namespace ombrix {

void DiagnosticsReport::capture() {
    if (!date_) {
        const Clock& clock = Runtime::current().clock();
        date_ = clock.date();
        instant_ = clock.now();
    }
}

Date DiagnosticsReport::launchDate() {
    capture();
    return *date_;
}

Instant DiagnosticsReport::launchInstant() {
    capture();
    return instant_;
}

}  // namespace ombrix
