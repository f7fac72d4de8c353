// The software-update framework on the simulated Mac (see platform/software_update.h).
#pragma once

#include <memory>

#include "platform/software_update.h"

namespace ombrix {

class SimModel;

class SimSoftwareUpdate final : public SoftwareUpdate {
public:
    explicit SimSoftwareUpdate(std::shared_ptr<SimModel> model) : model_(std::move(model)) {}

    std::shared_ptr<UpdateUserDriver> makeStandardUserDriver(
        const BundleInfo& hostBundle, std::weak_ptr<UpdateUserDriverDelegate> delegate) override;
    std::shared_ptr<Updater> makeUpdater(const BundleInfo& hostBundle, const BundleInfo& applicationBundle,
                                         std::shared_ptr<UpdateUserDriver> userDriver,
                                         std::weak_ptr<UpdaterDelegate> delegate) override;

private:
    std::shared_ptr<SimModel> model_;
};

}  // namespace ombrix
