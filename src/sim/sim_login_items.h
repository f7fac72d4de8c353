// The program as a login item on the simulated Mac (see platform/login_items.h).
#pragma once

#include <memory>

#include "platform/login_items.h"

namespace ombrix {

class SimModel;

class SimLoginItems final : public LoginItems {
public:
    explicit SimLoginItems(std::shared_ptr<SimModel> model) : model_(std::move(model)) {}

    int64_t mainAppStatus() const override;
    std::optional<std::string> registerMainApp() override;
    std::optional<std::string> unregisterMainApp() override;
    void openLoginItemsSettings() override;

private:
    std::shared_ptr<SimModel> model_;
};

}  // namespace ombrix
