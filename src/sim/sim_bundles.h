// Bundles in the simulated Mac: the program's own, and every app of the world by its bundle path.
#pragma once

#include <memory>

#include "platform/bundle.h"

namespace ombrix {

class SimModel;

class SimBundles final : public Bundles {
public:
    explicit SimBundles(std::shared_ptr<SimModel> model) : model_(std::move(model)) {}
    BundleInfo mainBundle() const override;
    BundleLookup bundle(const std::string& path) const override;
    std::optional<BundleImage> imageAsset(const std::string& name) const override;
    std::optional<BundleImageResource> imageResource(const std::string& bundlePath,
                                                     const std::string& name) const override;
    // From the program's resources folder ("bundle/"), unless a test put or took the resource away.
    std::optional<std::string> textResource(const std::string& name,
                                            const std::string& extension) const override;

private:
    std::shared_ptr<SimModel> model_;
};

}  // namespace ombrix
