#include "sim/sim_processes.h"

#include "sim/sim_model.h"

namespace ombrix {

ProcessProbe SimProcesses::probe(pid_t pid) const {
    SimModel::Transaction tx(*model_);
    if (pid <= 0) {
        return ProcessProbe::noSuchProcess;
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
    Subscription inner =
        model_->notifications.signalHandlers.add([signal, handler = std::move(handler)](int sent) {
            if (sent == signal) {
                handler(sent);
            }
        });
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

}  // namespace ombrix
