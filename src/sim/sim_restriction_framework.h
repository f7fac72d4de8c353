// The simulated macOS 27 restriction framework, over the world's restriction part. It answers as the
// switches say (sim_restriction_switches.h): a missing image or class, a method of another encoding, nil
// initializers, exceptions, and completions with an error, late or never. Below macOS 27 the image is
// missing. Thread-safe; completions come later on the main loop, never inside `activate`.
#pragma once

#include <memory>

#include "platform/restriction_framework.h"

namespace ombrix {

class SimModel;

class SimRestrictionFramework final : public RestrictionFramework {
public:
    explicit SimRestrictionFramework(std::shared_ptr<SimModel> model) : model_(std::move(model)) {}

    LoadResult load(const std::string& path) override;
    bool hasClass(const std::string& className) const override;
    std::optional<std::string> instanceMethodTypeEncoding(const std::string& className,
                                                          const std::string& selector) const override;
    Made<RestrictionConfiguration> makeConfiguration(
        const std::vector<int64_t>& systemItems, const std::vector<std::string>& bundleIdentifiers) override;
    Made<RestrictionAssertion> makeAssertion() override;

private:
    std::shared_ptr<SimModel> model_;
};

}  // namespace ombrix
