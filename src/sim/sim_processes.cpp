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
    SimModel::Transaction tx(*model_);
    int token = model_->notifications.nextToken++;
    auto h = std::make_shared<SimHandler<std::function<void(int)>>>(std::move(handler));
    model_->notifications.signalObservers.emplace(token, std::make_pair(signal, h));
    return Subscription([weak = std::weak_ptr<SimModel>(model_), token, h] {
        h->active = false;
        if (auto m = weak.lock()) {
            SimModel::Transaction inner(*m);
            m->notifications.signalObservers.erase(token);
        }
    });
}

}  // namespace ombrix
