// Showing the program's menus on the simulated Mac (see platform/menus.h). Main thread.
#pragma once

#include <memory>

#include "platform/menus.h"

namespace ombrix {

class SimModel;

class SimMenus final : public Menus {
public:
    explicit SimMenus(std::shared_ptr<SimModel> model) : model_(std::move(model)) {}

    bool popUp(std::shared_ptr<Menu> menu, Point location, Completion completion) override;
    bool popUpContextMenu(std::shared_ptr<Menu> menu, const Event& event, Completion completion) override;
    bool isMenuOpen() const override;
    void cancelTracking() override;
    Subscription observe(MenuTrackingNotification notification, std::function<void()> handler) override;

private:
    std::shared_ptr<SimModel> model_;
};

}  // namespace ombrix
