// A run of the program in a window: the simulated Mac on the live clock, shown on the host's desktop.
//
// The world starts from the scenario in a fresh temporary home and runs on a `LiveRuntime` whose main
// loop is driven from Qt's event loop: the loop's wake handler posts a turn to the Qt thread, and after
// each turn a single-shot timer is armed for the loop's next deadline. The window (screen_window.h)
// redraws when the world changes and once a second for the clock. Closing the window ends the run.
//
// Needs a display: Qt must be able to open its platform (an X11 or Wayland session, or a platform
// chosen through QT_QPA_PLATFORM). Main thread; no other runtime may be installed.
#pragma once

#include "host/host_options.h"

namespace ombrix::WindowRun {

// Whether a window can be shown: a display to connect to, or a Qt platform chosen explicitly.
bool displayAvailable();

// Runs until the window closes; returns the process's exit status. `argc` and `argv` go to Qt.
int run(const HostOptions& options, int& argc, char** argv);

}  // namespace ombrix::WindowRun
