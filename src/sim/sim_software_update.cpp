#include "sim/sim_software_update.h"

#include "runtime/runtime.h"
#include "sim/sim_model.h"

namespace ombrix {

namespace {

class SimUserDriver final : public UpdateUserDriver {
public:
    explicit SimUserDriver(std::weak_ptr<UpdateUserDriverDelegate> delegate)
        : delegate(std::move(delegate)) {}
    const std::weak_ptr<UpdateUserDriverDelegate> delegate;
};

class SimUpdater final : public Updater {
public:
    SimUpdater(std::shared_ptr<SimModel> model, std::shared_ptr<UpdateUserDriver> driver,
               std::weak_ptr<UpdaterDelegate> delegate)
        : model_(std::move(model)), driver_(std::move(driver)), delegate_(std::move(delegate)) {}

    std::optional<std::string> start() override {
        SimModel::Transaction tx(*model_);
        SimSoftwareUpdateModel& update = model_->softwareUpdate;
        ++update.record.starts;
        if (update.startError) {
            return update.startError;
        }
        // The started updater's delegates hear every later event of the framework.
        update.started = true;
        update.updaterDelegate = delegate_;
        if (auto* driver = dynamic_cast<SimUserDriver*>(driver_.get())) {
            update.driverDelegate = driver->delegate;
        }
        return std::nullopt;
    }

    bool automaticallyChecksForUpdates() const override {
        SimModel::Transaction tx(*model_);
        return model_->softwareUpdate.automaticallyChecks;
    }

    void setAutomaticallyChecksForUpdates(bool checks) override {
        SimModel::Transaction tx(*model_);
        ++model_->softwareUpdate.record.automaticWrites;
        model_->softwareUpdate.automaticallyChecks = checks;
    }

    std::optional<Date> lastUpdateCheckDate() const override {
        SimModel::Transaction tx(*model_);
        return model_->softwareUpdate.lastCheck;
    }

    void resetUpdateCycle() override {
        SimModel::Transaction tx(*model_);
        ++model_->softwareUpdate.record.cycleResets;
        model_->softwareUpdate.found.reset();
    }

    void checkForUpdates() override {
        SimModel::Transaction tx(*model_);
        SimSoftwareUpdateModel& update = model_->softwareUpdate;
        ++update.record.personChecks;
        ++update.record.windowsShown;
        update.lastCheck = Runtime::current().clock().date();
        // The driver's window comes up with the update found, and the person is looking at it.
        if (const std::optional<UpdateItem> found = update.found) {
            model_->postLocked([delegate = update.driverDelegate, item = *found] {
                if (auto held = delegate.lock()) {
                    held->willHandleShowingUpdate(true, item);
                }
                if (auto held = delegate.lock()) {
                    held->didReceiveUserAttention(item);
                }
            });
        }
    }

private:
    std::shared_ptr<SimModel> model_;
    std::shared_ptr<UpdateUserDriver> driver_;
    std::weak_ptr<UpdaterDelegate> delegate_;
};

}  // namespace

std::shared_ptr<UpdateUserDriver> SimSoftwareUpdate::makeStandardUserDriver(
    const BundleInfo& /*hostBundle*/, std::weak_ptr<UpdateUserDriverDelegate> delegate) {
    return std::make_shared<SimUserDriver>(std::move(delegate));
}

std::shared_ptr<Updater> SimSoftwareUpdate::makeUpdater(const BundleInfo& /*hostBundle*/,
                                                        const BundleInfo& /*applicationBundle*/,
                                                        std::shared_ptr<UpdateUserDriver> userDriver,
                                                        std::weak_ptr<UpdaterDelegate> delegate) {
    {
        SimModel::Transaction tx(*model_);
        ++model_->softwareUpdate.record.updatersMade;
    }
    return std::make_shared<SimUpdater>(model_, std::move(userDriver), std::move(delegate));
}

}  // namespace ombrix
