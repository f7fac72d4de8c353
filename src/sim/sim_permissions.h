// Screen-capture and event-posting permissions in the simulated Mac. Thread-safe.
#pragma once

#include <memory>

#include "platform/permissions.h"

namespace ombrix {

class SimModel;

class SimPermissions final : public Permissions {
public:
    explicit SimPermissions(std::shared_ptr<SimModel> model) : model_(std::move(model)) {}
    bool preflightScreenCaptureAccess() const override;
    bool requestScreenCaptureAccess() override;
    bool preflightPostEventAccess() const override;
    bool requestPostEventAccess() override;

private:
    std::shared_ptr<SimModel> model_;
};

}  // namespace ombrix
