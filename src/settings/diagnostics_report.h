// DiagnosticsReport: the report the person copies for support. For now only its launch instant: made on
// first use and constant after, forced by the launch sequence; the report's "Log since launch (" section
// starts there. Main thread; one per program.
#pragma once

#include <optional>

#include "runtime/clock.h"

namespace ombrix {

class DiagnosticsReport {
public:
    DiagnosticsReport() = default;
    DiagnosticsReport(const DiagnosticsReport&) = delete;
    DiagnosticsReport& operator=(const DiagnosticsReport&) = delete;

    // The date and monotonic instant of the first call.
    Date launchDate();
    Instant launchInstant();

private:
    void capture();

    std::optional<Date> date_;
    Instant instant_;
};

}  // namespace ombrix
