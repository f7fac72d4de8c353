#include "sim/sim_processes.h"

#include "sim/sim_model.h"

namespace ombrix {

ProcessProbe SimProcesses::probe(pid_t pid) const {
    SimModel::Transaction tx(*model_);
    // A signal to pid 0 or below addresses a process group (0: the caller's own, -1: every process it
    // may signal), which exists: the probe succeeds without naming any one process.
    if (pid <= 0) {
        return ProcessProbe::alive;
    }
    const SimProcessesModel::Process* p = model_->processes.processLocked(pid);
    if (!p) {
        return ProcessProbe::noSuchProcess;
    }
    // The window server runs as another user: signalling it is not permitted, yet it is alive.
    return p->isApp ? ProcessProbe::alive : ProcessProbe::notPermitted;
}

pid_t SimProcesses::currentPID() const {
    SimModel::Transaction tx(*model_);
    return model_->processes.ownPID;
}

Subscription SimProcesses::observeSignal(int signal, std::function<void(int signal)> handler) {
    return observeSignalOn(signal, Executor::mainLoop(), std::move(handler));
}

Subscription SimProcesses::observeSignalOn(int signal, Executor executor,
                                           std::function<void(int signal)> handler) {
    Subscription inner = model_->notifications.signalHandlers.add(
        [signal, handler = std::move(handler)](int sent) {
            if (sent == signal) {
                handler(sent);
            }
        },
        std::move(executor));
    {
        SimModel::Transaction tx(*model_);
        model_->notifications.handledSignals.insert(signal);
    }
    auto shared = std::make_shared<Subscription>(std::move(inner));
    return Subscription([weak = std::weak_ptr<SimModel>(model_), signal, shared] {
        shared->cancel();
        if (auto m = weak.lock()) {
            SimModel::Transaction tx(*m);
            auto& handled = m->notifications.handledSignals;
            if (auto it = handled.find(signal); it != handled.end()) {
                handled.erase(it);
            }
        }
    });
}

void SimProcesses::atExit(std::function<void()> hook) {
    SimModel::Transaction tx(*model_);
    if (!model_->processes.ownEnded) {
        model_->processes.exitHooks.push_back(std::move(hook));
    }
}

void SimProcesses::exit(int status) {
    exitOwnProcess(*model_, status, true);
}

void SimProcesses::exitImmediately(int status) {
    exitOwnProcess(*model_, status, false);
}

void SimProcesses::exitOwnProcess(SimModel& model, int status, bool runHooks) {
    std::vector<std::function<void()>> hooks;
    {
        SimModel::Transaction tx(model);
        if (model.processes.ownEnded) {
            return;
        }
        hooks = std::move(model.processes.exitHooks);
        model.processes.exitHooks.clear();
    }
    // `exit` runs the hooks on the exiting thread, the last registered first; `_exit` skips them.
    if (runHooks) {
        for (auto hook = hooks.rbegin(); hook != hooks.rend(); ++hook) {
            (*hook)();
        }
    }
    SimModel::Transaction tx(model);
    if (model.processes.ownEnded) {
        return;
    }
    model.processes.ownExitStatus = status;
    model.processes.endOwnProcessLocked();
}

}  // namespace ombrix
