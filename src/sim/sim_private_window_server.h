// The window server's private functions on the simulated Mac (see platform/private_window_server.h).
// Thread-safe. Each function can be switched missing; a call counts whether or not it was found.
#pragma once

#include <memory>

#include "platform/private_window_server.h"

namespace ombrix {

class SimModel;

class SimPrivateWindowServer final : public PrivateWindowServer {
public:
    explicit SimPrivateWindowServer(std::shared_ptr<SimModel> model) : model_(std::move(model)) {}

    bool hasFunction(const std::string& name) const override;
    WindowServerConnection mainConnectionID() override;
    int32_t getWindowOwner(WindowServerConnection connection, WindowNumber window,
                           WindowServerConnection* owner) override;
    WindowServerConnection defaultConnection() override;
    int32_t setConnectionProperty(WindowServerConnection connection, WindowServerConnection target,
                                  const std::string& key, bool value) override;

private:
    std::shared_ptr<SimModel> model_;
};

}  // namespace ombrix
