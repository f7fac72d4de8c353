// A surface over one of the program's status item buttons on the simulated Mac (see
// platform/status_bar_button_overlay.h). Main thread.
//
// Shares its state with the item in the model; letting go of the handle takes it off the button. Once
// the item is gone the handle stays usable and shows nothing.
#pragma once

#include <memory>

#include "platform/status_bar_button_overlay.h"
#include "sim/sim_world.h"

namespace ombrix {

class SimModel;
struct SimButtonOverlay;

class SimStatusBarButtonOverlay final : public StatusBarButtonOverlay {
public:
    SimStatusBarButtonOverlay(std::shared_ptr<SimModel> model, SimItemID item);
    ~SimStatusBarButtonOverlay() override;
    SimStatusBarButtonOverlay(const SimStatusBarButtonOverlay&) = delete;
    SimStatusBarButtonOverlay& operator=(const SimStatusBarButtonOverlay&) = delete;

    Size size() const override;
    double backingScaleFactor() const override;
    void setPicture(Image picture) override;
    bool takesPresses() const override;
    void setTakesPresses(bool takes) override;
    void setEventHandler(std::function<void(const Event&)> handler) override;
    void passCommandPressToButton() override;

private:
    std::shared_ptr<SimModel> model_;
    std::shared_ptr<SimButtonOverlay> state_;
};

}  // namespace ombrix
