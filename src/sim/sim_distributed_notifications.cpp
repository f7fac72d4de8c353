#include "sim/sim_distributed_notifications.h"

#include "sim/sim_model.h"

namespace ombrix {

Subscription SimDistributedNotificationCenter::observe(const std::string& name,
                                                       std::function<void(const std::string& name)> handler) {
    SimModel::Transaction tx(*model_);
    int token = model_->notifications.nextToken++;
    auto h = std::make_shared<SimHandler<std::function<void(const std::string&)>>>(std::move(handler));
    model_->notifications.distributedObservers.emplace(token, std::make_pair(name, h));
    return Subscription([weak = std::weak_ptr<SimModel>(model_), token, h] {
        h->active = false;
        if (auto m = weak.lock()) {
            SimModel::Transaction inner(*m);
            m->notifications.distributedObservers.erase(token);
        }
    });
}

void SimDistributedNotificationCenter::post(const std::string& name) {
    SimModel::Transaction tx(*model_);
    model_->notifications.postDistributedLocked(name);
}

}  // namespace ombrix
