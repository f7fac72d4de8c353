// DiagnosticsReport: the plain-text report the person saves for support, describing this copy, this
// Mac, the permissions, hiding, the menu bar apps, updates, the watchdog's stalls, the program's own
// settings and its log since launch, with the person's home folder and volume names taken out. Built
// afresh on every request; nothing of it is kept.
//
// The object keeps the program's launch instant: made on first use and constant after, forced by the
// launch sequence, so the log section starts there. Main thread; one per program.
//
// `diagnosticsReportText` runs on the main thread: the permission reading and the log read leave it and
// come back; every other section is built in one pass on the main thread before the log is read. Two
// requests may run at once without sharing anything.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "menubar/os_version_flags.h"
#include "platform/platform.h"
#include "runtime/clock.h"
#include "runtime/task.h"

namespace ombrix {

class AppUpdater;
class SettingsOutside;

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

// What one report reads.
struct DiagnosticsReportServices {
    Platform platform;
    OSVersionFlags flags;
    std::shared_ptr<AppUpdater> updater;        // none: updates read as never started
    std::shared_ptr<SettingsOutside> outside;   // none: no graph, no permissions, default version
    std::shared_ptr<DiagnosticsReport> launch;  // where the log section starts
};

// The whole report text.
Task<std::string> diagnosticsReportText(DiagnosticsReportServices services);

}  // namespace ombrix
