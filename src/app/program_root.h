// The program's composition root: the one place that builds the program's objects and hands each the
// services it uses, in the order the program starts.
//
// `composeProgram` builds what exists from the program's entry (the process-wide objects and the
// Settings side) and the application delegate; `startServices` is the part of the launch that builds
// services (the chevron, the divider, the object graph, the shortcuts), which the delegate runs once
// launching finishes, between its own launch steps. Read top to bottom, the two list every build step in
// start-up order; `AppEnvironment::make` is the object graph's own group of steps.
//
// Main thread, once per program: a program started again in the same host process is composed afresh.
#pragma once

#include <memory>

#include "app/app_delegate.h"
#include "app/shared_mechanism.h"
#include "menubar/os_version_flags.h"
#include "platform/platform.h"

namespace ombrix {

class AppEnvironment;
struct AppProcess;
class ProgramContext;
class ProxyHost;
class Watchdog;

// The program over the platform, with its one hiding mechanism, its watch of the main thread (none in
// runs on virtual time) and its context: the process-wide objects, the Settings side and the delegate,
// which receives the process and `startServices`.
std::shared_ptr<AppDelegate> composeProgram(Platform platform, OSVersionFlags flags,
                                            std::shared_ptr<ProgramContext> context,
                                            SharedMechanism mechanism, std::shared_ptr<Watchdog> watchdog);

// The launch's service steps, for `delegate`, safe or not.
AppDelegate::Launched startServices(const std::shared_ptr<AppProcess>& process, AppDelegate& delegate,
                                    bool safe);

// Builds the object graph over the process-wide objects on the first call, stores it as the process's
// `environment` and starts it, safe or not; later calls return the stored one and start nothing. The
// chevron, made before the graph, hosts the notification revealer's proxies.
std::shared_ptr<AppEnvironment> startEnvironment(const std::shared_ptr<AppProcess>& process, bool safe,
                                                 std::weak_ptr<ProxyHost> chevron = {});

}  // namespace ombrix
