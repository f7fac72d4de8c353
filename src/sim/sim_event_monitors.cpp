/*
 * Registers global and local event monitors with the model's event state inside a transaction, and
 * returns subscriptions that remove them by id. The transaction closes before the subscription is
 * built. A refused global registration gives no subscription.
 */
#include "sim/sim_event_monitors.h"

#include "sim/sim_model.h"

namespace ombrix {

std::optional<Subscription> SimEventMonitors::addGlobalMonitor(EventMask mask, GlobalHandler handler) {
    std::optional<uint64_t> id;
    {
        SimModel::Transaction tx(*model_);
        id = model_->events.addGlobalMonitorLocked(mask, std::move(handler));
    }
    if (!id) {
        return std::nullopt;
    }
    return removal(*id);
}

std::optional<Subscription> SimEventMonitors::addLocalMonitor(EventMask mask, LocalHandler handler) {
    uint64_t id = 0;
    {
        SimModel::Transaction tx(*model_);
        id = model_->events.addLocalMonitorLocked(mask, std::move(handler));
    }
    return removal(id);
}

Subscription SimEventMonitors::removal(uint64_t id) const {
    // The weak pointer keeps a subscription from holding the model alive; once the model is gone,
    // ending the subscription does nothing.
    std::weak_ptr<SimModel> weak = model_;
    return Subscription([weak, id] {
        if (auto model = weak.lock()) {
            SimModel::Transaction tx(*model);
            model->events.removeMonitorLocked(id);
        }
    });
}

}  // namespace ombrix
