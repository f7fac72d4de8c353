// A run of the program in a window: the simulated Mac on the live clock, shown on the host's desktop.
//
// The world starts from the scenario in a fresh temporary home and runs on a `LiveRuntime` whose main
// loop is driven from Qt's event loop: the loop's wake handler posts a turn to the Qt thread, and after
// each turn a single-shot timer is armed for the loop's next deadline. The window (screen_window.h)
// redraws when the world changes and once a second for the clock. Once the loop runs, `kShowingLine` is
// written to standard error.
//
// Closing the window ends the run. So do SIGTERM and SIGINT (Ctrl-C in the terminal): they arrive as
// events of the Qt loop (termination_signals.h), the loop ends, and everything the run made, the
// temporary home included, is cleaned up before `run` returns; the outcome then names the signal.
//
// Needs a display: Qt must be able to open its platform (an X11 or Wayland session, or a platform
// chosen through QT_QPA_PLATFORM). With none named, or when the one named cannot be opened (a DISPLAY
// where no server answers), the run says so and ends with `kExitNoDisplay` before anything is shown,
// leaving nothing behind. Main thread; no other runtime may be installed.
#pragma once

#include "host/host_options.h"

namespace ombrix::WindowRun {

// What the person reads when the window is up; also the line that tells a waiting caller so.
inline constexpr const char* kShowingLine =
    "ombrix: the simulated Mac is showing in a window; close the window or press Ctrl-C here to quit";

struct Outcome {
    // The process's exit status when no signal ended the run.
    int status = 0;
    // The termination signal that ended the run, or 0; the process should then end by it.
    int signal = 0;
};

// Runs until the window closes or a termination signal arrives. `argc` and `argv` go to Qt.
Outcome run(const HostOptions& options, int& argc, char** argv);

}  // namespace ombrix::WindowRun
