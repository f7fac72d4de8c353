/*
 * Routes distributed notifications through the model: each observer's handler is wrapped to fire
 * only for its own name, and posting hands the name to the model inside a transaction.
 */
#include "sim/sim_distributed_notifications.h"

#include "sim/sim_model.h"

namespace ombrix {

Subscription SimDistributedNotificationCenter::observe(const std::string& name,
                                                       std::function<void(const std::string& name)> handler) {
    return model_->notifications.distributedHandlers.add(
        [name, handler = std::move(handler)](const std::string& posted) {
            if (posted == name) {
                handler(posted);
            }
        });
}

void SimDistributedNotificationCenter::post(const std::string& name) {
    SimModel::Transaction tx(*model_);
    model_->notifications.postDistributedLocked(name);
}

}  // namespace ombrix
