// The program's application object in the simulated Mac. Main thread.
#pragma once

#include <memory>

#include "platform/application.h"

namespace ombrix {

class SimModel;

class SimApplication final : public Application {
public:
    explicit SimApplication(std::shared_ptr<SimModel> model) : model_(std::move(model)) {}

    void setDelegate(std::weak_ptr<ApplicationDelegate> delegate) override;
    void setActivationPolicy(ActivationPolicy policy) override;
    ActivationPolicy activationPolicy() const override;
    void terminate() override;
    uint64_t modifierFlags() const override;
    void beep() override;
    void activate() override;
    Subscription observeWillTerminate(std::function<void()> handler) override;
    Subscription observeDidBecomeActive(std::function<void()> handler) override;
    bool sendAction(const std::string& action, const void* sender) override;
    void orderFrontCharacterPalette() override;

    // Driven by the world: the program is started, or opened again by the person.
    void finishLaunching();
    void reopen();

private:
    std::shared_ptr<SimModel> model_;
};

}  // namespace ombrix
