// The program's entry, as macOS starts an agent app: it makes the process-wide objects and the one
// application delegate, makes the delegate the application's (the entry's caller keeps the returned
// delegate for the life of the process, as the application holds it weakly), installs the running
// macOS version for every subsystem to read, and makes the application an accessory: no Dock icon, no
// main menu. The host's run loop is the application's; did-finish-launching comes from it.
//
// The system reads no command-line argument and no environment variable: the host hands it the
// platform and the hiding mechanism, nothing else. Main thread, once per process: a host that starts the
// program again (a new simulated process) calls it again, and the program then begins with none of the
// process-wide records the ended one left behind.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace ombrix {

class AppDelegate;
class HidingMechanism;
class Watchdog;

namespace OmbrixMain {

// Whether a watchdog watches the main thread: the live program's does; a run on virtual time has none.
enum class MainThreadWatch { none, live };

// With the process's shared hiding mechanism.
std::shared_ptr<AppDelegate> start(Platform platform, MainThreadWatch watch = MainThreadWatch::none);
// With the given mechanism in its place (tests).
std::shared_ptr<AppDelegate> start(Platform platform, std::shared_ptr<HidingMechanism> sharedMechanism,
                                   std::shared_ptr<Watchdog> watchdog = nullptr);

}  // namespace OmbrixMain
}  // namespace ombrix
