// The simulated distributed notification centre. Thread-safe; deliveries go through the main loop.
#pragma once

#include <memory>

#include "platform/distributed_notifications.h"

namespace ombrix {

class SimModel;

class SimDistributedNotificationCenter final : public DistributedNotificationCenter {
public:
    explicit SimDistributedNotificationCenter(std::shared_ptr<SimModel> model) : model_(std::move(model)) {}
    Subscription observe(const std::string& name,
                         std::function<void(const std::string& name)> handler) override;
    void post(const std::string& name) override;

private:
    std::shared_ptr<SimModel> model_;
};

}  // namespace ombrix
