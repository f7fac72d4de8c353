// A headless run of the program: the simulated Mac on virtual time, a script, a report.
//
// In order: the script (its relative screenshot paths taken from the report's folder, or from
// `kPicturesFolder` without a report file) and the scenario are read (a bad one, or a picture that could
// not be written, ends the run before anything starts); a `VirtualRuntime` is installed; the world starts
// from the scenario, the files of its home in a fresh temporary folder; the modifiers the script holds at
// launch are held while the program launches and the world settles for `kLaunchSettle` of virtual time, then
// released; the script plays (a relaunch drops the ended program, starts a new process of it in the same
// world and lets it settle as long); the screen is written as PNG when asked; the report (see world_report.h)
// is written to its file, or returned for standard output. The temporary folder is removed at the end.
//
// The report and the screenshot are written even when an action fails, so a failing script can be
// looked at; the outcome then carries the failure. A run told to end by a termination signal (see
// `run`) stops where it is, writes nothing more and removes its temporary folder; the outcome names the
// signal. Once it writes its outputs, where it may block (a fifo nobody reads), a signal ends the process
// at once: it says whether the report was written and removes the temporary folder first. Main thread;
// no other runtime may be installed.
#pragma once

#include <string>
#include <string_view>

#include "host/host_options.h"
#include "host/termination_signals.h"
#include "runtime/clock.h"
#include "runtime/json.h"

namespace ombrix::HeadlessRun {

// Where a script's pictures with relative paths go when the report goes to standard output: under the
// build tree of the working directory, never beside the sources a run is started from.
inline constexpr std::string_view kPicturesFolder = "build/run";

// How long the world runs after the program's launch before the script starts: long enough for every
// status item to be drawn in its place.
inline constexpr Duration kLaunchSettle = seconds(1);

struct Outcome {
    // 0 when everything was carried out, 1 when the run failed.
    int exitCode = 0;
    // Why the run failed; empty on success.
    std::string failure;
    // The final world; null when the run failed before the world started or was ended.
    Json report;
    // The termination signal that ended the run before it was done, or 0.
    int signal = 0;
};

// `signals`, asked between the script's actions and steps, gives the termination signal the process
// received (none: none ever comes); it is told the temporary folder while that exists, and what a signal
// that comes as the outputs are written must say.
Outcome run(const HostOptions& options, TerminationSignals* signals = nullptr);

// Where the run's pictures went, one line each ("Picture: <path>"), in the order they were taken; empty
// when it took none. The program prints it after a headless run so the person finds them.
std::string picturesText(const Json& report);

}  // namespace ombrix::HeadlessRun
