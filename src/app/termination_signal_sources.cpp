#include "app/termination_signal_sources.h"

#include <cstdio>

#include "hiding/hiding_mechanism.h"
#include "platform/application.h"
#include "platform/processes.h"
#include "runtime/log.h"
#include "runtime/main_loop.h"
#include "runtime/runtime.h"
#include "runtime/serial_queue.h"

namespace ombrix {

namespace {

const Logger& signalLog() {
    static const Logger logger("com.velmorn.ombrix", "app");
    return logger;
}

}  // namespace

std::shared_ptr<TerminationSignalSources> TerminationSignalSources::make(
    std::shared_ptr<Processes> processes, std::shared_ptr<Application> application,
    std::shared_ptr<HidingMechanism> mechanism) {
    return std::shared_ptr<TerminationSignalSources>(
        new TerminationSignalSources(std::move(processes), std::move(application), std::move(mechanism)));
}

TerminationSignalSources::TerminationSignalSources(std::shared_ptr<Processes> processes,
                                                   std::shared_ptr<Application> application,
                                                   std::shared_ptr<HidingMechanism> mechanism)
    : processes_(std::move(processes)),
      application_(std::move(application)),
      mechanism_(std::move(mechanism)) {}

TerminationSignalSources::~TerminationSignalSources() {
    std::vector<Subscription> sources;
    {
        std::lock_guard lock(signalLock_);
        sources = std::move(sources_);
    }
    sources.clear();
}

void TerminationSignalSources::install() {
    std::lock_guard lock(signalLock_);
    if (!sources_.empty()) {
        return;
    }
    queue_ = std::make_unique<SerialQueue>(kQueueName);
    for (int signal : kSignals) {
        sources_.push_back(
            processes_->observeSignalOn(signal, queue_->executor(), [weak = weak_from_this()](int received) {
                if (auto self = weak.lock()) {
                    self->handleTerminationSignal(received);
                }
            }));
    }
}

bool TerminationSignalSources::isInstalled() const {
    std::lock_guard lock(signalLock_);
    return !sources_.empty();
}

void TerminationSignalSources::installExitHook() {
    processes_->atExit([weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            self->releaseAtExit();
        }
    });
}

void TerminationSignalSources::handleTerminationSignal(int signal) {
    if (mechanism_) {
        mechanism_->release(ReleaseReason::signal);
    }
    // The forced exit waits on this queue, not on the main thread, which may be the one that is stuck.
    std::weak_ptr<TerminationSignalSources> weak = weak_from_this();
    queue_->asyncAfter(kForcedExitDelay, [weak, signal] {
        if (auto exiting = weak.lock()) {
            exiting->forceExit(signal);
        }
    });
    // Only the termination goes to the main thread; the orderly path records the clean exit.
    Runtime::current().mainLoop().post([weak] {
        if (auto self = weak.lock()) {
            self->application_->terminate();
        }
    });
}

void TerminationSignalSources::forceExit(int signal) {
    // An ended process runs nothing more (only the simulated Mac can ask).
    if (processes_->probe(processes_->currentPID()) == ProcessProbe::noSuchProcess) {
        return;
    }
    // What the exit hook would do, with the signal's reason; then no hooks and no static destructors,
    // which would run under a main thread that may still be working.
    if (mechanism_) {
        mechanism_->release(ReleaseReason::signal);
    }
    signalLog().fault("signal {}: the orderly termination did not end the process within {} s; ending it now",
                      signal, std::chrono::duration_cast<std::chrono::seconds>(kForcedExitDelay).count());
    std::fflush(stderr);
    processes_->exitImmediately(kForcedExitStatus);
}

void TerminationSignalSources::releaseAtExit() {
    if (mechanism_) {
        mechanism_->release(ReleaseReason::termination);
    }
}

}  // namespace ombrix
