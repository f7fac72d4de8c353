// The program's entry, as macOS starts an agent app: it makes the process-wide objects and the one
// application delegate, makes the delegate the application's (the entry's caller keeps the returned
// delegate for the life of the process, as the application holds it weakly), reads the running macOS
// version once for the services it hands it to, and makes the application an accessory: no Dock icon, no
// main menu. The host's run loop is the application's; did-finish-launching comes from it.
//
// The system reads no command-line argument and no environment variable: the host hands it the
// platform and the hiding mechanism, nothing else. Main thread, once per process: a host that starts the
// program again (a new simulated process) calls it again, and the program then begins with a program
// context of its own, sharing nothing with the ended one.
#pragma once

#include <memory>

#include "app/shared_mechanism.h"
#include "platform/platform.h"

namespace ombrix {

class AppDelegate;
class ProgramContext;
class Watchdog;

namespace OmbrixMain {

// Whether a watchdog watches the main thread: the live program's does; a run on virtual time has none.
enum class MainThreadWatch { none, live };

// With the process's shared hiding mechanism.
std::shared_ptr<AppDelegate> start(Platform platform, MainThreadWatch watch = MainThreadWatch::none);
// With the given mechanism in its place (tests and benchmarks). A mechanism built over a program context
// (the divider records its status item there) comes with that context; none makes a new one.
std::shared_ptr<AppDelegate> start(Platform platform, SharedMechanism sharedMechanism,
                                   std::shared_ptr<Watchdog> watchdog = nullptr,
                                   std::shared_ptr<ProgramContext> context = nullptr);

}  // namespace OmbrixMain
}  // namespace ombrix
