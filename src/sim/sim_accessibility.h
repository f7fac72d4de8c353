// Accessibility in the simulated Mac. Thread-safe.
//
// Each message to an app costs that app's latency (or the latency of the attribute read); a hung app
// never answers. A message whose cost exceeds the element's messaging timeout fails with
// `cannotComplete` after exactly the timeout. The time is spent through the runtime (see sim_world.h),
// outside the world's lock, and the answer reflects the world as it is when the app
// answers.
#pragma once

#include <memory>

#include "platform/accessibility.h"

namespace ombrix {

class SimModel;

class SimAccessibility final : public Accessibility {
public:
    explicit SimAccessibility(std::shared_ptr<SimModel> model) : model_(std::move(model)) {}

    bool isProcessTrusted() const override;
    bool isProcessTrustedWithOptions(bool prompt) override;
    AXUIElement createApplication(pid_t pid) override;
    AXUIElement createSystemWide() override;
    std::optional<pid_t> pid(AXUIElement element) const override;
    AXError setMessagingTimeout(AXUIElement element, float seconds) override;
    AXCopyResult copyAttributeValue(AXUIElement element, const std::string& attribute) override;
    AXCopyResult copyMultipleAttributeValues(AXUIElement element, const std::vector<std::string>& attributes,
                                             bool stopOnError) override;
    AXCopyResult copyActionNames(AXUIElement element) override;
    AXError performAction(AXUIElement element, const std::string& action) override;
    std::variant<std::shared_ptr<AXObserver>, AXError> createObserver(pid_t pid,
                                                                      AXObserverCallback callback) override;

private:
    std::shared_ptr<SimModel> model_;
};

}  // namespace ombrix
