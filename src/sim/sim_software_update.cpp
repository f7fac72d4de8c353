/*
 * Simulates an update framework over the model's softwareUpdate state. makeUpdater records the
 * application version. start hands the delegates to the model so later framework events reach
 * them. checkForUpdates shows a "checking" alert; after kCheckDuration on the main loop, that
 * alert is replaced by one describing what the check found. A check counter makes cancelled or
 * superseded timers do nothing, and the record counters tally each call for tests.
 */
#include "sim/sim_software_update.h"

#include <chrono>
#include <string>

#include "runtime/main_loop.h"
#include "runtime/runtime.h"
#include "sim/sim_alert_layout.h"
#include "sim/sim_model.h"

namespace ombrix {

namespace {

// Holds only the delegate; SimUpdater::start reads it back through dynamic_cast.
class SimUserDriver final : public UpdateUserDriver {
public:
    explicit SimUserDriver(std::weak_ptr<UpdateUserDriverDelegate> delegate)
        : delegate(std::move(delegate)) {}
    const std::weak_ptr<UpdateUserDriverDelegate> delegate;
};

// How long the framework takes to read the feed once the person asks.
constexpr Duration kCheckDuration = std::chrono::milliseconds(1500);

// The driver's window now shows `view`, in place of what it showed; its buttons close it.
void showWindowLocked(SimModel& model, SimAlertView view) {
    SimSoftwareUpdateModel& update = model.softwareUpdate;
    // The previous window is closed first, so the driver has at most one window at a time.
    if (update.window) {
        model.windows.closeAlertLocked(*update.window);
    }
    const SimProcessesModel::Process* own = model.processes.processLocked(model.processes.ownPID);
    SimWindowsModel::Alert alert;
    alert.owner = model.processes.ownPID;
    alert.ownerName = own ? own->name : std::string();
    alert.view = std::move(view);
    alert.view.appName = alert.ownerName;
    const uint64_t check = update.check;
    // Captures the check number so that a button in an older check's window does not clear a newer
    // check's window.
    alert.answered = [check](SimModel& m, const std::string& /*button*/) {
        if (m.softwareUpdate.check == check) {
            m.softwareUpdate.window.reset();
        }
    };
    update.window = model.windows.showAlertLocked(std::move(alert));
}

std::string ownName(const SimModel& model) {
    const SimProcessesModel::Process* own = model.processes.processLocked(model.processes.ownPID);
    return own ? own->name : std::string("The app");
}

// What the check found: an update, the program up to date, or the feed unreadable.
SimAlertView resultLocked(const SimModel& model) {
    const SimSoftwareUpdateModel& update = model.softwareUpdate;
    const std::string name = ownName(model);
    SimAlertView view;
    // An error wins over a found update; without either, the app is reported up to date.
    if (update.checkError) {
        view.headline = "Update Error!";
        view.messageLines = SimAlertLayout::wrap(*update.checkError, SimAlertLayout::kMessageCharacters);
        view.buttons = {"OK"};
    } else if (update.found) {
        view.headline = "A new version of " + name + " is available!";
        view.messageLines = SimAlertLayout::wrap(
            name + " " + update.found->displayVersion + " is now available\u2014you have " +
                model.softwareUpdate.applicationVersion + ". Would you like to download it now?",
            SimAlertLayout::kMessageCharacters);
        view.buttons = {"Install Update", "Remind Me Later", "Skip This Version"};
    } else {
        view.headline = "You\u2019re up to date!";
        view.messageLines = SimAlertLayout::wrap(name + " " + model.softwareUpdate.applicationVersion +
                                                     " is currently the newest version available.",
                                                 SimAlertLayout::kMessageCharacters);
        view.buttons = {"OK"};
    }
    return view;
}

// The driver shows that it checks, then what it found once it has read the feed.
void showCheckingLocked(SimModel& model) {
    SimSoftwareUpdateModel& update = model.softwareUpdate;
    // Pre-increment gives every check a new number, which the timer below compares against.
    const uint64_t check = ++update.check;
    SimAlertView checking;
    checking.headline = "Checking for updates\u2026";
    checking.showsProgress = true;
    checking.buttons = {"Cancel"};
    showWindowLocked(model, std::move(checking));
    std::weak_ptr<SimModel> weak = model.weak_from_this();
    // Posted, then scheduled on the main loop. The weak pointer lets the timer do nothing if the
    // model has been destroyed meanwhile.
    model.postLocked([weak, check] {
        Runtime::current().mainLoop().schedule(kCheckDuration, [weak, check] {
            auto held = weak.lock();
            if (!held) {
                return;
            }
            SimModel::Transaction tx(*held);
            // A check the person cancelled, or one a later check replaced, shows nothing more.
            if (held->softwareUpdate.check != check || !held->softwareUpdate.window) {
                return;
            }
            showWindowLocked(*held, resultLocked(*held));
        });
    });
}

class SimUpdater final : public Updater {
public:
    SimUpdater(std::shared_ptr<SimModel> model, std::shared_ptr<UpdateUserDriver> driver,
               std::weak_ptr<UpdaterDelegate> delegate)
        : model_(std::move(model)), driver_(std::move(driver)), delegate_(std::move(delegate)) {}

    std::optional<std::string> start() override {
        SimModel::Transaction tx(*model_);
        SimSoftwareUpdateModel& update = model_->softwareUpdate;
        ++update.record.starts;
        // A start error leaves started unset and the delegates unstored, but the start is still
        // counted.
        if (update.startError) {
            return update.startError;
        }
        // The started updater's delegates hear every later event of the framework.
        update.started = true;
        update.updaterDelegate = delegate_;
        // Only a SimUserDriver supplies a driver delegate; any other driver leaves driverDelegate
        // as it was.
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
        // Clears the found update, so a later check reports "up to date" unless a test sets one
        // again.
        model_->softwareUpdate.found.reset();
    }

    void checkForUpdates() override {
        SimModel::Transaction tx(*model_);
        SimSoftwareUpdateModel& update = model_->softwareUpdate;
        ++update.record.personChecks;
        ++update.record.windowsShown;
        // Dated when the person asks, not when the result window appears.
        update.lastCheck = Runtime::current().clock().date();
        showCheckingLocked(*model_);
        // The driver's window comes up with the update found, and the person is looking at it.
        if (const std::optional<UpdateItem> found = update.found) {
            // Uses the driver delegate stored by start; before start, or when none was stored,
            // nobody hears these calls.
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
                                                        const BundleInfo& applicationBundle,
                                                        std::shared_ptr<UpdateUserDriver> userDriver,
                                                        std::weak_ptr<UpdaterDelegate> delegate) {
    {
        SimModel::Transaction tx(*model_);
        ++model_->softwareUpdate.record.updatersMade;
        // Becomes an empty string when the bundle lacks CFBundleShortVersionString, and the result
        // messages then show that empty version.
        model_->softwareUpdate.applicationVersion =
            applicationBundle.string("CFBundleShortVersionString").value_or("");
    }
    return std::make_shared<SimUpdater>(model_, std::move(userDriver), std::move(delegate));
}

}  // namespace ombrix
