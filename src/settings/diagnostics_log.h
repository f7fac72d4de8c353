// The [Log since launch] section of the diagnostics report: the program's own log lines since it
// started, read back from the process's log store and cut to a bounded size however long the program has
// run: the newest `kNewestKept` lines whole and, of the older ones, only the newest `kImportantKept`
// notices, errors and faults, with a marker line before each part.
//
// `readLogSinceLaunch` reads the store on a background queue and touches no object of the program; the
// rest is pure. A store that cannot be read gives one line that says why.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/process_log.h"
#include "runtime/clock.h"
#include "runtime/log.h"
#include "runtime/task.h"

namespace ombrix {

struct DiagnosticsLogLine {
    std::string text;
    bool isImportant = false;  // notice (the store's default level), error or fault
};

inline constexpr size_t kNewestKept = 4000;
inline constexpr size_t kImportantKept = 300;

// "01-15 09:00:00.123 [hiding] notice: text", the time in the local time `utcOffset` gives, every line
// break of the message shown as " ⏎ ".
DiagnosticsLogLine diagnosticsLogLine(const LogEntry& entry, std::chrono::seconds utcOffset);
// The section's lines from the lines read, oldest first, trimmed as the contract above says.
std::vector<std::string> trimmedLogLines(const std::vector<DiagnosticsLogLine>& lines);
// The section's lines for the program's subsystem from `since`, read off the main thread; resumes on the
// main thread.
Task<std::vector<std::string>> readLogSinceLaunch(std::shared_ptr<const ProcessLog> log, Instant since);

}  // namespace ombrix
