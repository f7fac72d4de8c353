// The program's watchdog on virtual time, for runs of the program that the host or a benchmark drives
// by hand: the heartbeat a repeating timer of the main loop, the check on a serial queue of its own that
// waits out each interval as the watchdog's thread would. It never ends the process and takes no traces.
//
// Main thread. One per program instance: destroying it stops the heartbeat and the check, so a program
// started again gets a watchdog of its own and nothing of the old one keeps running.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "runtime/main_loop.h"

namespace ombrix {

class SerialQueue;
class VirtualRuntime;
class Watchdog;

class VirtualWatchdog {
public:
    explicit VirtualWatchdog(VirtualRuntime& runtime);
    ~VirtualWatchdog();
    VirtualWatchdog(const VirtualWatchdog&) = delete;
    VirtualWatchdog& operator=(const VirtualWatchdog&) = delete;

    // The watchdog to hand the program; once.
    std::shared_ptr<Watchdog> make();

private:
    static void checkLater(std::weak_ptr<SerialQueue> weakQueue,
                           std::shared_ptr<std::function<bool()>> check);

    VirtualRuntime& runtime_;
    std::shared_ptr<SerialQueue> queue_;
    TimerHandle heartbeat_;
};

}  // namespace ombrix
