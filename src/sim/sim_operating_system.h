// The simulated macOS version, as the platform reports it.
#pragma once

#include <memory>

#include "platform/os_version.h"

namespace ombrix {

class SimModel;

class SimOperatingSystem final : public OperatingSystem {
public:
    explicit SimOperatingSystem(std::shared_ptr<SimModel> model) : model_(std::move(model)) {}
    OSVersion operatingSystemVersion() const override;
    std::vector<std::string> preferredLanguages() const override;

private:
    std::shared_ptr<SimModel> model_;
};

}  // namespace ombrix
