// TerminationSignalSources: a hiding menu-bar manager must never leave the person without their icons,
// however the process ends. SIGTERM, SIGINT and SIGHUP, and every exit, bring every hidden icon back
// through the hiding mechanism's release.
//
// - `install` (under the signal lock, so that repeated or concurrent calls install once) makes the
//   three signals' default action yield to sources on the serial queue "com.velmorn.ombrix.signals";
//   the sources stay for the life of the process.
// - On each signal, on that queue: release with `signal` at once (the mechanism accepts a release from
//   any thread); ask the main thread to terminate the application, which runs the orderly termination;
//   and 2 s later, on the signal queue again, end the process even if the main thread never got to it.
//   That forced end must not run the exit hooks and static destructors under a main thread that may
//   still be running, so it does what the exit hook would (release, with the signal's reason), flushes
//   the log, and ends the process at once with status 0 (`_exit`). Repeated signals repeat all three;
//   the first end wins. The 2 s are waited out by the signal queue itself (`SerialQueue::asyncAfter`),
//   so a stuck main thread cannot hold the forced end back.
// - `installExitHook` registers `releaseAtExit` with the process's exit hooks: a release with
//   `termination` on whatever thread exits, the application's own exit after terminating included.
//
// Ownership: the program makes one at launch and keeps it for the life of the process; the sources and
// the hook hold it weakly. Without a mechanism (none built yet) the releases do nothing.
#pragma once

#include <array>
#include <csignal>
#include <memory>
#include <mutex>
#include <vector>

#include "runtime/clock.h"
#include "runtime/subscription.h"

namespace ombrix {

class Application;
class HidingMechanism;
class Processes;
class SerialQueue;

class TerminationSignalSources : public std::enable_shared_from_this<TerminationSignalSources> {
public:
    static constexpr std::array<int, 3> kSignals{SIGTERM, SIGINT, SIGHUP};
    static constexpr const char* kQueueName = "com.velmorn.ombrix.signals";
    // How long the orderly termination may take before the process is ended anyway.
    static constexpr Duration kForcedExitDelay = seconds(2);
    static constexpr int kForcedExitStatus = 0;

    static std::shared_ptr<TerminationSignalSources> make(std::shared_ptr<Processes> processes,
                                                          std::shared_ptr<Application> application,
                                                          std::shared_ptr<HidingMechanism> mechanism);
    ~TerminationSignalSources();
    TerminationSignalSources(const TerminationSignalSources&) = delete;
    TerminationSignalSources& operator=(const TerminationSignalSources&) = delete;

    // Installs the three sources unless installed; takes the signal lock itself.
    void install();
    bool isInstalled() const;
    void installExitHook();

    // The sources' handler; on the signal queue.
    void handleTerminationSignal(int signal);
    // The exit hook.
    void releaseAtExit();

private:
    TerminationSignalSources(std::shared_ptr<Processes> processes, std::shared_ptr<Application> application,
                             std::shared_ptr<HidingMechanism> mechanism);
    void forceExit(int signal);

    std::shared_ptr<Processes> processes_;
    std::shared_ptr<Application> application_;
    std::shared_ptr<HidingMechanism> mechanism_;
    mutable std::mutex signalLock_;
    std::unique_ptr<SerialQueue> queue_;  // made with the first source
    std::vector<Subscription> sources_;
};

}  // namespace ombrix
